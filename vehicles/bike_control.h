#pragma once
// The motorbike: the drive model of the two-wheeled vehicles. It shares the car's gearbox,
// engine, efficiency table, boost and speed limits; what is its own is the lean into turns
// and the wheelie of the visible body, the upright correction of the rigid body (a bike
// does not fall over, it is held up and its body model leans instead), the crash mode, and a
// simpler brake, grip and steering scheme.
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/mathf.h"
#include "engine/core/scene_file.h"
#include "gametypes/drive_model_base.h"
#include "vehicles/vehicle_control.h"

namespace cc {

class BikeControl : public DriveModelBase {
 public:
  struct ConnectWheel {
    Ref<Transform> wheelFront;
    Ref<Transform> wheelBack;
    Ref<Transform> AxleFront;  // the suspension moves the axles
    Ref<Transform> AxleBack;
  };
  struct WheelSetting {
    float Radius = 0.3f;
    float Weight = 1000;
    float Distance = 0.2f;
  };
  struct BikeWheels {
    ConnectWheel wheels;
    WheelSetting setting;
  };
  struct BikeLights {
    std::vector<Ref<Light>> brakeLights;
  };
  struct BikeSounds {
    Ref<AudioSource> IdleEngine;
    Ref<AudioSource> horn;
    Ref<AudioSource> crash;
    Ref<AudioSource> nitro;
  };
  struct BikeParticles {
    std::shared_ptr<Prefab> brakeParticlePrefab;
    Ref<ParticleSystem> shiftParticle1;  // not driven on a bike
    Ref<ParticleSystem> shiftParticle2;
  };
  struct BikeSetting {
    bool showNormalGizmos = false;
    std::vector<HitGround> hitGround;
    Ref<Transform> MainBody;   // the visible body that leans and lifts
    Ref<Transform> bikeSteer;  // the handlebar, optional
    float maxWheelie = 40;
    float speedWheelie = 30;
    float slipBrake = 3;
    float springs = 35000;
    float dampers = 4000;
    float bikePower = 120;
    float shiftPower = 150;
    float brakePower = 8000;
    Vector3 shiftCentre{0, -0.6f, 0};
    float maxSteerAngle = 30;
    float maxTurn = 1.5f;
    float shiftDownRPM = 1500;
    float shiftUpRPM = 4000;
    float idleRPM = 700;
    float stiffness = 1;
    bool automaticGear = true;
    std::vector<float> gears{-10, 9, 6, 4.5f, 3, 2.5f};
    float LimitBackwardSpeed = 60;
    float LimitForwardSpeed = 220;
  };
  struct WheelComponent {
    Ref<Transform> wheel;
    Ref<Transform> axle;
    Ref<WheelCollider> collider;
    Vector3 startPos{0};  // the axle's local position when made
    float rotation = 0;
    float maxSteer = 0;
    bool drive = false;
    float pos_y = 0;
  };

  Ref<AIVehicle> AIVScript;
  BikeWheels bikeWheels;
  BikeLights bikeLights;
  BikeSounds bikeSounds;
  BikeParticles bikeParticles;
  std::vector<Ref<GameObject>> Particle = std::vector<Ref<GameObject>>(4);
  BikeSetting bikeSetting;
  Quaternion SteerRotation = mathf::Identity();
  bool grounded = true;
  float MotorRotation = 0;
  bool crash = false;  // rider-crash mode; a scene may preset it
  float steer = 0;
  bool brake = false;
  float slip = 0;
  bool Backward = false;
  float steer2 = 0;
  float accel = 0;
  bool shifmotor = false;
  float curTorque = 100;
  float powerShift = 100;
  bool shift = false;
  float flipRotate = 0;
  std::vector<float> efficiencyTable = drivetrain::EfficiencyTable();
  float efficiencyTableStep = 250;
  float shiftDelay = 0;
  float Pitch = 0;
  float PitchDelay = 0;
  float shiftTime = 0;
  bool bikeOff = true;
  int currentGear = 0;
  bool NeutralGear = true;
  float motorRPM = 0;
  float wantedRPM = 0;
  float w_rotate = 0;
  Ref<Rigidbody> myRigidbody;
  bool shifting = false;
  float Wheelie = 0;
  Quaternion deltaRotation1 = mathf::Identity();
  Quaternion deltaRotation2 = mathf::Identity();
  std::vector<WheelComponent> wheels;

  void Awake() override;
  void Update() override;
  void FixedUpdate() override;
  void OnCollisionEnter(const Collision& collision) override;

  void ShiftUp();
  void ShiftDown();
  float NextMotorRPM(float wheelRpm) const;
  float EfficiencyAt(float rpm) const;
  // The drivetrain's tuning, from bikeSetting and the efficiency table.
  drivetrain::DriveSettings DriveSettings() const;

 private:
  WheelComponent SetWheelComponent(Transform& wheel, Transform& axle, bool drive, float maxSteer);
};

}  // namespace cc
