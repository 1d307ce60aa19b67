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
#include "gametypes/drive_model_base.h"
#include "traffic/ai_vehicle.h"
#include "vehicles/drivetrain.h"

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

// The parts the car and the motorbike build and run alike, beside their shared drivetrain
// (drivetrain.h): wheel colliders hung from the wheel models, the surface effects of the
// wheels, the visible wheels' spin, lights off while parked, and the crash.
namespace vehicle_parts {

// The visible wheel's spin angle after a step at the collider's rpm, in [0, 360).
float SpinAngle(float rotation, float rpm, float dt);

// One wheel's surface effect on the ground it stands on: the skid or rolling sound and the
// dust colour of that ground's entry (by the ground collider's tag).
void SurfaceEffect(GameObject* effect, const WheelCollider& collider, const std::vector<HitGround>& grounds,
                   bool brake, float speed, float rollingVolume);

// When the vehicle is made: the record hears the horn, and a vehicle parked with its engine
// off starts muted with its lights out. Says whether it is off.
bool StartsOff(AIVehicle* record, const Ref<AudioSource>& horn, std::initializer_list<const std::vector<Ref<Light>>*> lights);

// The empty object the controller hangs a wheel collider on: named after the wheel model
// with "WheelCollider", a child of the vehicle at the model's place with the vehicle's
// orientation (on the bike's centre line when `centred`).
WheelCollider* HangWheelCollider(Transform& vehicle, const Transform& wheel, bool centred);

// Suspension, size and mass of a wheel collider, from the drive model's wheel setting.
struct Suspension {
  float distance;  // m of travel
  float springs;   // N/m
  float dampers;   // N·s/m
  float radius;    // m
  float weight;    // kg
};
void SetSuspension(WheelCollider& collider, const Suspension& suspension);

// The copy of the brake-effect template that makes a wheel's surface effect, riding on its
// collider's object.
GameObject* AttachSurfaceEffect(const Prefab& effect, WheelCollider& collider);

// On a collision: the crash sound (if it is not already playing) as loud as the hit, up to
// `loudest`; a collider tagged "Water" starts the level over. True when it did.
bool CrashOrWater(const Collision& collision, AudioSource* crash, const Rigidbody* body, float loudest);

}  // namespace vehicle_parts

class VehicleControl : public DriveModelBase {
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

  // The drivetrain's tuning, from carSetting and the efficiency table.
  drivetrain::DriveSettings DriveSettings() const;

 private:
  WheelComponent SetWheelComponent(Transform& wheel, float maxSteer, bool drive);
};

// A volume that rights the car it belongs to when it meets the ground layer's colliders.
class VehicleReset : public Behaviour {
 public:
  Ref<Transform> mycar;
  int valueY = 0;  // heading, degrees

  void OnTriggerEnter(Collider& other) override;
};

}  // namespace cc
