/*
 * Drives a four-wheeled car. Awake hangs a collider for each wheel model and sets up suspension
 * and tyres, Update handles the player's horn and gear keys, and FixedUpdate does the driving on a
 * drivetrain record taken from the car's fields and put back at the end. Its first pass over the
 * wheels brakes, sets grip, moves the models and sums the driven wheels' revolutions; the torque
 * worked out from that sum is applied in a second pass. Crashes reach this loop through slip2,
 * which a car sets on the car it touches.
 */
#include "vehicles/vehicle_control.h"

#include <cmath>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/core/layers.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/physics/physics.h"
#include "engine/render/light.h"
#include "engine/render/particle_system.h"
#include "traffic/ai_vehicle.h"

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

// Fields missing from this list, such as wheels, slip and slip2, are working state that the
// methods below fill. The two shift methods are registered as well, so they can be reached by
// name.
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

void VehicleControl::Awake() {
  AIVScript = GetComponent<AIVehicle>();
  myRigidbody = GetComponent<Rigidbody>();
  // The record has to be fetched first, because its status decides whether the car counts as off.
  carOff = vehicle_parts::StartsOff(AIVScript.Get(), carSounds.horn, {&carLights.brakeLights, &carLights.reverseLights});
  // With a manual gearbox the flag keeps its default of true, so such a car starts in neutral.
  if (carSetting.automaticGear) NeutralGear = false;

  const ConnectWheel& cw = carWheels.wheels;
  // The order of the four entries matters: front right, front left, back right, back left.
  // FixedUpdate tells front from back by i >= 2, refuses to run unless there are exactly four, and
  // uses the same index for Particle.
  wheels.clear();
  // Through the references, so a wheel the scene left unset is reported, not followed.
  wheels.push_back(SetWheelComponent(*cw.frontRight, carSetting.maxSteerAngle, cw.frontWheelDrive));
  wheels.push_back(SetWheelComponent(*cw.frontLeft, carSetting.maxSteerAngle, cw.frontWheelDrive));
  wheels.push_back(SetWheelComponent(*cw.backRight, 0, cw.backWheelDrive));
  wheels.push_back(SetWheelComponent(*cw.backLeft, 0, cw.backWheelDrive));

  // These are the model's rest angles. Each physics step adds the steering turn to this stored
  // base rather than to the current angles, so the turn does not pile up.
  if (carSetting.carSteer) steerCurAngle = carSetting.carSteer->localEulerAngles();

  const WheelSetting& ws = carWheels.setting;
  for (WheelComponent& w : wheels) {
    WheelCollider& col = *w.collider;
    vehicle_parts::SetSuspension(col, {ws.Distance, carSetting.springs, carSetting.dampers, ws.Radius, ws.Weight});
    col.forwardFriction.asymptoteValue = 5000;
    col.forwardFriction.extremumSlip = 2;
    col.forwardFriction.asymptoteSlip = 20;
    col.forwardFriction.stiffness = carSetting.stiffness;
    // The sideways asymptote values are set only here, while the forward curve and both stiffness
    // values are written again in every physics step.
    col.sidewaysFriction.asymptoteValue = 7500;
    col.sidewaysFriction.asymptoteSlip = 2;
    col.sidewaysFriction.stiffness = carSetting.stiffness;
  }

  // The surface effect of each wheel is a copy of the brake-effect template riding on the
  // wheel's collider object; without a template the wheels make no surface effects.
  if (carParticles.brakeParticlePerfab) {
    // Sized to the wheels so that Particle[i] belongs to wheels[i].
    Particle.resize(wheels.size());
    for (std::size_t i = 0; i < wheels.size(); ++i)
      Particle[i] = vehicle_parts::AttachSurfaceEffect(*carParticles.brakeParticlePerfab, *wheels[i].collider);
  }
}

VehicleControl::WheelComponent VehicleControl::SetWheelComponent(Transform& wheel, float maxSteer, bool drive) {
  WheelComponent result;
  result.collider = vehicle_parts::HangWheelCollider(transform(), wheel, false);
  result.wheel = &wheel;
  result.drive = drive;
  result.maxSteer = maxSteer;
  // Read after the collider is hung, when its object is already a child of the vehicle, so the
  // position is in the vehicle's space. The height is used later as the highest point the wheel
  // model may ride up to.
  result.startPos = result.collider->transform().localPosition();
  result.pos_y = result.startPos.y;
  return result;
}

namespace vehicle_parts {

// Revolutions per minute times 360 / 60 gives degrees per second. From 350 degrees at 100 rpm, a
// step of 0.02 s adds 12, and 362 wraps to 2.
float SpinAngle(float rotation, float rpm, float dt) { return mathf::Repeat(rotation + dt * rpm * 360.0f / 60.0f, 360.0f); }

void SurfaceEffect(GameObject* effect, const WheelCollider& collider, const std::vector<HitGround>& grounds,
                   bool brake, float speed, float rollingVolume) {
  if (!effect) return;
  AudioSource* sound = effect->GetComponent<AudioSource>();
  ParticleSystem* dust = effect->GetComponent<ParticleSystem>();
  WheelHit hit;
  // A wheel in the air leaves its sound and dust colour as they were.
  if (!collider.GetGroundHit(hit) || !hit.collider) return;
  const std::string& groundTag = hit.collider->gameObject().tag;
  bool rolling = false;
  // The loop does not stop at a match, so if two entries share a tag the later one decides. With
  // no match rolling stays false and no sound is started.
  for (const HitGround& ground : grounds) {
    if (ground.tag != groundTag) continue;
    rolling = ground.grounded;
    if (sound) {
      // The skid clip is chosen at once, but the change back to the ground's own clip waits until
      // the source has stopped. This only selects the clip; playing it is left to the rolling
      // check below.
      if ((brake || std::fabs(hit.sidewaysSlip) > 0.5f) && speed > 1)
        sound->clip = ground.brakeSound;
      else if (sound->clip != ground.groundSound && !sound->isPlaying())
        sound->clip = ground.groundSound;
    }
    if (dust) dust->startColor = ground.brakeColor;
  }
  if (rolling && speed > 5 && !brake && sound) {
    // Set before the isPlaying check, so the volume also applies to a sound that is already
    // running.
    sound->volume = rollingVolume;
    if (!sound->isPlaying()) sound->Play();
  }
}

bool StartsOff(AIVehicle* record, const Ref<AudioSource>& horn,
               std::initializer_list<const std::vector<Ref<Light>>*> lights) {
  // Done before the early return, so the record of a vehicle that is not parked gets the horn too.
  if (horn && record) record->horn = horn;
  // A vehicle without a record counts as not off, and its lights are left alone.
  if (!record || record->vehicleStatus != VehicleStatus::EmptyOff) return false;
  for (const auto* list : lights)
    for (const auto& light : *list)
      if (light) light->SetEnabled(false);
  return true;
}

WheelCollider* HangWheelCollider(Transform& vehicle, const Transform& wheel, bool centred) {
  GameObject* holder = vehicle.gameObject().engine().CreateObject(wheel.gameObject().name + "WheelCollider");
  holder->transform().SetParent(&vehicle, true);
  // The orientation comes from the vehicle and not from the wheel model, so the collider rolls
  // along the vehicle's axes even if the model is turned.
  holder->transform().SetPositionAndRotation(wheel.position(), vehicle.rotation());
  if (centred) {
    // The object is already a child of the vehicle, so a local x of 0 lies on the vehicle's own
    // centre line whichever way it faces.
    Vector3 local = holder->transform().localPosition();
    local.x = 0;
    holder->transform().SetLocalPosition(local);
  }
  return holder->AddComponent<WheelCollider>();
}

void SetSuspension(WheelCollider& col, const Suspension& s) {
  col.suspensionDistance = s.distance;
  col.suspensionSpring.spring = s.springs;
  col.suspensionSpring.damper = s.dampers;
  col.radius = s.radius;
  col.mass = s.weight;
}

GameObject* AttachSurfaceEffect(const Prefab& effect, WheelCollider& collider) {
  Transform& holder = collider.transform();
  // The holder is passed as parent, so the effect moves with the wheel collider's object.
  return Instantiate(effect, holder.position(), holder.rotation(), &holder);
}

bool CrashOrWater(const Collision& collision, AudioSource* crash, const Rigidbody* body, float loudest) {
  if (crash && !crash->isPlaying()) {
    // A speed of 3 gives a volume of 0.3 and a speed of 0.5 is raised to 0.1. At 20 the result of
    // 2 is cut to loudest. Without a body the crash plays at 0.1.
    const float hardness = body ? mathf::Magnitude(body->velocity()) / 10 : 0;
    crash->volume = mathf::Clamp(hardness, 0.1f, loudest);
    crash->Play();
  }
  if (collision.collider && collision.collider->CompareTag("Water")) {
    SceneManager::LoadScene(SceneManager::GetActiveScene().name);  // the level starts over
    // Lets the caller skip the rest of its collision response, since the level is being reloaded.
    return true;
  }
  return false;
}

}  // namespace vehicle_parts

drivetrain::DriveSettings VehicleControl::DriveSettings() const {
  const CarSetting& cs = carSetting;
  drivetrain::DriveSettings d;
  // The settings are built afresh on each call, so a tuning value changed while the game runs
  // counts from the next call.
  d.gearbox = {.automatic = cs.automaticGear,
               .gears = cs.gears,
               .shiftUpRPM = cs.shiftUpRPM,
               .shiftDownRPM = cs.shiftDownRPM,
               .reverseBelow = 5,
               .upShiftTime = 1.5f};
  d.engine = {.idleRPM = cs.idleRPM,
              .power = cs.carPower,
              .boostPower = cs.shiftPower,
              .neutralRevs = 1,
              .efficiency = efficiencyTable,
              .efficiencyStep = efficiencyTableStep,
              .forwardLimit = cs.LimitForwardSpeed,
              .backwardLimit = cs.LimitBackwardSpeed,
              .idleVolume = 0.2f};
  return d;
}

void VehicleControl::ShiftUp() {
  // This hands over the car's own gear fields, whereas the automatic shift in FixedUpdate works on
  // the record taken for that step.
  drivetrain::Change(*this, drivetrain::Shift::Up, DriveSettings().gearbox, Time::timeSinceLevelLoad());
}

void VehicleControl::ShiftDown() {
  drivetrain::Change(*this, drivetrain::Shift::Down, DriveSettings().gearbox, Time::timeSinceLevelLoad());
}

float VehicleControl::NextMotorRPM(float wheelRpm) const {
  // The gear is used directly as an index, with 0 as reverse (-10 in the default list), so
  // currentGear must stay within gears. The result is only returned; motorRPM keeps its value.
  return drivetrain::NextMotorRPM(motorRPM, wheelRpm, carSetting.gears[static_cast<std::size_t>(currentGear)]);
}

float VehicleControl::EfficiencyAt(float rpm) const {
  return drivetrain::Efficiency(efficiencyTable, efficiencyTableStep, rpm);
}

void VehicleControl::Update() {
  if (!AIVScript) return;
  carOff = drivetrain::MuteWhileParked(*AIVScript, carSounds.IdleEngine.Get(), carSounds.nitro.Get(), carOff);
  drivetrain::PlayerHorn(*AIVScript);
  // Both keys are read before either shift is made, so the two decisions rest on the same gear.
  const drivetrain::GearKeys keys = drivetrain::PlayerGearKeys(*AIVScript, drivetrain::StateOf(*this), DriveSettings().gearbox);
  if (keys.up) ShiftUp();
  if (keys.down) ShiftDown();
}

static void StepLight(Light* light, bool on) {
  if (!light) return;
  // Half a unit per call takes a light from 0 to 8 in 16 calls. MoveTowards stops exactly on its
  // target, which is why the comparison with 0 below can switch the light off.
  light->intensity = mathf::MoveTowards(light->intensity, on ? 8.0f : 0.0f, 0.5f);
  light->SetEnabled(light->intensity != 0);
}

void VehicleControl::FixedUpdate() {
  // The steps below rely on the four wheels Awake makes, in its order, and use the body and the
  // record without further checks.
  if (!myRigidbody || !AIVScript || wheels.size() != 4) return;
  const float dt = Time::fixedDeltaTime();
  const CarSetting& cs = carSetting;
  const drivetrain::DriveSettings ds = DriveSettings();
  // The step runs on the drivetrain's record of this car's fields, which it puts back at the end.
  drivetrain::DriveState s = drivetrain::StateOf(*this);
  // These are references into s, so gear shows the new gear after the automatic shift, and a write
  // to slip changes the record and not the car's field.
  drivetrain::Controls& in = s.controls;
  float& slip = s.wheels.slip;
  const int& gear = s.gearbox.currentGear;

  // 1. Speed, and the grip a sudden loss of speed costs.
  s.speed = drivetrain::SpeedFigure(*myRigidbody);
  AIVScript->vehicleSpeed = s.speed;
  // Only a drop of more than 10 within one step counts: from 60 to 45 slip becomes 60 / 15 = 4,
  // while from 60 to 52 nothing happens. lastSpeed must therefore be updated after this test.
  if (s.speed < lastSpeed - 10 && slip < 10) slip = lastSpeed / 15;
  lastSpeed = s.speed;
  // A hit that set slip2 to 10 wears off over 100 steps.
  if (slip2 != 0) slip2 = mathf::MoveTowards(slip2, 0, 0.1f);
  myRigidbody->SetCenterOfMass(cs.shiftCentre);

  // 2. Inputs from whoever is at the wheel; a car with no driven axle does not go.
  const bool drivable = carWheels.wheels.frontWheelDrive || carWheels.wheels.backWheelDrive;
  if (AIVScript->vehicleStatus != VehicleStatus::Player || drivable) drivetrain::ReadControls(*AIVScript, in);
  // Has to follow the read, which could fill accel again.
  if (!drivable) in.accel = 0;

  // 3. The steering-wheel model.
  if (cs.carSteer)
    cs.carSteer->SetLocalEulerAngles(Vector3(steerCurAngle.x, steerCurAngle.y, steerCurAngle.z + in.steer * -120));

  // 4. Automatic gearbox.
  drivetrain::Change(s.gearbox, drivetrain::AutomaticShift(s, ds.gearbox), ds.gearbox, Time::timeSinceLevelLoad());

  // 5. Reversing: in reverse, pulling back drives and pushing forward brakes.
  if (s.speed < 1) Backward = true;
  // Backward is a latch. With gears[0] at -10 the limit is 100: below it the throttle is turned
  // round, so -1 becomes 1. Reaching the limit clears the latch, and the throttle then keeps its
  // sign until the speed has fallen below 1.
  if (gear == 0 && Backward) {
    if (s.speed < cs.gears[0] * -10)
      in.accel = -in.accel;
    else
      Backward = false;
  }

  // 6. Lights.
  if (AIVScript->vehicleStatus != VehicleStatus::EmptyOff) {
    // accel is tested after the reversing step has turned it round, so pushing forward while
    // backing up lights the brake lights. They also stay lit at a standstill.
    const bool braking = in.brake || in.accel < 0 || s.speed < 1;
    for (auto& light : carLights.brakeLights) StepLight(light.Get(), braking);
    // The speed condition keeps these lights dark while the car stands in reverse gear.
    const bool reversing = s.speed > 2 && gear == 0;
    for (auto& light : carLights.reverseLights) StepLight(light.Get(), reversing);
  }

  // 7. What the throttle asks of the engine.
  s.engine.wantedRPM = drivetrain::WantedRPM(s.engine.wantedRPM, in.accel);

  // 8. First wheel pass.
  float rpmSum = 0;
  // Handed on together with rpmSum to show how many wheels went into it; both are 0 when no axle
  // is driven.
  int driven = 0;
  // Released, the car's tyres settle to their grip by speed, looser with the steering above 100;
  // the engine brake holds every wheel at zero throttle and in neutral.
  const drivetrain::BrakeSettings brakes{
      cs.brakePower, 5, (in.accel == 0 || s.gearbox.neutral) ? 1000.0f : 0.0f,
      s.speed <= 0 ? 0.01f : s.speed <= 100 ? 1.5f : std::fabs(in.steer) + 1};
  for (std::size_t i = 0; i < wheels.size(); ++i) {
    WheelComponent& w = wheels[i];
    WheelCollider& col = *w.collider;

    // Wheels that are not driven add nothing to the engine speed, but are still braked and given
    // their grip below.
    if (w.drive) {
      rpmSum += drivetrain::WheelRevolutions(s, ds.engine, col.rpm());
      driven++;
    }
    // The call comes before the grip is worked out, so the grip rests on the slip as it stands
    // afterwards. The third argument marks the back pair.
    drivetrain::BrakeAndSlip(col, w.rotation, i >= 2, brakes, s);

    // Grip: the more the car slides, the less the tyres hold.
    const float grip = cs.stiffness / (slip + slip2);
    col.forwardFriction.asymptoteValue = 5000;
    col.forwardFriction.extremumSlip = 2;
    col.forwardFriction.asymptoteSlip = 20;
    // With stiffness 2, slip 1.5 and slip2 2.5 the grip is 2 / 4 = 0.5; once slip2 has faded to 0
    // it is back at about 1.33.
    col.forwardFriction.stiffness = grip;
    col.sidewaysFriction.stiffness = grip;
    // Steering moves the peak of sideways grip to a larger slip: 0.3 when driving straight, 1.3 at
    // a steer of 1.
    col.sidewaysFriction.extremumSlip = std::fabs(in.steer) + 0.3f;
    // The value feeds on its own last result, so it drifts instead of following the speed
    // directly. Above 50 it grows up to 3 and below 50 it shrinks to 1; at a speed of 100 it goes
    // from 1 to 2 and then to 3.
    col.sidewaysFriction.extremumValue = mathf::Clamp(col.sidewaysFriction.extremumValue * s.speed / 50, 1.0f, 3.0f);

    // Boost, once per wheel: four wheels drain the reserve four times a step.
    const bool boosting =
        in.shift && gear >= 2 && s.speed > 50 && s.engine.boostArmed && std::fabs(in.steer) < 0.2f;
    drivetrain::BoostPass(s.engine, ds.engine, boosting, dt, carSounds.nitro.Get());
    // Read after the boost pass, so the exhaust dies down as soon as the reserve is empty. The
    // easing below also runs once per wheel: at a dt of 0.02 each pass closes a fifth of the gap,
    // leaving about 0.41 of it after four.
    const float rate = boosting && s.engine.powerShift != 0 ? 50.0f : 0.0f;
    for (ParticleSystem* ps : {carParticles.shiftParticle1.Get(), carParticles.shiftParticle2.Get()})
      if (ps) ps->emission.rateOverTime = mathf::Lerp(ps->emission.rateOverTime, rate, dt * 10);

    // The visible wheel spins, follows the steering and rides the suspension.
    if (!w.wheel) continue;
    Transform& model = *w.wheel;
    w.rotation = vehicle_parts::SpinAngle(w.rotation, col.rpm(), dt);
    // The model closes a tenth of the remaining angle per step. The collider's angle is still that
    // of the previous step, as steering is set in the second pass.
    w.rotation2 = mathf::Lerp(w.rotation2, col.steerAngle, 0.1f);
    model.SetLocalEulerAngles(Vector3(w.rotation, w.rotation2, 0));
    Vector3 local = model.localPosition();
    WheelHit hit;
    if (col.GetGroundHit(hit)) {
      if (carParticles.brakeParticlePerfab && i < Particle.size())
        vehicle_parts::SurfaceEffect(Particle[i].Get(), col, cs.hitGround, in.brake, s.speed, 0.1f);
      // Dividing by the scale turns the world distance measured along this vector into the
      // vehicle's local units.
      const Vector3 up = transform().up() / transform().lossyScale().y;
      const float d = mathf::Dot(model.position() - hit.point, up);
      // d is the height of the model's centre above the contact point. With a radius of 0.4 and a
      // d of 0.5 the wheel hangs 0.1 too high and is lowered by that much; with 0.3 it is raised,
      // but not above the height its collider was hung at.
      local.y = mathf::Clamp(local.y - (d - col.radius), -10.0f, w.pos_y);
    } else {
      // Each wheel off the ground pulls the whole car down, so four of them add up to 20000.
      myRigidbody->AddForce(Vector3(0, -5000, 0));
      // With no ground to rest on, the model hangs at the full suspension travel below its
      // starting height.
      local.y = w.startPos.y - carWheels.setting.Distance;
    }
    model.SetLocalPosition(local);
  }

  // 9. Engine speed from the driven wheels, then the torque of this step.
  const float wheelTorque = drivetrain::EngineTorque(s, ds, rpmSum, driven);

  // 10. Second wheel pass: motor torque under the speed limit, then steering.
  for (WheelComponent& w : wheels) {
    // This has to be a second pass, because wheelTorque depends on the revolutions of all the
    // driven wheels.
    WheelCollider& col = *w.collider;
    if (w.drive) drivetrain::DriveWheel(col, wheelTorque, s, ds.engine);
    // While braking or thrown about by a hit, the wheels turn only 2 percent of the remaining way
    // per step: towards 25 degrees from 0, the first step gives 0.5. The back wheels have a
    // maxSteer of 0 and ease back to straight. The slip2 of 2 that a lasting contact sets is not
    // enough to come here.
    if (in.brake || slip2 > 2)
      col.steerAngle = mathf::Lerp(col.steerAngle, in.steer * w.maxSteer, 0.02f);
    else
      col.steerAngle = drivetrain::SteerLock(in.steer, w.maxSteer, s.speed, cs.maxSteerAngle);
  }

  // 11. Engine sound.
  drivetrain::EngineSound(carSounds.IdleEngine.Get(), *AIVScript, s, ds);
  // Changes made through s outlast the step only by way of this call, so a return added between
  // StateOf and here would lose them.
  drivetrain::Keep(*this, s);
}

void VehicleControl::OnCollisionEnter(const Collision& collision) {
  if (vehicle_parts::CrashOrWater(collision, carSounds.crash.Get(), myRigidbody.Get(), 0.5f)) return;
  if (!collision.transform) return;
  // The part that was hit may be a child object, so the car is looked for at the root. Walls and
  // other things without a VehicleControl there cause no further response.
  if (VehicleControl* other = collision.transform->root()->gameObject().GetComponent<VehicleControl>()) {
    // The slip goes to the other car; this one gets its own when the other car's handler runs. A
    // relative speed of 14 is cut to 10.
    other->slip2 = mathf::Clamp(mathf::Magnitude(collision.relativeVelocity), 0.0f, 10.0f);
    if (myRigidbody) {
      const Vector3 spin = myRigidbody->angularVelocity();
      // Turning is halved about every axis and also reversed about x and z, so a spin of (2, 1, 0)
      // becomes (-1, 0.5, 0) and the car swings back instead of rolling on.
      myRigidbody->SetAngularVelocity(Vector3(-0.5f * spin.x, 0.5f * spin.y, -0.5f * spin.z));
      Vector3 v = myRigidbody->velocity();
      // Halving only the vertical speed damps the jump after a crash and leaves the travel along
      // the ground as it was.
      v.y *= 0.5f;
      myRigidbody->SetVelocity(v);
    }
  }
}

void VehicleControl::OnCollisionStay(const Collision& collision) {
  if (!collision.transform) return;
  // Replaces whatever the first hit gave, even a larger value, and holds it while the cars touch.
  // After they part it takes 20 steps to fade.
  if (VehicleControl* other = collision.transform->root()->gameObject().GetComponent<VehicleControl>())
    other->slip2 = 2;
}

void VehicleReset::OnTriggerEnter(Collider& other) {
  // The layer is looked up once, at the first trigger, and kept for all volumes.
  static const int concrete = Layers::Get("Concrete");  // buildings and kerbs set a tipped car upright
  // Pitch and roll go to 0 and the heading becomes valueY, whatever it was before; the position is
  // not touched. The angles are local, so they count from the parent of mycar if it has one.
  if (other.gameObject().layer == concrete && mycar) mycar->SetLocalEulerAngles(Vector3(0, static_cast<float>(valueY), 0));
}

}  // namespace cc
