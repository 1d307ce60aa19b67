#pragma once
// The drivetrain the car and the motorbike share: the gearbox, the engine and its efficiency
// table, the boost, the brakes and the tyres' slip, the drive to the wheels, the steering lock
// and the engine's sound.
//
// Settings (what a vehicle's setting record tunes) are kept apart from run-time state (what
// changes every step). Each drive model keeps the fields its design names (currentGear,
// NeutralGear, motorRPM, accel, speed, ...); it loads them into a DriveState for a step
// (StateOf), runs the rules on that record, and puts the record back (Keep). What differs
// between the car and the bike stays in each controller.
#include <span>
#include <vector>

namespace cc {

class AIVehicle;
class AudioSource;
class Rigidbody;
class WheelCollider;

namespace drivetrain {

// ---- settings ----

struct GearboxSettings {
  bool automatic = true;         // the gearbox changes gear by itself
  std::span<const float> gears;  // engine turns per wheel turn in each gear; [0] is reverse
  float shiftUpRPM = 2500;       // rev/min: an automatic shifts up above this
  float shiftDownRPM = 1500;     // rev/min: an automatic shifts down below this
  float reverseBelow = 5;        // speed figure: pulling back in first engages reverse below this
  float upShiftTime = 1.5f;      // s: the shiftTime an up-shift records (a down-shift records 2)
};

struct EngineSettings {
  float idleRPM = 500;                // rev/min
  float power = 120;                  // N·m: the engine's torque without the boost
  float boostPower = 150;             // N·m: its torque while the boost runs
  float neutralRevs = 1;              // idles: what a driven wheel adds per unit of throttle in neutral
  std::span<const float> efficiency;  // torque efficiency by engine speed, one entry per efficiencyStep
  float efficiencyStep = 250;         // rev/min: the engine speed one efficiency entry covers
  float forwardLimit = 220;           // speed figure: no drive above this in a forward gear
  float backwardLimit = 60;           // speed figure: no drive above this in reverse
  float idleVolume = 0.2f;            // 0..1: the engine loop's volume at zero throttle
};

struct DriveSettings {
  GearboxSettings gearbox;
  EngineSettings engine;
};

// One wheel pass of the brakes, worked out by each drive model for its step.
struct BrakeSettings {
  float brakePower = 8000;   // N·m: brake torque while braking
  float handbrakeSlip = 5;   // slip the tyres move toward under the handbrake with the throttle on
  float coastTorque = 0;     // N·m: brake torque while released (the engine brake)
  float releasedSlip = 1;    // slip the tyres move toward while released
};

// ---- run-time state ----

struct Controls {
  float accel = 0;     // -1..1: throttle forward, brake or reverse backward
  float steer = 0;     // -1..1: left to right
  bool brake = false;  // the handbrake
  bool shift = false;  // the boost button
};

struct GearboxState {
  int currentGear = 0;    // 0 is reverse
  bool neutral = true;    // in neutral (a manual gearbox's gear 0)
  float shiftDelay = 0;   // s since the scene loaded: no gear change before this
  float shiftTime = 0;    // s: the figure the last change recorded
};

struct EngineState {
  float motorRPM = 0;        // rev/min
  float wantedRPM = 0;       // rev/min: what the throttle asks for, smoothed
  float curTorque = 100;     // N·m: the engine's torque this step
  float powerShift = 100;    // 0..100: the boost reserve
  bool boostArmed = false;   // the boost may run (it re-arms past 20)
};

struct WheelState {
  float slip = 0;        // how loose the tyres are: their grip is divided by it
  float heldSpin = 0;    // degrees: the spin angle braked wheels are held at
};

struct DriveState {
  Controls controls;
  GearboxState gearbox;
  EngineState engine;
  WheelState wheels;
  float speed = 0;  // the vehicle's speed figure
};

// A drive model's fields as a DriveState, and back.
template <class C>
DriveState StateOf(const C& c) {
  DriveState s;
  s.controls = {c.accel, c.steer, c.brake, c.shift};
  s.gearbox = {c.currentGear, c.NeutralGear, c.shiftDelay, c.shiftTime};
  s.engine = {c.motorRPM, c.wantedRPM, c.curTorque, c.powerShift, c.shifmotor};
  s.wheels = {c.slip, c.w_rotate};
  s.speed = c.speed;
  return s;
}
template <class C>
void Keep(C& c, const DriveState& s) {
  c.accel = s.controls.accel;
  c.steer = s.controls.steer;
  c.brake = s.controls.brake;
  c.shift = s.controls.shift;
  c.currentGear = s.gearbox.currentGear;
  c.NeutralGear = s.gearbox.neutral;
  c.shiftDelay = s.gearbox.shiftDelay;
  c.shiftTime = s.gearbox.shiftTime;
  c.motorRPM = s.engine.motorRPM;
  c.wantedRPM = s.engine.wantedRPM;
  c.curTorque = s.engine.curTorque;
  c.powerShift = s.engine.powerShift;
  c.shifmotor = s.engine.boostArmed;
  c.slip = s.wheels.slip;
  c.w_rotate = s.wheels.heldSpin;
  c.speed = s.speed;
}

// ---- gearbox ----

// A gear change at `now` (seconds since the scene loaded), held back by the previous one: an
// up-shift holds the next change for 1.0 s, a down-shift for 0.1 s. A manual gearbox goes
// reverse, neutral, first on the way up. True when the gear changed.
bool ShiftUp(GearboxState& gearbox, const GearboxSettings& settings, float now);
bool ShiftDown(GearboxState& gearbox, const GearboxSettings& settings, float now);

// The automatic gearbox's choice for a step: the first rule whose gear and throttle match is
// the only one looked at. Pulling back in first engages reverse below reverseBelow; pushing
// forward in reverse goes to first below 5.
enum class Shift { None, Up, Down };
Shift AutomaticShift(const DriveState& state, const GearboxSettings& settings);
// ShiftUp or ShiftDown as `shift` says; None changes nothing. True when the gear changed.
bool Change(GearboxState& gearbox, Shift shift, const GearboxSettings& settings, float now);

// A drive model's own ShiftUp and ShiftDown (the HUD's buttons and scenes call them): the
// change on its fields.
template <class C>
void Change(C& c, Shift shift, const GearboxSettings& settings, float now) {
  DriveState s = StateOf(c);
  Change(s.gearbox, shift, settings, now);
  Keep(c, s);
}

// ---- engine ----

// The torque efficiency by engine speed, one entry per 250 revolutions.
std::vector<float> EfficiencyTable();
// Engine speed smoothed toward the wheels' revolutions through the gear, with the rev limiter.
float NextMotorRPM(float motorRPM, float wheelRpm, float ratio);
float Efficiency(std::span<const float> table, float step, float rpm);

// What the throttle asks of the engine this step, smoothed.
float WantedRPM(float wantedRPM, float accel);

// What one driven wheel adds to the engine's revolutions: the throttle's share of idle in
// neutral (neutralRevs times it) and under the handbrake in first or reverse, the wheel's own
// rpm otherwise.
float WheelRevolutions(const DriveState& state, const EngineSettings& settings, float wheelRpm);

// After the first wheel pass: the engine speed from the driven wheels' revolutions (averaged
// over two or more) goes into the state; returns the torque each driven wheel gets this step.
float EngineTorque(DriveState& state, const DriveSettings& settings, float rpmSum, int driven);

// One wheel pass of the boost. While `active` it drains the reserve (disarming at 0) and
// gives boostPower; otherwise it refills, re-arms past 20 and gives the plain power. The
// boost loop sound follows.
void BoostPass(EngineState& engine, const EngineSettings& settings, bool active, float dt, AudioSource* nitro);

// ---- controls, brakes and wheels ----

// The controls of one physics step, taken from whoever the record says drives: the player's
// keys and axes or the on-screen pedals, the traffic driver, or nobody (zeros). A parked
// vehicle keeps what it had. The player's steering moves at most 0.1 a step on the keyboard
// and 0.07 on the on-screen wheel.
void ReadControls(const AIVehicle& record, Controls& controls);

// The vehicle's speed figure: rigid-body speed in m/s times 2.7.
float SpeedFigure(const Rigidbody& body);

// Brake and slip of one wheel, whose spin angle is `spin`. Pulling back brakes every wheel;
// the handbrake alone only the back ones (the others are left as they are). Braking: slip
// moves toward handbrakeSlip while the handbrake is held on the throttle, otherwise toward 1
// (slowly while moving); the engine's demand drops, the wheel is held with brakePower and
// its model stops spinning. Released: coastTorque holds the wheel (the engine brake) and
// slip moves toward releasedSlip by 0.02.
void BrakeAndSlip(WheelCollider& collider, float& spin, bool back, const BrakeSettings& brakes, DriveState& state);

// A driven wheel's motor (and limiter brake) torque for the step: none while the engine is
// cut (handbrake, no throttle, neutral) or the wheel turns faster than the throttle asks;
// past the speed limit of the gear (forward or reverse) none, and the limiter brake holds it.
void DriveWheel(WheelCollider& collider, float wheelTorque, const DriveState& state, const EngineSettings& settings);

// Steering lock by speed: full lock up to speed maxSteerAngle, half at twice that, and so on.
float SteerLock(float steer, float maxSteer, float speed, float maxSteerAngle);

// ---- each frame ----

// A parked vehicle's engine and boost stay muted, and come on the first frame it is not
// parked. Takes and returns whether the vehicle is still off.
bool MuteWhileParked(const AIVehicle& record, AudioSource* engineSound, AudioSource* nitro, bool off);

// The traffic driver is in charge only while it drives; the player's gearbox is mirrored into
// the record for the HUD, and with a manual gearbox page up and page down ask for a change.
struct GearKeys {
  bool up = false;
  bool down = false;
};
GearKeys PlayerGearKeys(AIVehicle& record, const DriveState& state, const GearboxSettings& settings);

// The player's horn key sounds the driven vehicle's horn.
void PlayerHorn(const AIVehicle& record);

// The engine loop's pitch follows the engine speed between idle and the up-shift point; its
// volume moves toward the throttle plus idleVolume. Silent while parked or without a sound.
void EngineSound(AudioSource* engineSound, const AIVehicle& record, const DriveState& state,
                 const DriveSettings& settings);

}  // namespace drivetrain
}  // namespace cc
