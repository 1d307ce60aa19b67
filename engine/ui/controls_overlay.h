#pragma once
// The controls overlay: every action of the input map with the player's key and pad control
// for it, drawn over the game (F1, or the pause panel's Controls button). It also gives the
// one-time hint on the first entry into the city, which says how to open it.
//   {"type": "ControlsOverlay", "hintSeconds": 8}
#include <string>

#include "engine/core/component.h"
#include "engine/core/registry.h"

namespace cc {

class ControlsOverlay : public Behaviour {
 public:
  static constexpr const char* kHintShown = "Settings.ControlsHintShown";  // 1 once given

  bool visible = false;
  float hintSeconds = 8;  // how long the first-entry hint stays up; 0: no hint

  void Start() override;
  void Update() override;
  void OnGUI() override;

  void Toggle() { visible = !visible; }  // button handlers
  void Show() { visible = true; }
  void Hide() { visible = false; }
  bool hintShowing() const { return hintLeft_ > 0; }
  std::string HintText() const;

 private:
  float hintLeft_ = 0;
};

}  // namespace cc
