#pragma once
// The car: the drive model of every four-wheeled vehicle in the city (the player's car,
// parked cars, traffic). Each physics step it takes its inputs from whoever the vehicle's
// record says is at the wheel, runs the gearbox, turns the driven wheels' revolutions into
// engine speed and engine speed into wheel torque through the efficiency table, brakes,
// steers with less lock the faster it goes, loosens the tyres while the car slides, and
// drives the visible wheels, the lights, the engine and the boost.
//
// VehicleReset, the volume that puts a car back on its wheels, lives here too.
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/mathf.h"
#include "engine/core/scene_file.h"
#include "engine/core/time.h"
#include "vehicles/ai_vehicle.h"

namespace cc {

class AIVehicle;
class AudioClip;
class AudioSource;
class Light;
class ParticleSystem;
class Rigidbody;
class WheelCollider;

// What a wheel does on one kind of ground (chosen by the ground collider's tag).
struct HitGround {
  std::string tag = "street";
  bool grounded = false;  // the surface makes rolling noise
  std::shared_ptr<AudioClip> brakeSound;
  std::shared_ptr<AudioClip> groundSound;
  Color brakeColor;
};

// The gearbox, engine, brake and sound rules the car and the motorbike share. Each drive
// model keeps the fields its design names (currentGear, NeutralGear, motorRPM, accel, speed,
// ...), so the rules that read and write many of them take the controller itself and its
// setting record (CarSetting or BikeSetting, whose tuning fields share their names).
// What differs between the two stays in each controller.
namespace drivetrain {

// The torque efficiency by engine speed, one entry per 250 revolutions.
std::vector<float> EfficiencyTable();

bool ShiftUp(int& currentGear, bool& neutral, bool automatic, int gearCount);
bool ShiftDown(int& currentGear, bool& neutral, bool automatic);

// A gear change held back by the previous one: nothing happens before `shiftDelay`
// (seconds since the scene loaded); an up-shift holds the next change for 1.0 s, a
// down-shift for 0.1 s. `shiftTime` takes the change's own figure (the car's up-shift 1.5,
// the bike's 1.0, a down-shift 2.0).
template <class C, class S>
void TimedShiftUp(C& c, const S& setting, float upShiftTime) {
  const float now = Time::timeSinceLevelLoad();
  if (now < c.shiftDelay) return;
  if (!ShiftUp(c.currentGear, c.NeutralGear, setting.automaticGear, static_cast<int>(setting.gears.size()))) return;
  c.shiftDelay = now + 1.0f;
  c.shiftTime = upShiftTime;
}
template <class C, class S>
void TimedShiftDown(C& c, const S& setting) {
  const float now = Time::timeSinceLevelLoad();
  if (now < c.shiftDelay) return;
  if (!ShiftDown(c.currentGear, c.NeutralGear, setting.automaticGear)) return;
  c.shiftDelay = now + 0.1f;
  c.shiftTime = 2.0f;
}

// The automatic gearbox: the first rule whose gear and throttle match is the only one
// looked at. Pulling back in first engages reverse below `reverseBelow` (the car 5, the
// bike 1); pushing forward in reverse goes to first below 5.
template <class C, class S>
void AutomaticGearbox(C& c, const S& setting, float reverseBelow) {
  if (!setting.automaticGear) return;
  if (c.currentGear == 1 && c.accel < 0) {
    if (c.speed < reverseBelow) c.ShiftDown();
  } else if (c.currentGear == 0 && c.accel > 0) {
    if (c.speed < 5) c.ShiftUp();
  } else if (c.motorRPM > setting.shiftUpRPM && c.accel > 0 && c.speed > 10 && !c.brake) {
    c.ShiftUp();
  } else if (c.motorRPM < setting.shiftDownRPM && c.currentGear >= 2) {
    c.ShiftDown();
  }
}

// Engine speed smoothed toward the wheels' revolutions through the gear, with the rev limiter.
float NextMotorRPM(float motorRPM, float wheelRpm, float ratio);
float Efficiency(const std::vector<float>& table, float step, float rpm);

// What the throttle asks of the engine this step, smoothed.
inline float WantedRPM(float wantedRPM, float accel) { return 5500 * accel * 0.1f + wantedRPM * 0.9f; }

// What one driven wheel adds to the engine's revolutions: the throttle's share of idle in
// neutral (`neutralFactor` times it: the car 1, the bike 2) and under the handbrake in first
// or reverse, the wheel's own rpm otherwise.
template <class C, class S>
float WheelRevolutions(const C& c, const S& setting, float neutralFactor, float wheelRpm) {
  if (c.NeutralGear) return neutralFactor * setting.idleRPM * c.accel;
  if (c.brake && c.currentGear <= 1) return c.accel * setting.idleRPM;
  return wheelRpm;
}

// After the first wheel pass: the engine speed from the driven wheels' revolutions
// (averaged over two or more) and the torque each driven wheel gets this step.
template <class C, class S>
float EngineTorque(C& c, const S& setting, float rpmSum, int driven) {
  if (driven >= 2) rpmSum /= static_cast<float>(driven);
  c.motorRPM = c.NextMotorRPM(rpmSum);
  const float ratio = setting.gears[static_cast<std::size_t>(c.currentGear)];
  return c.curTorque * ratio * c.EfficiencyAt(c.motorRPM);
}

// The controls of one physics step, taken from whoever the record says drives: the player's
// keys and axes or the on-screen pedals, the traffic driver, or nobody (zeros). A parked
// vehicle keeps what it had. The player's steering moves at most 0.1 a step on the keyboard
// and 0.07 on the on-screen wheel.
void ReadControls(const AIVehicle& record, float& accel, float& steer, bool& brake, bool& shift);

// Each frame: a parked vehicle's engine and boost stay muted, and come on the first frame it
// is not parked; the traffic driver is in charge only while it drives; the player's gearbox
// is mirrored into the record for the HUD, and with a manual gearbox page up and page down
// change gear.
void MuteWhileParked(const AIVehicle& record, AudioSource* engineSound, AudioSource* nitro, bool& off);
bool PlayerGearKeys(AIVehicle& record, bool automaticGear, bool neutral, int currentGear, float motorRPM,
                    float powerShift, bool& up, bool& down);
template <class C, class S>
void FrameUpkeep(C& c, const S& setting, AudioSource* engineSound, AudioSource* nitro, bool& off) {
  MuteWhileParked(*c.AIVScript, engineSound, nitro, off);
  bool up = false, down = false;
  if (PlayerGearKeys(*c.AIVScript, setting.automaticGear, c.NeutralGear, c.currentGear, c.motorRPM, c.powerShift, up,
                     down)) {
    if (up) c.ShiftUp();
    if (down) c.ShiftDown();
  }
}

// The vehicle's speed figure: rigid-body speed in m/s times 2.7.
float SpeedFigure(const Rigidbody& body);

// Brake and slip of one wheel. Pulling back brakes every wheel; the handbrake alone only the
// back ones (the others are left as they are). Braking: slip blends toward `handbrakeSlip`
// while the handbrake is held on the throttle, otherwise toward 1 (slowly while moving); the
// engine's demand drops, the wheel is held with `brakePower` and its model stops spinning.
// Released: `coastTorque` holds the wheel (the engine brake) and slip blends toward
// `releasedSlip` by 0.02.
struct BrakeRule {
  float brakePower;
  float handbrakeSlip;
  float coastTorque;
  float releasedSlip;
};
void BrakeAndSlip(WheelCollider& collider, bool back, bool brake, float accel, float speed, const BrakeRule& rule,
                  float& slip, float& wantedRPM, float& rotation, float& w_rotate);
template <class C, class W>
void BrakeAndSlip(C& c, W& wheel, bool back, const BrakeRule& rule) {
  BrakeAndSlip(*wheel.collider, back, c.brake, c.accel, c.speed, rule, c.slip, c.wantedRPM, wheel.rotation,
               c.w_rotate);
}

// The visible wheel's spin angle after a step at the collider's rpm, in [0, 360).
float SpinAngle(float rotation, float rpm, float dt);

// One wheel's surface effect on the ground it stands on: the skid or rolling sound and the
// dust colour of that ground's entry (by the ground collider's tag).
void SurfaceEffect(GameObject* effect, const WheelCollider& collider, const std::vector<HitGround>& grounds,
                   bool brake, float speed, float rollingVolume);

// One wheel pass of the boost. While `active` it drains the reserve (disarming at 0) and
// gives shiftPower; otherwise it refills, re-arms past 20 and gives the plain power. The
// boost loop sound follows.
void BoostPass(bool active, float dt, float& powerShift, bool& shifmotor, float& curTorque, float power,
               float shiftPower, AudioSource* nitro);

// A driven wheel's motor (and limiter brake) torque for the step: none while the engine is
// cut or the wheel turns faster than the throttle asks; past the speed limit of the gear
// (forward or reverse) none, and the limiter brake holds it.
void DriveWheel(WheelCollider& collider, float wheelTorque, float wantedRPM, bool cut, float speed, float limit);
template <class C, class S>
void DriveWheel(const C& c, const S& setting, WheelCollider& collider, float wheelTorque) {
  DriveWheel(collider, wheelTorque, c.wantedRPM, c.brake || c.accel == 0 || c.NeutralGear, c.speed,
             c.currentGear >= 1 ? setting.LimitForwardSpeed : setting.LimitBackwardSpeed);
}

// Steering lock by speed: full lock up to speed maxSteerAngle, half at twice that, and so on.
float SteerLock(float steer, float maxSteer, float speed, float maxSteerAngle);

// The engine loop's pitch follows the engine speed between idle and the up-shift point;
// its volume moves toward the throttle plus `volumeBase` (the car 0.2, the bike 0.5).
// Silent while parked or without an engine sound.
void EngineSound(AudioSource& engineSound, float motorRPM, float idleRPM, float shiftUpRPM, float accel,
                 float volumeBase);
template <class C, class S>
void EngineSound(const C& c, const S& setting, AudioSource* engineSound, float volumeBase) {
  if (c.AIVScript->vehicleStatus == VehicleStatus::EmptyOff || !engineSound) return;
  EngineSound(*engineSound, c.motorRPM, setting.idleRPM, setting.shiftUpRPM, c.accel, volumeBase);
}

// When the vehicle is made: the record hears the horn, and a vehicle parked with its engine
// off starts muted with its lights out. Says whether it is off.
bool StartsOff(AIVehicle* record, const Ref<AudioSource>& horn, std::initializer_list<const std::vector<Ref<Light>>*> lights);

// The empty object the controller hangs a wheel collider on: named after the wheel model
// with "WheelCollider", a child of the vehicle at the model's place with the vehicle's
// orientation (on the bike's centre line when `centred`).
WheelCollider* HangWheelCollider(Transform& vehicle, const Transform& wheel, bool centred);
// Suspension, size and mass of a wheel collider from the drive model's wheel setting.
void SetSuspension(WheelCollider& collider, float distance, float springs, float dampers, float radius, float weight);
// The copy of the brake-effect template that makes a wheel's surface effect, riding on its
// collider's object.
GameObject* AttachSurfaceEffect(const Prefab& effect, WheelCollider& collider);

// On a collision: the crash sound (if it is not already playing) as loud as the hit, up to
// `loudest`; a collider tagged "Water" starts the level over. True when it did.
bool CrashOrWater(const Collision& collision, AudioSource* crash, const Rigidbody* body, float loudest);
}  // namespace drivetrain

class VehicleControl : public Behaviour {
 public:
  struct ConnectWheel {
    bool frontWheelDrive = true;
    Ref<Transform> frontRight;
    Ref<Transform> frontLeft;
    bool backWheelDrive = true;
    Ref<Transform> backRight;
    Ref<Transform> backLeft;
  };
  struct WheelSetting {
    float Radius = 0.4f;     // m
    float Weight = 1000;     // kg per wheel
    float Distance = 0.2f;   // m of suspension travel
  };
  struct CarWheels {
    ConnectWheel wheels;
    WheelSetting setting;
  };
  struct CarLights {
    std::vector<Ref<Light>> brakeLights;
    std::vector<Ref<Light>> reverseLights;
  };
  struct CarSounds {
    Ref<AudioSource> IdleEngine;  // engine loop
    Ref<AudioSource> crash;
    Ref<AudioSource> horn;        // handed to the traffic driver
    Ref<AudioSource> nitro;       // boost loop
    Ref<AudioSource> closeDoor;
    Ref<AudioSource> openDoor;
  };
  struct CarParticles {
    std::shared_ptr<Prefab> brakeParticlePerfab;  // one copy per wheel makes its surface effect
    Ref<ParticleSystem> shiftParticle1;           // boost exhaust
    Ref<ParticleSystem> shiftParticle2;
    std::vector<Ref<GameObject>> wheelParticle;   // kept for the scene; nothing drives them
  };
  struct CarSetting {
    bool showNormalGizmos = false;
    Ref<Transform> carSteer;  // the steering-wheel model, optional
    std::vector<HitGround> hitGround;
    float springs = 25000;
    float dampers = 1500;
    float carPower = 120;
    float shiftPower = 150;
    float brakePower = 8000;
    Vector3 shiftCentre{0, -0.8f, 0};  // centre of mass
    float maxSteerAngle = 25;
    float shiftDownRPM = 1500;
    float shiftUpRPM = 2500;
    float idleRPM = 500;
    float stiffness = 2;  // tyre grip
    bool automaticGear = true;
    std::vector<float> gears{-10, 9, 6, 4.5f, 3, 2.5f};
    float LimitBackwardSpeed = 60;
    float LimitForwardSpeed = 220;
  };
  struct WheelComponent {
    Ref<Transform> wheel;  // the model
    Ref<WheelCollider> collider;
    Vector3 startPos{0};   // the collider object's local position when made
    float rotation = 0;    // spin angle
    float rotation2 = 0;   // smoothed steer angle of the model
    float maxSteer = 0;
    bool drive = false;
    float pos_y = 0;       // the collider object's local height when made
  };

  Ref<AIVehicle> AIVScript;
  bool isJeep = false;
  CarWheels carWheels;
  CarLights carLights;
  CarSounds carSounds;
  CarParticles carParticles;
  CarSetting carSetting;
  float steer = 0;
  float accel = 0;
  bool brake = false;
  bool shifmotor = false;
  float curTorque = 100;
  float powerShift = 100;
  bool shift = false;
  float torque = 100;
  float speed = 0;
  float lastSpeed = -10;
  bool shifting = false;
  bool carOff = true;
  std::vector<float> efficiencyTable = drivetrain::EfficiencyTable();
  float efficiencyTableStep = 250;
  float Pitch = 0;
  float PitchDelay = 0;
  float shiftTime = 0;
  float shiftDelay = 0;
  int currentGear = 0;
  bool NeutralGear = true;
  float motorRPM = 0;
  bool Backward = false;
  float wantedRPM = 0;
  float w_rotate = 0;
  float slip = 0;
  float slip2 = 0;
  std::vector<Ref<GameObject>> Particle = std::vector<Ref<GameObject>>(4);
  Vector3 steerCurAngle{0};
  Ref<Rigidbody> myRigidbody;
  std::vector<WheelComponent> wheels;

  void Awake() override;
  void Update() override;
  void FixedUpdate() override;
  void OnCollisionEnter(const Collision& collision) override;
  void OnCollisionStay(const Collision& collision) override;

  void ShiftUp();
  void ShiftDown();

  // The engine speed the smoothing gives for an average wheel rpm in the current gear,
  // with the rev limiter; and the torque each driven wheel gets at an engine speed.
  float NextMotorRPM(float wheelRpm) const;
  float EfficiencyAt(float rpm) const;

 private:
  WheelComponent SetWheelComponent(Transform* wheel, float maxSteer, bool drive);
};

// A volume that rights the car it belongs to when it meets the ground layer's colliders.
class VehicleReset : public Behaviour {
 public:
  Ref<Transform> mycar;
  int valueY = 0;  // heading, degrees

  void OnTriggerEnter(Collider& other) override;
};

}  // namespace cc
