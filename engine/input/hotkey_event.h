#pragma once
// Runs its bound methods when a named button of the input map goes down, wherever the
// pointer is: keys that toggle an overlay or open a screen without a button on screen.
//   {"type": "HotkeyEvent", "hotkey": "Traffic Status",
//    "onPress": [{"target": "#trafficManager:AIContoller", "method": "ToggleStatus"}]}
// Only while it is enabled on an active object, like every other component.
#include <string>

#include "engine/core/component.h"
#include "engine/core/registry.h"

namespace cc {

class HotkeyEvent : public Behaviour {
 public:
  std::string hotkey;  // a named button of assets/input.json
  Event onPress;

  void Update() override;
};

}  // namespace cc
