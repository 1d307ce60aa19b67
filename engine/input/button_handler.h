#pragma once
// An on-screen button or pedal of the kit. The user interface binds a widget's press and
// release to these methods in the scene ("SetDownState" on pointer down, "SetUpState" on
// pointer up), so the button reads through CrossPlatformInputManager by `buttonName`; the
// axis methods let one widget push a kit axis of the same name instead.
#include <string>

#include "engine/core/component.h"

namespace cc {

class ButtonHandler : public Behaviour {
 public:
  std::string buttonName;  // the kit button (or axis) this control stands for

  void SetDownState();
  void SetUpState();
  void SetAxisPositiveState();
  void SetAxisNeutralState();
  void SetAxisNegativeState();

  void OnEnable() override;
  // A control hidden while pressed lets go, so nothing stays held behind a closed panel.
  void OnDisable() override;

 private:
  bool pressed_ = false;
  bool axisMoved_ = false;
};

}  // namespace cc
