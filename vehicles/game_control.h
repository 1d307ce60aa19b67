#pragma once
// The control bridge of the city: the on-screen driving controls write their values here
// and the drive models read them; the character's one-shot jump request waits here until
// the locomotion takes it; and the control mode tells every input reader whether the player
// uses the keyboard and input axes or the on-screen controls.
//
// The shared values are plain statics that live for the whole run, so a control held while
// the city reloads keeps its value (only `driving` is cleared by the new city's instance).
// A get-in or get-out request is accepted only once the cool-down has run out; two seconds
// after a get-in request the vehicle takes over the active-player role.
#include "engine/core/component.h"
#include "engine/core/game_object.h"

namespace cc {

class VehicleCamera;

enum class ControlMode { simple = 1, touch = 2 };

class GameControl : public Behaviour {
 public:
  static inline Ref<GameControl> manager;
  static inline float accelFwd = 0;     // forward throttle of the on-screen pedal, 0 .. 1
  static inline float accelBack = 0;    // reverse throttle, -1 .. 0
  static inline float steerAmount = 0;  // -1 .. 1
  static inline bool shift = false;     // boost held
  static inline bool brake = false;     // handbrake held
  static inline bool driving = false;   // the player has asked to be in a vehicle
  static inline bool jump = false;      // the character's jump request, taken by its locomotion

  ControlMode controlMode = ControlMode::simple;
  Ref<GameObject> getInVehicle;      // the get-in button, shown near a door handle
  Ref<VehicleCamera> vehicleCamera;  // the traffic manager's, taken before the first frame
  float drivingTimer = 0;            // seconds before the next get-in / get-out is accepted

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // Bound to the on-screen controls in the scene.
  void VehicleAccelForward(float amount);
  void VehicleAccelBack(float amount);
  void VehicleSteer(float amount);
  void VehicleHandBrake(bool HBrakeing);
  void VehicleShift(bool Shifting);
  void Jumping();
  void Kick();
  void Punch();
  void CameraSwitch();
  void GetInVehicle();
  void GetOutVehicle();
  void GetPlayerVehicle();
};

}  // namespace cc
