/*
 * Works out what the gearbox, engine, brakes and engine sound of a driven vehicle do. The
 * functions keep nothing themselves: controls, gear, engine and slip live in the state the caller
 * passes in, so what one function writes another reads. ReadControls fills the controls,
 * AutomaticShift names a shift that Change can carry out, and EngineTorque turns wheel speed, gear
 * and boost into a torque of the kind DriveWheel applies.
 */
#include "vehicles/drivetrain.h"

#include <cmath>

#include "engine/audio/audio_source.h"
#include "engine/core/mathf.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "traffic/ai_vehicle.h"
#include "vehicles/game_control.h"

namespace cc::drivetrain {
namespace {

// The drive models' speed figure per m/s of body speed.
constexpr float kSpeedFactor = 2.7f;

// Index 0 serves twice in a manual box: reverse, or neutral when the flag is set. Going up from
// reverse therefore sets only the flag, and the next call engages gear 1; an automatic goes from 0
// to 1 at once.
bool GearUp(GearboxState& g, bool automatic, int gearCount) {
  if (g.currentGear >= gearCount - 1) return false;
  if (!automatic && g.currentGear == 0) {
    if (g.neutral) {
      g.currentGear = 1;
      g.neutral = false;
    } else {
      g.neutral = true;
    }
  } else {
    g.currentGear++;
  }
  return true;
}

bool GearDown(GearboxState& g, bool automatic) {
  // Gear 0 without the neutral flag is reverse, the bottom. In a manual box the way down from 2 is
  // 1, neutral, reverse, then false.
  if (g.currentGear <= 0 && !g.neutral) return false;
  if (automatic) {
    if (g.currentGear == 0) return false;
    g.currentGear--;
  } else if (g.currentGear == 1 && !g.neutral) {
    g.currentGear = 0;
    g.neutral = true;
  } else if (g.currentGear == 0) {
    g.neutral = false;  // reverse engaged
  } else {
    g.currentGear--;
  }
  return true;
}

float Ratio(const GearboxSettings& settings, int gear) { return settings.gears[static_cast<std::size_t>(gear)]; }

}  // namespace

bool ShiftUp(GearboxState& gearbox, const GearboxSettings& settings, float now) {
  if (now < gearbox.shiftDelay) return false;
  if (!GearUp(gearbox, settings.automatic, static_cast<int>(settings.gears.size()))) return false;
  // A point in time, not a length: a shift up at 12 s blocks both directions until 13 s. It is set
  // after the gear has changed, so a refused shift costs no wait.
  gearbox.shiftDelay = now + 1.0f;
  gearbox.shiftTime = settings.upShiftTime;
  return true;
}

bool ShiftDown(GearboxState& gearbox, const GearboxSettings& settings, float now) {
  if (now < gearbox.shiftDelay) return false;
  if (!GearDown(gearbox, settings.automatic)) return false;
  gearbox.shiftDelay = now + 0.1f;
  gearbox.shiftTime = 2.0f;
  return true;
}

bool Change(GearboxState& gearbox, Shift shift, const GearboxSettings& settings, float now) {
  switch (shift) {
    case Shift::Up: return ShiftUp(gearbox, settings, now);
    case Shift::Down: return ShiftDown(gearbox, settings, now);
    case Shift::None: break;
  }
  return false;
}

Shift AutomaticShift(const DriveState& s, const GearboxSettings& settings) {
  if (!settings.automatic) return Shift::None;
  const int gear = s.gearbox.currentGear;
  const float accel = s.controls.accel;
  // This rule and the next return outright, ahead of the engine speed rules. Throttle in reverse
  // at speed 8 gives None, even at high revs, until the vehicle is below 5.
  if (gear == 1 && accel < 0) return s.speed < settings.reverseBelow ? Shift::Down : Shift::None;
  if (gear == 0 && accel > 0) return s.speed < 5 ? Shift::Up : Shift::None;
  if (s.engine.motorRPM > settings.shiftUpRPM && accel > 0 && s.speed > 10 && !s.controls.brake) return Shift::Up;
  if (s.engine.motorRPM < settings.shiftDownRPM && gear >= 2) return Shift::Down;
  return Shift::None;
}

std::vector<float> EfficiencyTable() {
  return {0.6f, 0.65f, 0.7f, 0.75f, 0.8f, 0.85f, 0.9f, 1.0f, 1.0f, 0.95f, 0.8f,
          0.7f, 0.6f,  0.5f,  0.45f, 0.4f, 0.36f, 0.33f, 0.3f, 0.2f,  0.1f, 0.05f};
}

float NextMotorRPM(float motorRPM, float wheelRpm, float ratio) {
  // Each call moves a twentieth of the way: 1000 rpm with the wheels at 300 and a ratio of 10
  // gives 950 + 150 = 1100. The absolute value keeps the revs positive in reverse.
  float next = 0.95f * motorRPM + 0.05f * std::fabs(wheelRpm * ratio);
  return next > 5500 ? 5200 : next;  // the rev limiter cuts back hard
}

float Efficiency(std::span<const float> table, float step, float rpm) {
  const int last = static_cast<int>(table.size()) - 1;
  // Steps, not interpolation: with a step of 250, 1900 rpm reads entry 7, and 6000 is held to the
  // last entry. The table must not be empty.
  int index = mathf::Clamp(static_cast<int>(std::floor(rpm / step)), 0, last);
  return table[static_cast<std::size_t>(index)];
}

// Settles at 5500 times accel: full throttle from 0 gives 550, then 1045, and so on toward 5500. A
// negative accel gives a negative value, which DriveWheel compares by size.
float WantedRPM(float wantedRPM, float accel) { return 5500 * accel * 0.1f + wantedRPM * 0.9f; }

float WheelRevolutions(const DriveState& s, const EngineSettings& settings, float wheelRpm) {
  if (s.gearbox.neutral) return settings.neutralRevs * settings.idleRPM * s.controls.accel;
  if (s.controls.brake && s.gearbox.currentGear <= 1) return s.controls.accel * settings.idleRPM;
  return wheelRpm;
}

float EngineTorque(DriveState& s, const DriveSettings& settings, float rpmSum, int driven) {
  if (driven >= 2) rpmSum /= static_cast<float>(driven);
  const float ratio = Ratio(settings.gearbox, s.gearbox.currentGear);
  // Changes the stored engine speed, so a second call in the same step would smooth it twice.
  // Efficiency below reads the new value.
  s.engine.motorRPM = NextMotorRPM(s.engine.motorRPM, rpmSum, ratio);
  const EngineSettings& e = settings.engine;
  return s.engine.curTorque * ratio * Efficiency(e.efficiency, e.efficiencyStep, s.engine.motorRPM);
}

void BoostPass(EngineState& engine, const EngineSettings& settings, bool active, float dt, AudioSource* nitro) {
  if (active) {
    // Tested before the drain, so the boost is disarmed on the call after the store runs out. At
    // 10 per second a full 100 lasts 10 s; refilling at 5 per second takes 20 s, and it is armed
    // again once above 20.
    if (engine.powerShift == 0) engine.boostArmed = false;
    engine.powerShift = mathf::MoveTowards(engine.powerShift, 0, dt * 10);
    if (nitro) {
      nitro->volume = mathf::Lerp(nitro->volume, 0.2f, dt * 10);
      if (!nitro->isPlaying()) nitro->Play();
    }
    engine.curTorque = engine.powerShift > 0 ? settings.boostPower : settings.power;
  } else {
    if (engine.powerShift > 20) engine.boostArmed = true;
    if (nitro) {
      nitro->volume = mathf::MoveTowards(nitro->volume, 0, dt * 2);
      if (nitro->volume == 0) nitro->Stop();
    }
    engine.powerShift = mathf::MoveTowards(engine.powerShift, 100, dt * 5);
    engine.curTorque = settings.power;
  }
}

void ReadControls(const AIVehicle& record, Controls& c) {
  switch (record.vehicleStatus) {
    case VehicleStatus::Player:
      if (!GameControl::manager || GameControl::manager->controlMode == ControlMode::simple) {
        c.steer = mathf::MoveTowards(c.steer, Input::GetAxis("btn_Scissor"), 0.1f);
        c.accel = Input::GetAxis("Vertical");
        c.brake = Input::GetButton("Jump");
        c.shift = Input::GetKey(KeyCode::LeftShift) || Input::GetKey(KeyCode::RightShift);
      } else {
        c.accel = GameControl::accelFwd != 0 ? GameControl::accelFwd : GameControl::accelBack;
        c.steer = mathf::MoveTowards(c.steer, GameControl::steerAmount, 0.07f);
        c.brake = GameControl::brake;
        c.shift = GameControl::shift;
      }
      break;
    case VehicleStatus::AI:
      c.accel = record.AIAccel;
      c.steer = record.AISteer;
      c.brake = record.AIBrake;
      break;
    case VehicleStatus::EmptyOn:
      c = Controls{};
      break;
    case VehicleStatus::EmptyOff:
      break;  // a parked vehicle keeps whatever it last had
  }
}

float SpeedFigure(const Rigidbody& body) { return mathf::Magnitude(body.velocity()) * kSpeedFactor; }

void BrakeAndSlip(WheelCollider& collider, float& spin, bool back, const BrakeSettings& brakes, DriveState& s) {
  const Controls& c = s.controls;
  float& slip = s.wheels.slip;
  if (c.brake || c.accel < 0) {
    const bool handbrakeOnly = c.brake && c.accel >= 0;
    // The handbrake alone acts on the back wheels; the others return with their brake torque and
    // spin as they were.
    if (handbrakeOnly && !back) return;
    if (c.brake && c.accel > 0)
      slip = mathf::Lerp(slip, brakes.handbrakeSlip, c.accel * 0.01f);
    else
      slip = mathf::Lerp(slip, 1, s.speed > 1 ? 0.002f : 0.02f);
    s.engine.wantedRPM = 0;
    collider.brakeTorque = brakes.brakePower;
    spin = s.wheels.heldSpin;
  } else {
    collider.brakeTorque = brakes.coastTorque;
    slip = mathf::Lerp(slip, brakes.releasedSlip, 0.02f);
    s.wheels.heldSpin = spin;
  }
}

void DriveWheel(WheelCollider& collider, float wheelTorque, const DriveState& s, const EngineSettings& settings) {
  const bool cut = s.controls.brake || s.controls.accel == 0 || s.gearbox.neutral;
  const float limit = s.gearbox.currentGear >= 1 ? settings.forwardLimit : settings.backwardLimit;
  if (cut || std::fabs(collider.rpm()) > std::fabs(s.engine.wantedRPM)) {
    collider.motorTorque = 0;
  } else if (s.speed < limit) {
    // Nine tenths of the last torque carry over, so a constant 100 gives 100, 190, 271 and nears
    // 1000. Power tuning has to reckon with that factor of ten.
    collider.motorTorque = wheelTorque + 0.9f * collider.motorTorque;
  } else {
    collider.motorTorque = 0;
    collider.brakeTorque = 2000;
  }
}

float SteerLock(float steer, float maxSteer, float speed, float maxSteerAngle) {
  // With maxSteer and maxSteerAngle at 30, the full angle holds up to speed 30; at 90 the divisor
  // is 3 and full steer gives 10 degrees.
  return steer * maxSteer / mathf::Clamp(speed / maxSteerAngle, 1.0f, maxSteerAngle);
}

bool MuteWhileParked(const AIVehicle& record, AudioSource* engineSound, AudioSource* nitro, bool off) {
  if (record.vehicleStatus == VehicleStatus::EmptyOff) {
    if (engineSound) engineSound->mute = true;
    if (nitro) nitro->mute = true;
  } else if (off) {
    if (engineSound) engineSound->mute = false;
    if (nitro) nitro->mute = false;
    off = false;
  }
  return off;
}

GearKeys PlayerGearKeys(AIVehicle& record, const DriveState& s, const GearboxSettings& settings) {
  record.AIActive = record.vehicleStatus == VehicleStatus::AI;
  if (record.vehicleStatus != VehicleStatus::Player) return {};
  record.automaticGear = settings.automatic;
  record.neutralGear = s.gearbox.neutral;
  record.currentGear = s.gearbox.currentGear;
  record.motorRPM = s.engine.motorRPM;
  record.powerShift = s.engine.powerShift;
  if (settings.automatic) return {};
  // GetKeyDown is true only in the frame of the press, so this belongs in a call made every frame.
  return {Input::GetKeyDown(KeyCode::PageUp), Input::GetKeyDown(KeyCode::PageDown)};
}

void PlayerHorn(const AIVehicle& record) {
  if (record.vehicleStatus == VehicleStatus::Player && record.horn && Input::GetKeyDown(KeyCode::H)) {
    record.horn->Play();
  }
}

void EngineSound(AudioSource* engineSound, const AIVehicle& record, const DriveState& s,
                 const DriveSettings& settings) {
  if (record.vehicleStatus == VehicleStatus::EmptyOff || !engineSound) return;
  const float idle = settings.engine.idleRPM, top = settings.gearbox.shiftUpRPM;
  // With idle at 700 and the upshift at 4000, idling gives 0.6 and upshift speed 1.1. The two
  // settings must differ, or this divides by zero.
  engineSound->pitch = mathf::Clamp((s.engine.motorRPM - idle) / (top - idle) * 0.5f + 0.6f, 0.0f, 10.0f);
  engineSound->volume =
      mathf::MoveTowards(engineSound->volume, std::fabs(s.controls.accel) + settings.engine.idleVolume, 0.01f);
}

}  // namespace cc::drivetrain
