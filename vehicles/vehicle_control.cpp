#include "vehicles/vehicle_control.h"

#include <cmath>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/render/light.h"
#include "engine/render/particle_system.h"
#include "vehicles/ai_vehicle.h"
#include "vehicles/game_control.h"

namespace cc {

static const auto hitGroundRecord = Record<HitGround>("HitGround")
                                        .Field("tag", &HitGround::tag)
                                        .Field("grounded", &HitGround::grounded)
                                        .Field("brakeSound", &HitGround::brakeSound)
                                        .Field("groundSound", &HitGround::groundSound)
                                        .Field("brakeColor", &HitGround::brakeColor);

using VC = VehicleControl;
static const auto connectWheelRecord = Record<VC::ConnectWheel>("ConnectWheel")
                                           .Field("frontWheelDrive", &VC::ConnectWheel::frontWheelDrive)
                                           .Field("frontRight", &VC::ConnectWheel::frontRight)
                                           .Field("frontLeft", &VC::ConnectWheel::frontLeft)
                                           .Field("backWheelDrive", &VC::ConnectWheel::backWheelDrive)
                                           .Field("backRight", &VC::ConnectWheel::backRight)
                                           .Field("backLeft", &VC::ConnectWheel::backLeft);
static const auto wheelSettingRecord = Record<VC::WheelSetting>("WheelSetting")
                                           .Field("Radius", &VC::WheelSetting::Radius)
                                           .Field("Weight", &VC::WheelSetting::Weight)
                                           .Field("Distance", &VC::WheelSetting::Distance);
static const auto carWheelsRecord =
    Record<VC::CarWheels>("CarWheels").Field("wheels", &VC::CarWheels::wheels).Field("setting", &VC::CarWheels::setting);
static const auto carLightsRecord = Record<VC::CarLights>("CarLights")
                                        .Field("brakeLights", &VC::CarLights::brakeLights)
                                        .Field("reverseLights", &VC::CarLights::reverseLights);
static const auto carSoundsRecord = Record<VC::CarSounds>("CarSounds")
                                        .Field("IdleEngine", &VC::CarSounds::IdleEngine)
                                        .Field("crash", &VC::CarSounds::crash)
                                        .Field("horn", &VC::CarSounds::horn)
                                        .Field("nitro", &VC::CarSounds::nitro)
                                        .Field("closeDoor", &VC::CarSounds::closeDoor)
                                        .Field("openDoor", &VC::CarSounds::openDoor);
static const auto carParticlesRecord = Record<VC::CarParticles>("CarParticles")
                                           .Field("brakeParticlePerfab", &VC::CarParticles::brakeParticlePerfab)
                                           .Field("shiftParticle1", &VC::CarParticles::shiftParticle1)
                                           .Field("shiftParticle2", &VC::CarParticles::shiftParticle2)
                                           .Field("wheelParticle", &VC::CarParticles::wheelParticle);
static const auto carSettingRecord = Record<VC::CarSetting>("CarSetting")
                                         .Field("showNormalGizmos", &VC::CarSetting::showNormalGizmos)
                                         .Field("carSteer", &VC::CarSetting::carSteer)
                                         .Field("hitGround", &VC::CarSetting::hitGround)
                                         .Field("springs", &VC::CarSetting::springs)
                                         .Field("dampers", &VC::CarSetting::dampers)
                                         .Field("carPower", &VC::CarSetting::carPower)
                                         .Field("shiftPower", &VC::CarSetting::shiftPower)
                                         .Field("brakePower", &VC::CarSetting::brakePower)
                                         .Field("shiftCentre", &VC::CarSetting::shiftCentre)
                                         .Field("maxSteerAngle", &VC::CarSetting::maxSteerAngle)
                                         .Field("shiftDownRPM", &VC::CarSetting::shiftDownRPM)
                                         .Field("shiftUpRPM", &VC::CarSetting::shiftUpRPM)
                                         .Field("idleRPM", &VC::CarSetting::idleRPM)
                                         .Field("stiffness", &VC::CarSetting::stiffness)
                                         .Field("automaticGear", &VC::CarSetting::automaticGear)
                                         .Field("gears", &VC::CarSetting::gears)
                                         .Field("LimitBackwardSpeed", &VC::CarSetting::LimitBackwardSpeed)
                                         .Field("LimitForwardSpeed", &VC::CarSetting::LimitForwardSpeed);

static const auto registration = Register<VehicleControl>("VehicleControl")
                                     .Field("isJeep", &VC::isJeep)
                                     .Field("carWheels", &VC::carWheels)
                                     .Field("carLights", &VC::carLights)
                                     .Field("carSounds", &VC::carSounds)
                                     .Field("carParticles", &VC::carParticles)
                                     .Field("carSetting", &VC::carSetting)
                                     .Field("efficiencyTable", &VC::efficiencyTable)
                                     .Field("efficiencyTableStep", &VC::efficiencyTableStep)
                                     .Method("ShiftUp", &VC::ShiftUp)
                                     .Method("ShiftDown", &VC::ShiftDown);

static const auto resetRegistration = Register<VehicleReset>("VehicleReset")
                                          .Field("mycar", &VehicleReset::mycar)
                                          .Field("valueY", &VehicleReset::valueY);

// The drive models' speed figure per m/s of body speed.
static constexpr float kSpeedFactor = 2.7f;

void VehicleControl::Awake() {
  AIVScript = GetComponent<AIVehicle>();
  myRigidbody = GetComponent<Rigidbody>();
  if (carSounds.horn && AIVScript) AIVScript->horn = carSounds.horn;

  if (AIVScript && AIVScript->vehicleStatus == VehicleStatus::EmptyOff) {
    carOff = true;
    for (auto& light : carLights.brakeLights)
      if (light) light->SetEnabled(false);
    for (auto& light : carLights.reverseLights)
      if (light) light->SetEnabled(false);
  } else {
    carOff = false;
  }
  if (carSetting.automaticGear) NeutralGear = false;

  const ConnectWheel& cw = carWheels.wheels;
  wheels.clear();
  wheels.push_back(SetWheelComponent(cw.frontRight.Get(), carSetting.maxSteerAngle, cw.frontWheelDrive));
  wheels.push_back(SetWheelComponent(cw.frontLeft.Get(), carSetting.maxSteerAngle, cw.frontWheelDrive));
  wheels.push_back(SetWheelComponent(cw.backRight.Get(), 0, cw.backWheelDrive));
  wheels.push_back(SetWheelComponent(cw.backLeft.Get(), 0, cw.backWheelDrive));

  if (carSetting.carSteer) steerCurAngle = carSetting.carSteer->localEulerAngles();

  for (WheelComponent& w : wheels) {
    WheelCollider& col = *w.collider;
    col.suspensionDistance = carWheels.setting.Distance;
    col.suspensionSpring.spring = carSetting.springs;
    col.suspensionSpring.damper = carSetting.dampers;
    col.radius = carWheels.setting.Radius;
    col.mass = carWheels.setting.Weight;
    col.forwardFriction.asymptoteValue = 5000;
    col.forwardFriction.extremumSlip = 2;
    col.forwardFriction.asymptoteSlip = 20;
    col.forwardFriction.stiffness = carSetting.stiffness;
    col.sidewaysFriction.asymptoteValue = 7500;
    col.sidewaysFriction.asymptoteSlip = 2;
    col.sidewaysFriction.stiffness = carSetting.stiffness;
  }

  // The surface effect of each wheel is a copy of the brake-effect template riding on the
  // wheel's collider object; without a template the wheels make no surface effects.
  if (carParticles.brakeParticlePerfab) {
    Particle.resize(wheels.size());
    for (std::size_t i = 0; i < wheels.size(); ++i) {
      Transform& holder = wheels[i].collider->transform();
      Particle[i] = Instantiate(*carParticles.brakeParticlePerfab, holder.position(), holder.rotation(), &holder);
    }
  }
}

VehicleControl::WheelComponent VehicleControl::SetWheelComponent(Transform* wheel, float maxSteer, bool drive) {
  GameObject* holder = gameObject().engine().CreateObject(wheel->gameObject().name + "WheelCollider");
  holder->transform().SetParent(&transform(), true);
  holder->transform().SetPositionAndRotation(wheel->position(), transform().rotation());
  WheelComponent result;
  result.collider = holder->AddComponent<WheelCollider>();
  result.wheel = wheel;
  result.drive = drive;
  result.maxSteer = maxSteer;
  result.startPos = holder->transform().localPosition();
  result.pos_y = result.startPos.y;
  return result;
}

namespace drivetrain {

bool ShiftUp(int& currentGear, bool& neutral, bool automatic, int gearCount) {
  if (currentGear >= gearCount - 1) return false;
  if (!automatic && currentGear == 0) {
    if (neutral) {
      currentGear = 1;
      neutral = false;
    } else {
      neutral = true;
    }
  } else {
    currentGear++;
  }
  return true;
}

bool ShiftDown(int& currentGear, bool& neutral, bool automatic) {
  if (currentGear <= 0 && !neutral) return false;
  if (automatic) {
    if (currentGear == 0) return false;
    currentGear--;
  } else if (currentGear == 1 && !neutral) {
    currentGear = 0;
    neutral = true;
  } else if (currentGear == 0) {
    neutral = false;  // reverse engaged
  } else {
    currentGear--;
  }
  return true;
}

float NextMotorRPM(float motorRPM, float wheelRpm, float ratio) {
  float next = 0.95f * motorRPM + 0.05f * std::fabs(wheelRpm * ratio);
  return next > 5500 ? 5200 : next;  // the rev limiter cuts back hard
}

float Efficiency(const std::vector<float>& table, float step, float rpm) {
  const int last = static_cast<int>(table.size()) - 1;
  int index = mathf::Clamp(static_cast<int>(std::floor(rpm / step)), 0, last);
  return table[static_cast<std::size_t>(index)];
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

void FrameUpkeep(AIVehicle& record, AudioSource* engineSound, AudioSource* nitro, bool& off, const Gearbox& gearbox) {
  const VehicleStatus status = record.vehicleStatus;
  if (status == VehicleStatus::EmptyOff) {
    if (engineSound) engineSound->mute = true;
    if (nitro) nitro->mute = true;
  } else if (off) {
    if (engineSound) engineSound->mute = false;
    if (nitro) nitro->mute = false;
    off = false;
  }
  record.AIActive = status == VehicleStatus::AI;
  if (status == VehicleStatus::Player) {
    record.automaticGear = gearbox.automaticGear;
    record.neutralGear = gearbox.neutral;
    record.currentGear = gearbox.currentGear;
    record.motorRPM = gearbox.motorRPM;
    record.powerShift = gearbox.powerShift;
  }
}

void SurfaceEffect(GameObject* effect, const WheelCollider& collider, const std::vector<HitGround>& grounds,
                   bool brake, float speed, float rollingVolume) {
  if (!effect) return;
  AudioSource* sound = effect->GetComponent<AudioSource>();
  ParticleSystem* dust = effect->GetComponent<ParticleSystem>();
  WheelHit hit;
  if (!collider.GetGroundHit(hit) || !hit.collider) return;
  const std::string& groundTag = hit.collider->gameObject().tag;
  bool rolling = false;
  for (const HitGround& ground : grounds) {
    if (ground.tag != groundTag) continue;
    rolling = ground.grounded;
    if (sound) {
      if ((brake || std::fabs(hit.sidewaysSlip) > 0.5f) && speed > 1)
        sound->clip = ground.brakeSound;
      else if (sound->clip != ground.groundSound && !sound->isPlaying())
        sound->clip = ground.groundSound;
    }
    if (dust) dust->startColor = ground.brakeColor;
  }
  if (rolling && speed > 5 && !brake && sound) {
    sound->volume = rollingVolume;
    if (!sound->isPlaying()) sound->Play();
  }
}

void BoostPass(bool active, float dt, float& powerShift, bool& shifmotor, float& curTorque, float power,
               float shiftPower, AudioSource* nitro) {
  if (active) {
    if (powerShift == 0) shifmotor = false;
    powerShift = mathf::MoveTowards(powerShift, 0, dt * 10);
    if (nitro) {
      nitro->volume = mathf::Lerp(nitro->volume, 0.2f, dt * 10);
      if (!nitro->isPlaying()) nitro->Play();
    }
    curTorque = powerShift > 0 ? shiftPower : power;
  } else {
    if (powerShift > 20) shifmotor = true;
    if (nitro) {
      nitro->volume = mathf::MoveTowards(nitro->volume, 0, dt * 2);
      if (nitro->volume == 0) nitro->Stop();
    }
    powerShift = mathf::MoveTowards(powerShift, 100, dt * 5);
    curTorque = power;
  }
}

void DriveWheel(WheelCollider& col, float wheelTorque, float wantedRPM, bool cut, float speed, float limit) {
  if (cut || std::fabs(col.rpm()) > std::fabs(wantedRPM)) {
    col.motorTorque = 0;
  } else if (speed < limit) {
    col.motorTorque = wheelTorque + 0.9f * col.motorTorque;
  } else {
    col.motorTorque = 0;
    col.brakeTorque = 2000;
  }
}

}  // namespace drivetrain

void VehicleControl::ShiftUp() {
  const float now = Time::timeSinceLevelLoad();
  if (now < shiftDelay) return;
  if (!drivetrain::ShiftUp(currentGear, NeutralGear, carSetting.automaticGear,
                           static_cast<int>(carSetting.gears.size())))
    return;
  shiftDelay = now + 1.0f;
  shiftTime = 1.5f;
}

void VehicleControl::ShiftDown() {
  const float now = Time::timeSinceLevelLoad();
  if (now < shiftDelay) return;
  if (!drivetrain::ShiftDown(currentGear, NeutralGear, carSetting.automaticGear)) return;
  shiftDelay = now + 0.1f;
  shiftTime = 2.0f;
}

float VehicleControl::NextMotorRPM(float wheelRpm) const {
  return drivetrain::NextMotorRPM(motorRPM, wheelRpm, carSetting.gears[static_cast<std::size_t>(currentGear)]);
}

float VehicleControl::EfficiencyAt(float rpm) const {
  return drivetrain::Efficiency(efficiencyTable, efficiencyTableStep, rpm);
}

void VehicleControl::Update() {
  if (!AIVScript) return;
  drivetrain::FrameUpkeep(*AIVScript, carSounds.IdleEngine.Get(), carSounds.nitro.Get(), carOff,
                          {carSetting.automaticGear, NeutralGear, currentGear, motorRPM, powerShift});
  if (AIVScript->vehicleStatus == VehicleStatus::Player && !carSetting.automaticGear) {
    if (Input::GetKeyDown(KeyCode::PageUp)) ShiftUp();
    if (Input::GetKeyDown(KeyCode::PageDown)) ShiftDown();
  }
}

static void StepLight(Light* light, bool on) {
  if (!light) return;
  light->intensity = mathf::MoveTowards(light->intensity, on ? 8.0f : 0.0f, 0.5f);
  light->SetEnabled(light->intensity != 0);
}

void VehicleControl::FixedUpdate() {
  if (!myRigidbody || !AIVScript || wheels.size() != 4) return;
  const float dt = Time::fixedDeltaTime();
  const CarSetting& cs = carSetting;

  // 1. Speed, and the grip a sudden loss of speed costs.
  speed = mathf::Magnitude(myRigidbody->velocity()) * kSpeedFactor;
  AIVScript->vehicleSpeed = speed;
  if (speed < lastSpeed - 10 && slip < 10) slip = lastSpeed / 15;
  lastSpeed = speed;
  if (slip2 != 0) slip2 = mathf::MoveTowards(slip2, 0, 0.1f);
  myRigidbody->SetCenterOfMass(cs.shiftCentre);

  // 2. Inputs from whoever is at the wheel.
  const bool drivable = carWheels.wheels.frontWheelDrive || carWheels.wheels.backWheelDrive;
  if (AIVScript->vehicleStatus != VehicleStatus::Player || drivable) {
    drivetrain::Controls controls{accel, steer, brake, shift};
    drivetrain::ReadControls(*AIVScript, controls);
    accel = controls.accel;
    steer = controls.steer;
    brake = controls.brake;
    shift = controls.shift;
  }
  if (!drivable) accel = 0;

  // 3. The steering-wheel model.
  if (cs.carSteer)
    cs.carSteer->SetLocalEulerAngles(Vector3(steerCurAngle.x, steerCurAngle.y, steerCurAngle.z + steer * -120));

  // 4. Automatic gearbox: the first rule whose gear and throttle match is the only one looked at.
  if (cs.automaticGear) {
    if (currentGear == 1 && accel < 0) {
      if (speed < 5) ShiftDown();
    } else if (currentGear == 0 && accel > 0) {
      if (speed < 5) ShiftUp();
    } else if (motorRPM > cs.shiftUpRPM && accel > 0 && speed > 10 && !brake) {
      ShiftUp();
    } else if (motorRPM < cs.shiftDownRPM && currentGear >= 2) {
      ShiftDown();
    }
  }

  // 5. Reversing: in reverse, pulling back drives and pushing forward brakes.
  if (speed < 1) Backward = true;
  if (currentGear == 0 && Backward) {
    if (speed < cs.gears[0] * -10)
      accel = -accel;
    else
      Backward = false;
  }

  // 6. Lights.
  if (AIVScript->vehicleStatus != VehicleStatus::EmptyOff) {
    const bool braking = brake || accel < 0 || speed < 1;
    for (auto& light : carLights.brakeLights) StepLight(light.Get(), braking);
    const bool reversing = speed > 2 && currentGear == 0;
    for (auto& light : carLights.reverseLights) StepLight(light.Get(), reversing);
  }

  // 7. What the throttle asks of the engine.
  wantedRPM = 5500 * accel * 0.1f + wantedRPM * 0.9f;

  // 8. First wheel pass.
  float rpmSum = 0;
  int driven = 0;
  for (std::size_t i = 0; i < wheels.size(); ++i) {
    WheelComponent& w = wheels[i];
    WheelCollider& col = *w.collider;
    const bool back = i >= 2;

    if (w.drive) {
      if (NeutralGear)
        rpmSum += cs.idleRPM * accel;
      else if (brake && currentGear <= 1)
        rpmSum += accel * cs.idleRPM;
      else
        rpmSum += col.rpm();
      driven++;
    }

    const bool handbrakeOnly = brake && accel >= 0;
    if (brake || accel < 0) {
      if (!handbrakeOnly || back) {
        if (brake && accel > 0)
          slip = mathf::Lerp(slip, 5, accel * 0.01f);
        else
          slip = mathf::Lerp(slip, 1, speed > 1 ? 0.002f : 0.02f);
        wantedRPM = 0;
        col.brakeTorque = cs.brakePower;
        w.rotation = w_rotate;
      }
    } else {
      col.brakeTorque = (accel == 0 || NeutralGear) ? 1000.0f : 0.0f;
      const float target = speed <= 0 ? 0.01f : speed <= 100 ? 1.5f : std::fabs(steer) + 1;
      slip = mathf::Lerp(slip, target, 0.02f);
      w_rotate = w.rotation;
    }

    // Grip: the more the car slides, the less the tyres hold.
    const float grip = cs.stiffness / (slip + slip2);
    col.forwardFriction.asymptoteValue = 5000;
    col.forwardFriction.extremumSlip = 2;
    col.forwardFriction.asymptoteSlip = 20;
    col.forwardFriction.stiffness = grip;
    col.sidewaysFriction.stiffness = grip;
    col.sidewaysFriction.extremumSlip = std::fabs(steer) + 0.3f;
    col.sidewaysFriction.extremumValue = mathf::Clamp(col.sidewaysFriction.extremumValue * speed / 50, 1.0f, 3.0f);

    // Boost, once per wheel: four wheels drain the reserve four times a step.
    const bool boosting = shift && currentGear >= 2 && speed > 50 && shifmotor && std::fabs(steer) < 0.2f;
    drivetrain::BoostPass(boosting, dt, powerShift, shifmotor, curTorque, cs.carPower, cs.shiftPower,
                          carSounds.nitro.Get());
    const float rate = boosting && powerShift != 0 ? 50.0f : 0.0f;
    for (ParticleSystem* ps : {carParticles.shiftParticle1.Get(), carParticles.shiftParticle2.Get()})
      if (ps) ps->emission.rateOverTime = mathf::Lerp(ps->emission.rateOverTime, rate, dt * 10);

    // The visible wheel spins, follows the steering and rides the suspension.
    if (!w.wheel) continue;
    Transform& model = *w.wheel;
    w.rotation = mathf::Repeat(w.rotation + dt * col.rpm() * 360.0f / 60.0f, 360.0f);
    w.rotation2 = mathf::Lerp(w.rotation2, col.steerAngle, 0.1f);
    model.SetLocalEulerAngles(Vector3(w.rotation, w.rotation2, 0));
    Vector3 local = model.localPosition();
    WheelHit hit;
    if (col.GetGroundHit(hit)) {
      if (carParticles.brakeParticlePerfab && i < Particle.size())
        drivetrain::SurfaceEffect(Particle[i].Get(), col, cs.hitGround, brake, speed, 0.1f);
      const Vector3 up = transform().up() / transform().lossyScale().y;
      const float d = mathf::Dot(model.position() - hit.point, up);
      local.y = mathf::Clamp(local.y - (d - col.radius), -10.0f, w.pos_y);
    } else {
      myRigidbody->AddForce(Vector3(0, -5000, 0));
      local.y = w.startPos.y - carWheels.setting.Distance;
    }
    model.SetLocalPosition(local);
  }

  // 9. Engine speed from the driven wheels, then the torque of this step.
  if (driven >= 2) rpmSum /= static_cast<float>(driven);
  motorRPM = NextMotorRPM(rpmSum);
  const float ratio = cs.gears[static_cast<std::size_t>(currentGear)];
  const float wheelTorque = curTorque * ratio * EfficiencyAt(motorRPM);

  // 10. Second wheel pass: motor torque under the speed limit, then steering.
  for (WheelComponent& w : wheels) {
    WheelCollider& col = *w.collider;
    if (w.drive)
      drivetrain::DriveWheel(col, wheelTorque, wantedRPM, brake || accel == 0 || NeutralGear, speed,
                             currentGear >= 1 ? cs.LimitForwardSpeed : cs.LimitBackwardSpeed);
    if (brake || slip2 > 2)
      col.steerAngle = mathf::Lerp(col.steerAngle, steer * w.maxSteer, 0.02f);
    else
      col.steerAngle = steer * w.maxSteer / mathf::Clamp(speed / cs.maxSteerAngle, 1.0f, cs.maxSteerAngle);
  }

  // 11. Engine sound.
  if (AIVScript->vehicleStatus != VehicleStatus::EmptyOff && carSounds.IdleEngine) {
    AudioSource& engineSound = *carSounds.IdleEngine;
    engineSound.pitch = mathf::Clamp((motorRPM - cs.idleRPM) / (cs.shiftUpRPM - cs.idleRPM) * 0.5f + 0.6f, 0.0f, 10.0f);
    engineSound.volume = mathf::MoveTowards(engineSound.volume, std::fabs(accel) + 0.2f, 0.01f);
  }
}

void VehicleControl::OnCollisionEnter(const Collision& collision) {
  if (carSounds.crash && !carSounds.crash->isPlaying()) {
    const float hardness = myRigidbody ? mathf::Magnitude(myRigidbody->velocity()) / 10 : 0;
    carSounds.crash->volume = mathf::Clamp(hardness, 0.1f, 0.5f);
    carSounds.crash->Play();
  }
  if (collision.collider && collision.collider->CompareTag("Water")) {
    SceneManager::LoadScene(SceneManager::GetActiveScene().name);  // the level starts over
    return;
  }
  if (!collision.transform) return;
  if (VehicleControl* other = collision.transform->root()->gameObject().GetComponent<VehicleControl>()) {
    other->slip2 = mathf::Clamp(mathf::Magnitude(collision.relativeVelocity), 0.0f, 10.0f);
    if (myRigidbody) {
      const Vector3 spin = myRigidbody->angularVelocity();
      myRigidbody->SetAngularVelocity(Vector3(-0.5f * spin.x, 0.5f * spin.y, -0.5f * spin.z));
      Vector3 v = myRigidbody->velocity();
      v.y *= 0.5f;
      myRigidbody->SetVelocity(v);
    }
  }
}

void VehicleControl::OnCollisionStay(const Collision& collision) {
  if (!collision.transform) return;
  if (VehicleControl* other = collision.transform->root()->gameObject().GetComponent<VehicleControl>())
    other->slip2 = 2;
}

void VehicleReset::OnTriggerEnter(Collider& other) {
  if (other.gameObject().layer == 15 && mycar) mycar->SetLocalEulerAngles(Vector3(0, static_cast<float>(valueY), 0));
}

}  // namespace cc
