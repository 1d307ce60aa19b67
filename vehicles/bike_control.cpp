/*
 * Rides a two-wheeled vehicle: a physics step turns the controls into brakes, engine torque,
 * steering and suspension, and a frame step takes the gear keys and poses the visible body.
 * `Awake` builds the two wheels, front at index 0 and back at 1, and both steps rely on that
 * order. `FixedUpdate` works on a copy of the bike's drive fields and writes it back at its end.
 * The steps also meet in shared fields: `shifting`, set by the physics step, raises `Wheelie` in
 * the frame step, and `Wheelie` decides whether the front wheel's ground contact counts.
 */
#include "vehicles/bike_control.h"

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
#include "traffic/ai_vehicle.h"
#include "vehicles/game_control.h"

namespace cc {

using BC = BikeControl;
static const auto connectWheelRecord = Record<BC::ConnectWheel>("BikeConnectWheel")
                                           .Field("wheelFront", &BC::ConnectWheel::wheelFront)
                                           .Field("wheelBack", &BC::ConnectWheel::wheelBack)
                                           .Field("AxleFront", &BC::ConnectWheel::AxleFront)
                                           .Field("AxleBack", &BC::ConnectWheel::AxleBack);
static const auto wheelSettingRecord = Record<BC::WheelSetting>("BikeWheelSetting")
                                           .Field("Radius", &BC::WheelSetting::Radius)
                                           .Field("Weight", &BC::WheelSetting::Weight)
                                           .Field("Distance", &BC::WheelSetting::Distance);
static const auto bikeWheelsRecord = Record<BC::BikeWheels>("BikeWheels")
                                         .Field("wheels", &BC::BikeWheels::wheels)
                                         .Field("setting", &BC::BikeWheels::setting);
static const auto bikeLightsRecord =
    Record<BC::BikeLights>("BikeLights").Field("brakeLights", &BC::BikeLights::brakeLights);
static const auto bikeSoundsRecord = Record<BC::BikeSounds>("BikeSounds")
                                         .Field("IdleEngine", &BC::BikeSounds::IdleEngine)
                                         .Field("horn", &BC::BikeSounds::horn)
                                         .Field("crash", &BC::BikeSounds::crash)
                                         .Field("nitro", &BC::BikeSounds::nitro);
static const auto bikeParticlesRecord = Record<BC::BikeParticles>("BikeParticles")
                                            .Field("brakeParticlePrefab", &BC::BikeParticles::brakeParticlePrefab)
                                            .Field("shiftParticle1", &BC::BikeParticles::shiftParticle1)
                                            .Field("shiftParticle2", &BC::BikeParticles::shiftParticle2);
static const auto bikeSettingRecord = Record<BC::BikeSetting>("BikeSetting")
                                          .Field("showNormalGizmos", &BC::BikeSetting::showNormalGizmos)
                                          .Field("hitGround", &BC::BikeSetting::hitGround)
                                          .Field("MainBody", &BC::BikeSetting::MainBody)
                                          .Field("bikeSteer", &BC::BikeSetting::bikeSteer)
                                          .Field("maxWheelie", &BC::BikeSetting::maxWheelie)
                                          .Field("speedWheelie", &BC::BikeSetting::speedWheelie)
                                          .Field("slipBrake", &BC::BikeSetting::slipBrake)
                                          .Field("springs", &BC::BikeSetting::springs)
                                          .Field("dampers", &BC::BikeSetting::dampers)
                                          .Field("bikePower", &BC::BikeSetting::bikePower)
                                          .Field("shiftPower", &BC::BikeSetting::shiftPower)
                                          .Field("brakePower", &BC::BikeSetting::brakePower)
                                          .Field("shiftCentre", &BC::BikeSetting::shiftCentre)
                                          .Field("maxSteerAngle", &BC::BikeSetting::maxSteerAngle)
                                          .Field("maxTurn", &BC::BikeSetting::maxTurn)
                                          .Field("shiftDownRPM", &BC::BikeSetting::shiftDownRPM)
                                          .Field("shiftUpRPM", &BC::BikeSetting::shiftUpRPM)
                                          .Field("idleRPM", &BC::BikeSetting::idleRPM)
                                          .Field("stiffness", &BC::BikeSetting::stiffness)
                                          .Field("automaticGear", &BC::BikeSetting::automaticGear)
                                          .Field("gears", &BC::BikeSetting::gears)
                                          .Field("LimitBackwardSpeed", &BC::BikeSetting::LimitBackwardSpeed)
                                          .Field("LimitForwardSpeed", &BC::BikeSetting::LimitForwardSpeed);

static const auto registration = Register<BikeControl>("BikeControl")
                                     .Field("bikeWheels", &BC::bikeWheels)
                                     .Field("bikeLights", &BC::bikeLights)
                                     .Field("bikeSounds", &BC::bikeSounds)
                                     .Field("bikeParticles", &BC::bikeParticles)
                                     .Field("bikeSetting", &BC::bikeSetting)
                                     .Field("crash", &BC::crash)
                                     .Field("efficiencyTable", &BC::efficiencyTable)
                                     .Field("efficiencyTableStep", &BC::efficiencyTableStep)
                                     .Method("ShiftUp", &BC::ShiftUp)
                                     .Method("ShiftDown", &BC::ShiftDown);

void BikeControl::Awake() {
  if (bikeSetting.automaticGear) NeutralGear = false;
  AIVScript = GetComponent<AIVehicle>();
  myRigidbody = GetComponent<Rigidbody>();
  bikeOff = vehicle_parts::StartsOff(AIVScript.Get(), bikeSounds.horn, {&bikeLights.brakeLights});
  // Kept as the rest pose: `Update` sets the steering part to this times the current turn, so
  // turns do not pile up from frame to frame.
  if (bikeSetting.bikeSteer) SteerRotation = bikeSetting.bikeSteer->localRotation();

  const ConnectWheel& cw = bikeWheels.wheels;
  wheels.clear();
  // Through the references, so a wheel or axle the scene left unset is reported, not followed.
  wheels.push_back(SetWheelComponent(*cw.wheelFront, *cw.AxleFront, false, bikeSetting.maxSteerAngle));
  // Only the back wheel is driven and only the front one has a steering range. `FixedUpdate` tells
  // them apart by index, so the front must be pushed first.
  wheels.push_back(SetWheelComponent(*cw.wheelBack, *cw.AxleBack, true, 0));

  const WheelSetting& ws = bikeWheels.setting;
  for (WheelComponent& w : wheels) {
    WheelCollider& col = *w.collider;
    vehicle_parts::SetSuspension(col, {ws.Distance, bikeSetting.springs, bikeSetting.dampers, ws.Radius, ws.Weight});
    col.forwardFriction.asymptoteValue = 0.5f;
    col.forwardFriction.extremumSlip = 0.4f;
    col.forwardFriction.asymptoteSlip = 0.8f;
    // A starting value: `FixedUpdate` sets it again from the slip on the back wheel, and the
    // sideways one on both wheels.
    col.forwardFriction.stiffness = bikeSetting.stiffness;
    col.sidewaysFriction.asymptoteValue = 0.75f;
    col.sidewaysFriction.extremumSlip = 0.2f;
    col.sidewaysFriction.asymptoteSlip = 0.5f;
    col.sidewaysFriction.stiffness = bikeSetting.stiffness;
  }

  // As on the car: one copy of the brake-effect template rides on each wheel's collider.
  if (bikeParticles.brakeParticlePrefab)
    for (std::size_t i = 0; i < wheels.size() && i < Particle.size(); ++i)
      Particle[i] = vehicle_parts::AttachSurfaceEffect(*bikeParticles.brakeParticlePrefab, *wheels[i].collider);
}

BikeControl::WheelComponent BikeControl::SetWheelComponent(Transform& wheel, Transform& axle, bool drive,
                                                           float maxSteer) {
  WheelComponent result;
  result.collider = vehicle_parts::HangWheelCollider(transform(), wheel, true);  // both on the centre line
  result.wheel = &wheel;
  result.axle = &axle;
  result.drive = drive;
  result.maxSteer = maxSteer;
  // The rest position of the axle; `FixedUpdate` keeps the suspension travel within `Distance`
  // above and below its height.
  result.startPos = axle.localPosition();
  result.pos_y = result.collider->transform().localPosition().y;
  return result;
}

// Built afresh from the bike's settings on every call, so a changed setting counts from the next
// call. The designated initialisers have to follow the order in which the drivetrain's structs
// declare their members.
drivetrain::DriveSettings BikeControl::DriveSettings() const {
  const BikeSetting& bs = bikeSetting;
  drivetrain::DriveSettings d;
  d.gearbox = {.automatic = bs.automaticGear,
               .gears = bs.gears,
               .shiftUpRPM = bs.shiftUpRPM,
               .shiftDownRPM = bs.shiftDownRPM,
               .reverseBelow = 1,
               .upShiftTime = 1.0f};
  d.engine = {.idleRPM = bs.idleRPM,
              .power = bs.bikePower,
              .boostPower = bs.shiftPower,
              .neutralRevs = 2,
              .efficiency = efficiencyTable,
              .efficiencyStep = efficiencyTableStep,
              .forwardLimit = bs.LimitForwardSpeed,
              .backwardLimit = bs.LimitBackwardSpeed,
              .idleVolume = 0.5f};
  return d;
}

// Shifts the bike's own fields, which suits calls from `Update` or by name. Inside `FixedUpdate`
// the shift goes to the working copy instead, since `Keep` would put the copy back over a change
// made here.
void BikeControl::ShiftUp() {
  drivetrain::Change(*this, drivetrain::Shift::Up, DriveSettings().gearbox, Time::timeSinceLevelLoad());
}

void BikeControl::ShiftDown() {
  drivetrain::Change(*this, drivetrain::Shift::Down, DriveSettings().gearbox, Time::timeSinceLevelLoad());
}

float BikeControl::NextMotorRPM(float wheelRpm) const {
  return drivetrain::NextMotorRPM(motorRPM, wheelRpm, bikeSetting.gears[static_cast<std::size_t>(currentGear)]);
}

float BikeControl::EfficiencyAt(float rpm) const {
  return drivetrain::Efficiency(efficiencyTable, efficiencyTableStep, rpm);
}

void BikeControl::Update() {
  if (!AIVScript) return;
  bikeOff = drivetrain::MuteWhileParked(*AIVScript, bikeSounds.IdleEngine.Get(), bikeSounds.nitro.Get(), bikeOff);
  drivetrain::PlayerHorn(*AIVScript);
  const drivetrain::GearKeys keys =
      drivetrain::PlayerGearKeys(*AIVScript, drivetrain::StateOf(*this), DriveSettings().gearbox);
  if (keys.up) ShiftUp();
  if (keys.down) ShiftDown();

  const float dt = Time::deltaTime();
  const BikeSetting& bs = bikeSetting;
  // The body leans into the turn, more with speed, up to speed 100.
  steer2 = mathf::LerpAngle(steer2, -steer * bs.maxSteerAngle, dt * 10);
  // At speed 50 the lean heads for half of `steer2 * maxTurn`, from 100 on for all of it, and
  // below 0 for none. Both blends cover only a part of the gap per frame, which smooths a sudden
  // steering change.
  MotorRotation = mathf::LerpAngle(MotorRotation, steer2 * bs.maxTurn * mathf::Clamp(speed / 100, 0.0f, 1.0f), dt * 5);
  if (bs.bikeSteer && !wheels.empty())
    bs.bikeSteer->SetLocalRotation(SteerRotation * mathf::Euler(0, wheels[0].collider->steerAngle, 0));

  // A crash ends the frame step here: the visible body goes back to no turn of its own, and the
  // rigid body is not set upright below, so it can fall over. Clearing `Wheelie` keeps an old lift
  // from coming back when the crash is over.
  if (crash) {
    if (bs.MainBody) bs.MainBody->SetLocalRotation(mathf::Identity());
    Wheelie = 0;
    return;
  }
  const float worldRoll = transform().eulerAngles().z;
  flipRotate = (worldRoll > 90 && worldRoll < 270) ? 180.0f : 0.0f;
  Wheelie = mathf::Clamp(Wheelie, 0.0f, bs.maxWheelie);
  // `shifting` is set only above speed 50, so the divisor is then over 1 and the lift grows more
  // slowly the faster the bike goes: at 100 it gains half of `speedWheelie` per second. Without
  // the boost it sinks at 2 * 1.3 = 2.6 times `speedWheelie`.
  if (shifting)
    Wheelie += bs.speedWheelie * dt / (speed / 50);
  else
    Wheelie = mathf::MoveTowards(Wheelie, 0, 2 * bs.speedWheelie * dt * 1.3f);
  // Only the visible body leans and lifts; the rigid body is turned back upright. Turning it
  // by (flipRotate - r) would leave a bike that went past 90 degrees lying on its back at
  // 180, so the rigid body always takes off its whole roll.
  const float r = transform().localEulerAngles().z;
  deltaRotation1 = mathf::Euler(-Wheelie, 0, MotorRotation + flipRotate - r);
  // A roll of 350 gives a turn of -350, the same as +10, which completes the circle to 0.
  // Multiplied on the right, the turn is about the bike's own axis, not the world's.
  deltaRotation2 = mathf::Euler(0, 0, -r);
  if (myRigidbody) myRigidbody->SetRotation(myRigidbody->rotation() * deltaRotation2);
  if (bs.MainBody) bs.MainBody->SetLocalRotation(deltaRotation1);
}

void BikeControl::FixedUpdate() {
  if (!myRigidbody || !AIVScript || wheels.size() != 2) return;
  const float dt = Time::fixedDeltaTime();
  const BikeSetting& bs = bikeSetting;
  const drivetrain::DriveSettings ds = DriveSettings();
  // The step runs on the drivetrain's record of this bike's fields, which it puts back at the end.
  drivetrain::DriveState s = drivetrain::StateOf(*this);
  drivetrain::Controls& in = s.controls;
  // A reference, so the tests further down see the gear after the automatic shift.
  const int& gear = s.gearbox.currentGear;

  s.speed = drivetrain::SpeedFigure(*myRigidbody);
  AIVScript->vehicleSpeed = s.speed;

  // Riding, the bike cannot roll over; crashed, it falls as it will.
  if (!crash) {
    myRigidbody->constraints = kFreezeRotationZ;
    // Set again each step because the airborne case below moves the centre of mass.
    myRigidbody->SetCenterOfMass(bs.shiftCentre);
  } else {
    myRigidbody->constraints = kConstraintNone;
    myRigidbody->SetCenterOfMass(Vector3(0));
  }

  // Has to fill the controls before a crash clears them. A crashed vehicle that is not the
  // player's keeps what was read.
  drivetrain::ReadControls(*AIVScript, in);
  // A crashed rider lets go of everything on the keyboard.
  if (crash && AIVScript->vehicleStatus == VehicleStatus::Player &&
      (!GameControl::manager || GameControl::manager->controlMode == ControlMode::simple))
    in = drivetrain::Controls{};

  drivetrain::Change(s.gearbox, drivetrain::AutomaticShift(s, ds.gearbox), ds.gearbox, Time::timeSinceLevelLoad());

  // Reversing: unlike the car, a bike once reversing keeps inverting the pull past the limit.
  if (s.speed < 1) Backward = true;
  // `Backward` can hold only in gear 0; once set there it stays until the gear changes, even when
  // the speed rises over 1. With `gears[0]` at -10, the pull would be inverted at any speed below
  // 100.
  if (gear != 0) Backward = false;
  if (gear == 0 && Backward && s.speed < bs.gears[0] * -10) in.accel = -in.accel;

  if (AIVScript->vehicleStatus != VehicleStatus::EmptyOff) {
    // Sees the pull after the inversion above, so a negative pull that was inverted does not light
    // them by itself.
    const bool lit = in.accel < 0 || s.speed < 1;  // the handbrake does not light them
    for (auto& light : bikeLights.brakeLights) {
      if (!light) continue;
      // A tenth of the remaining gap per step: from 0 towards 8 it goes to 0.8, then 1.52.
      light->intensity = mathf::Lerp(light->intensity, lit ? 8.0f : 0.0f, 0.1f);
      light->SetEnabled(light->intensity != 0);
    }
  }

  s.engine.wantedRPM = drivetrain::WantedRPM(s.engine.wantedRPM, in.accel);

  float rpmSum = 0;
  int driven = 0;
  // The bike's own brake: its handbrake slip, a stronger engine brake, tyres settling to 1.
  const drivetrain::BrakeSettings brakes{bs.brakePower, bs.slipBrake, in.accel == 0 ? 3000.0f : 0.0f, 1};
  for (std::size_t i = 0; i < wheels.size(); ++i) {
    WheelComponent& w = wheels[i];
    WheelCollider& col = *w.collider;
    const bool back = i == 1;

    if (w.drive) {
      rpmSum += drivetrain::WheelRevolutions(s, ds.engine, col.rpm());
      driven++;
    }

    // Crashed, the wheels fall as plain bodies instead of riding on their suspension.
    col.SetEnabled(!crash);
    // The wheel's own collider is switched opposite to the wheel collider, so one of the two is
    // on, never both.
    if (w.wheel)
      if (Collider* own = w.wheel->gameObject().GetComponent<Collider>()) own->SetEnabled(crash);

    drivetrain::BrakeAndSlip(col, w.rotation, back, brakes, s);

    // Worked out from the setting each time, not from the collider's last value, so it does not
    // shrink step by step: a slip of 2 gives half the stiffness however long it lasts.
    if (back) col.forwardFriction.stiffness = bs.stiffness / s.wheels.slip;
    col.sidewaysFriction.stiffness = bs.stiffness / s.wheels.slip;

    // Tested again for each wheel, so `BoostPass` runs twice per physics step; moved out of the
    // loop it would run half as often.
    shifting = in.shift && gear >= 2 && s.speed > 50 && s.engine.boostArmed;
    drivetrain::BoostPass(s.engine, ds.engine, shifting, dt, bikeSounds.nitro.Get());

    if (w.wheel) {
      w.rotation = vehicle_parts::SpinAngle(w.rotation, col.rpm(), dt);
      w.wheel->SetLocalEulerAngles(Vector3(w.rotation, 0, 0));
    }

    // Ground contact: during a wheelie the front wheel's contact does not count.
    WheelHit hit;
    // A front wheel that does not count takes the airborne branch, so its axle hangs at full
    // travel while the bike is lifted.
    const bool counts = col.GetGroundHit(hit) && (back || Wheelie == 0);
    if (!w.axle || !w.wheel) continue;
    Vector3 local = w.axle->localPosition();
    if (counts) {
      if (bikeParticles.brakeParticlePrefab && i < Particle.size())
        vehicle_parts::SurfaceEffect(Particle[i].Get(), col, bs.hitGround, in.brake, s.speed, 0.2f);
      // `d` is the height of the wheel's centre over the contact point along the bike's up axis.
      // With a radius of 0.3 and `d` at 0.35 the wheel floats 0.05 too high, so the axle goes down
      // by 0.05, within the travel limits.
      const float d = mathf::Dot(w.wheel->position() - hit.point, transform().up());
      local.y = mathf::Clamp(local.y - (d - col.radius), w.startPos.y - bikeWheels.setting.Distance,
                             w.startPos.y + bikeWheels.setting.Distance);
      myRigidbody->angularDrag = crash ? 0.0f : 10.0f;
      // Overwritten by each wheel in turn, so after the loop it tells about the back wheel.
      grounded = true;
    } else {
      grounded = false;
      local.y = w.startPos.y - bikeWheels.setting.Distance;
      // Asks the colliders, not `counts`, so a wheelie with the back wheel on the ground does not
      // set this off. In full flight it runs in the pass of both wheels, so the downward push of
      // 10000 is added twice in a step.
      if (!wheels[0].collider->isGrounded() && !wheels[1].collider->isGrounded()) {
        myRigidbody->SetCenterOfMass(Vector3(0, 0.2f, 0));
        myRigidbody->angularDrag = 1;
        myRigidbody->AddForce(Vector3(0, -10000, 0));
      }
    }
    w.axle->SetLocalPosition(local);
  }

  // The torque needs the finished sum, so driving the wheels waits for a second loop.
  const float wheelTorque = drivetrain::EngineTorque(s, ds, rpmSum, driven);

  for (WheelComponent& w : wheels) {
    WheelCollider& col = *w.collider;
    if (w.drive) drivetrain::DriveWheel(col, wheelTorque, s, ds.engine);
    col.steerAngle = drivetrain::SteerLock(in.steer, w.maxSteer, s.speed, bs.maxSteerAngle);
  }

  drivetrain::EngineSound(bikeSounds.IdleEngine.Get(), *AIVScript, s, ds);
  // Has to come last: a change made to `s` after this would be lost.
  drivetrain::Keep(*this, s);
}

void BikeControl::OnCollisionEnter(const Collision& collision) {
  // Passes the collision on with the crash sound and the body; the handler does not set `crash`
  // itself.
  vehicle_parts::CrashOrWater(collision, bikeSounds.crash.Get(), myRigidbody.Get(), 1.0f);
}

}  // namespace cc
