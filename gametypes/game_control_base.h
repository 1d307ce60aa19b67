#pragma once
// The shared values of the city's control bridge (`GameControl`, in vehicles/): the on-screen
// driving controls write them and the drive models read them; the character's one-shot jump
// request waits here until the locomotion takes it; and the control mode tells every input
// reader whether the player uses the keyboard and input axes or the on-screen controls.
//
// The values are plain statics that live for the whole run, so a control held while the city
// reloads keeps its value (only `driving` is cleared by the new city's bridge).
#include "engine/core/component.h"

namespace cc {

enum class ControlMode { simple = 1, touch = 2 };

class GameControlBase : public Behaviour {
 public:
  static inline Ref<GameControlBase> manager;
  static inline float accelFwd = 0;     // forward throttle of the on-screen pedal, 0 .. 1
  static inline float accelBack = 0;    // reverse throttle, -1 .. 0
  static inline float steerAmount = 0;  // -1 .. 1
  static inline bool shift = false;     // boost held
  static inline bool brake = false;     // handbrake held
  static inline bool driving = false;   // the player has asked to be in a vehicle
  static inline bool jump = false;      // the character's jump request, taken by its locomotion

  ControlMode controlMode = ControlMode::simple;

  // The bridge's control mode, or the keyboard's when the scene has no bridge.
  static ControlMode Mode() { return manager ? manager->controlMode : ControlMode::simple; }
};

}  // namespace cc
