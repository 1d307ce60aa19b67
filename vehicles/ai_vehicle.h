#pragma once
// The record every vehicle of the city carries beside its drive model: who is at the wheel,
// the traffic driver's three control outputs, and the speed and gearbox state the drive
// model reports back for the traffic driver and the driving HUD. The traffic driver's own
// behaviour is added to this component by the traffic work; here it is plain data.
#include "engine/core/component.h"
#include "engine/core/object.h"

namespace cc {

class AudioSource;

// Who drives a vehicle.
enum class VehicleStatus : int { EmptyOff = 0, EmptyOn = 1, AI = 2, Player = 3 };

class AIVehicle : public Behaviour {
 public:
  VehicleStatus vehicleStatus = VehicleStatus::Player;  // a vehicle placed without one is the player's
  bool AIActive = true;      // the traffic driver is in charge; the drive models keep it in step
  float AIAccel = 0;         // throttle, negative backs up
  float AISteer = 0;         // -1 .. 1
  bool AIBrake = false;
  float vehicleSpeed = 0;    // the drive model's speed figure, each physics step
  Ref<AudioSource> horn;     // handed over by the drive model when it is created

  // Gearbox mirror, refreshed only while the player drives.
  bool automaticGear = false;
  bool neutralGear = false;
  int currentGear = 0;
  float motorRPM = 0;
  float powerShift = 0;
};

}  // namespace cc
