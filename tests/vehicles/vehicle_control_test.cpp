// The car on the road: the gearbox, the engine figures, the brakes, the boost, the sounds of a
// parked car and the wheels' surface effects, and how the default car drives on flat ground
// (its figures are printed so that a change of feel shows in the log).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/scene_file.h"
#include "engine/core/time.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_system.h"
#include "engine/render/light.h"
#include "support/vehicle_on_flat_ground.h"
#include "traffic/ai_vehicle.h"
#include "vehicles/vehicle_control.h"

namespace cc {
namespace {

class CarOnFlatGround : public test::VehicleOnFlatGround<VehicleControl> {
 protected:
  VehicleControl* car = nullptr;

  void SetUp() override {
    Place("prefabs/vehicles/car.json", 0.8f);
    car = drive;
  }

  float ForwardSpeed() const { return mathf::Dot(body->velocity(), car->transform().forward()) * 2.7f; }
  // Seconds of game time until the condition holds, or -1 after `limit` seconds.
  template <class F>
  float SecondsUntil(F done, float limit) {
    for (int frame = 1; frame <= static_cast<int>(limit * 60); ++frame) {
      engine.RunFrames(1);
      if (done()) return static_cast<float>(frame) / 60;
    }
    return -1;
  }
};

TEST_F(CarOnFlatGround, ControllerHangsOneWheelColliderAtEachWheel) {
  ASSERT_EQ(car->wheels.size(), 4u);
  const char* names[] = {"FrontRightWheelCollider", "FrontLeftWheelCollider", "BackRightWheelCollider",
                         "BackLeftWheelCollider"};
  for (std::size_t i = 0; i < 4; ++i) {
    const auto& w = car->wheels[i];
    ASSERT_TRUE(w.collider);
    EXPECT_EQ(w.collider->gameObject().name, names[i]);
    EXPECT_EQ(w.collider->transform().parent(), &car->transform());
    EXPECT_FLOAT_EQ(w.collider->radius, 0.4f);
    EXPECT_FLOAT_EQ(w.collider->mass, 1000);
    EXPECT_FLOAT_EQ(w.collider->suspensionDistance, 0.2f);
    EXPECT_FLOAT_EQ(w.collider->suspensionSpring.spring, 25000);
    EXPECT_FLOAT_EQ(w.collider->suspensionSpring.damper, 1500);
    EXPECT_FLOAT_EQ(w.maxSteer, i < 2 ? 25.0f : 0.0f);
    EXPECT_TRUE(w.drive);
    EXPECT_TRUE(w.collider->isGrounded()) << names[i];
    // Each wheel got its own copy of the surface effect.
    ASSERT_TRUE(car->Particle[i]);
    EXPECT_EQ(car->Particle[i]->transform().parent(), &w.collider->transform());
  }
}

TEST_F(CarOnFlatGround, ADrivingCarKeepsItsBodyInTheWorld) {
  // Ten seconds of throttle, steering both ways and braking: the car's shapes never change
  // on its body, so the body is never taken out of the world and rebuilt.
  const PhysicsWorld& world = engine.System<PhysicsSystem>().world();
  const std::uint64_t rebuilds = world.BodyRebuilds();
  const Vector3 start = body->position();
  Hold(0.8f, 0.5f);
  engine.RunSeconds(4);
  Hold(0.5f, -0.7f);
  engine.RunSeconds(4);
  Hold(-1, 0, true);
  engine.RunSeconds(2);
  EXPECT_GT(mathf::Distance(body->position(), start), 40);
  EXPECT_EQ(world.BodyRebuilds(), rebuilds);
}

TEST_F(CarOnFlatGround, FromRestToSixtyStopFromHundredAndAFullLockCircle) {
  // Full throttle from rest.
  Hold(1);
  const float toSixty = SecondsUntil([&] { return car->speed >= 60; }, 20);
  std::printf("[figures] rest to speed 60 at full throttle: %.2f s\n", toSixty);
  EXPECT_GT(toSixty, 0) << "never reached 60";
  EXPECT_LT(toSixty, 8.0f);
  const float toHundred = SecondsUntil([&] { return car->speed >= 100; }, 30);
  ASSERT_GT(toHundred, 0) << "never reached 100";
  EXPECT_GE(car->currentGear, 2);

  // Stop from 100 pulling back: every wheel brakes (the handbrake holds only the back pair
  // and spins the car).
  const Vector3 from = body->position();
  const float headingBefore = car->transform().eulerAngles().y;
  Hold(-1);
  const float toStop = SecondsUntil([&] { return car->speed < 1; }, 20);
  const float distance = mathf::Distance(body->position(), from);
  std::printf("[figures] stop from speed 100 pulling back: %.2f s, %.1f m\n", toStop, distance);
  EXPECT_GT(toStop, 0) << "never stopped";
  EXPECT_LT(toStop, 5.0f);
  EXPECT_LT(distance, 70.0f);
  EXPECT_LT(std::fabs(mathf::DeltaAngle(headingBefore, car->transform().eulerAngles().y)), 5) << "stops straight";

  // A full-lock circle from rest at a light throttle: the heading turns through 360 degrees
  // and the car stays on its wheels.
  engine.RunSeconds(1);
  const Vector3 centreStart = body->position();
  float spread = 0;
  Hold(0.3f, 1);
  float turned = 0, worstTilt = 0, lastYaw = car->transform().eulerAngles().y;
  const float circle = SecondsUntil(
      [&] {
        const float yaw = car->transform().eulerAngles().y;
        turned += mathf::DeltaAngle(lastYaw, yaw);
        lastYaw = yaw;
        worstTilt = std::max(worstTilt, mathf::Angle(car->transform().up(), Vector3(0, 1, 0)));
        spread = std::max(spread, mathf::Distance(body->position(), centreStart));
        return std::fabs(turned) >= 360;
      },
      60);
  std::printf("[figures] full-lock circle at throttle 0.3: %.2f s, %.1f m across, top tilt %.1f deg, speed %.1f\n",
              circle, spread, worstTilt, car->speed);
  EXPECT_GT(circle, 0) << "did not come round";
  EXPECT_GT(turned, 0) << "steering right turns right";
  EXPECT_LT(worstTilt, 10.0f);
}

TEST_F(CarOnFlatGround, PullingBackFromRestEngagesReverseAndPushingForwardGoesBackToFirst) {
  Hold(1);
  engine.RunSeconds(0.5f);
  ASSERT_EQ(car->currentGear, 1);
  Hold(0, 0, true);
  SecondsUntil([&] { return car->speed < 1; }, 10);
  engine.RunSeconds(1.2f);  // past the up-shift delay
  Hold(-1);
  engine.RunSeconds(3);
  EXPECT_EQ(car->currentGear, 0);
  EXPECT_TRUE(car->Backward);
  EXPECT_LT(ForwardSpeed(), -5) << "the car backs up";
  Hold(1);
  SecondsUntil([&] { return car->currentGear == 1; }, 10);
  EXPECT_EQ(car->currentGear, 1);
  EXPECT_LT(car->speed, 5.5f) << "first gear comes back only once the car is nearly stopped";
}

TEST_F(CarOnFlatGround, HandbrakeAloneHoldsTheBackWheelsPullingBackBrakesAll) {
  Hold(0, 0, true);
  engine.RunSeconds(0.1f);
  for (std::size_t i = 0; i < 4; ++i)
    EXPECT_EQ(car->wheels[i].collider->brakeTorque == 8000, i >= 2) << "wheel " << i;

  car->carSetting.automaticGear = false;  // stay in first: no reverse to turn the pull into drive
  car->currentGear = 1;
  car->NeutralGear = false;
  Hold(-1);
  engine.RunSeconds(0.1f);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(car->wheels[i].collider->brakeTorque, 8000) << "wheel " << i;
}

TEST_F(CarOnFlatGround, SpeedLimitCutsTheMotorAndBrakesTheDrivenWheels) {
  car->carSetting.LimitForwardSpeed = 40;
  Hold(1);
  float top = 0;
  bool cutSeen = false;
  for (int frame = 0; frame < 60 * 15; ++frame) {
    engine.RunFrames(1);
    top = std::max(top, car->speed);
    if (car->speed >= 41) {
      // Above the limit every driven wheel is held at 2000 with no drive.
      for (const auto& w : car->wheels) {
        EXPECT_EQ(w.collider->motorTorque, 0);
        EXPECT_EQ(w.collider->brakeTorque, 2000);
      }
      cutSeen = true;
    }
  }
  // The heavy wheels carry the car past the limit before the cut-off brake wins; it settles back.
  std::printf("[figures] under a limit of 40: top %.1f, after 15 s %.1f\n", top, car->speed);
  EXPECT_TRUE(cutSeen);
  EXPECT_GT(car->speed, 35);
  EXPECT_LT(car->speed, 45);
}

TEST_F(CarOnFlatGround, BoostLastsAboutTwoAndAHalfSecondsThenRearmsPastTwenty) {
  Hold(1);
  ASSERT_GT(SecondsUntil([&] { return car->speed > 60 && car->currentGear >= 2; }, 20), 0);
  ASSERT_TRUE(car->shifmotor);
  ASSERT_FLOAT_EQ(car->powerShift, 100);
  car->shift = true;  // the traffic driver never boosts, so its input keeps what is set
  // Running dry disarms the boost.
  const float drained = SecondsUntil([&] { return !car->shifmotor; }, 10);
  std::printf("[figures] a full boost reserve lasts %.2f s\n", drained);
  EXPECT_NEAR(drained, 2.5f, 0.1f);
  EXPECT_LT(car->powerShift, 1);
  engine.RunSeconds(0.1f);
  EXPECT_FLOAT_EQ(car->curTorque, car->carSetting.carPower);
  // Released, it refills at 20 a second and arms again once past 20.
  car->shift = false;
  const float rearmed = SecondsUntil([&] { return car->shifmotor; }, 5);
  EXPECT_NEAR(rearmed + 0.1f, 1.0f, 0.1f);
}

TEST_F(CarOnFlatGround, ParkedCarStaysMutedAndDarkUntilSomeoneDrives) {
  // A second car, parked as the prefab has it, and never driven.
  GameObject* parked = Instantiate(*Assets::Load<Prefab>("prefabs/vehicles/car.json"), {10, 0.8f, 0}, mathf::Identity());
  car = parked->GetComponent<VehicleControl>();
  record = parked->GetComponent<AIVehicle>();
  ASSERT_EQ(record->vehicleStatus, VehicleStatus::EmptyOff);
  ASSERT_TRUE(car->carOff);
  Light* brakeLight = car->carLights.brakeLights[0].Get();
  brakeLight->intensity = 0;
  engine.RunSeconds(0.5f);
  EXPECT_TRUE(car->carSounds.IdleEngine->mute);
  EXPECT_TRUE(car->carSounds.nitro->mute);
  EXPECT_EQ(brakeLight->intensity, 0) << "a parked car's lights are left alone";
  record->vehicleStatus = VehicleStatus::Player;
  engine.RunFrames(1);
  EXPECT_FALSE(car->carSounds.IdleEngine->mute);
  EXPECT_FALSE(car->carSounds.nitro->mute);
  EXPECT_FALSE(car->carOff);
  engine.RunSeconds(0.5f);
  EXPECT_EQ(brakeLight->intensity, 8) << "standing still shows the brake lights";
  EXPECT_TRUE(brakeLight->enabled());
}

TEST_F(CarOnFlatGround, WheelsInTheAirHangAtRestHeightLessTravel) {
  body->SetPosition({0, 20, 0});
  body->SetVelocity({0, 0, 0});
  engine.RunFrames(5);
  for (const auto& w : car->wheels) {
    EXPECT_FALSE(w.collider->isGrounded());
    EXPECT_FLOAT_EQ(w.wheel->localPosition().y, w.startPos.y - 0.2f);
  }
}

// Gearbox and engine arithmetic on a car that is not driven.
class Gearbox : public CarOnFlatGround {};

TEST_F(Gearbox, ManualSequencesThroughNeutralWithTheirDelays) {
  car->carSetting.automaticGear = false;
  car->currentGear = 1;
  car->NeutralGear = false;
  engine.RunSeconds(1.1f);
  car->ShiftDown();
  EXPECT_EQ(car->currentGear, 0);
  EXPECT_TRUE(car->NeutralGear);
  car->ShiftDown();  // within 0.1 s: ignored
  EXPECT_TRUE(car->NeutralGear);
  engine.RunSeconds(0.15f);
  car->ShiftDown();
  EXPECT_EQ(car->currentGear, 0);
  EXPECT_FALSE(car->NeutralGear) << "reverse";
  engine.RunSeconds(0.15f);
  car->ShiftUp();
  EXPECT_TRUE(car->NeutralGear);
  EXPECT_EQ(car->currentGear, 0);
  engine.RunSeconds(0.5f);
  car->ShiftUp();  // within 1.0 s of an up-shift: ignored
  EXPECT_TRUE(car->NeutralGear);
  engine.RunSeconds(0.6f);
  car->ShiftUp();
  EXPECT_EQ(car->currentGear, 1);
  EXPECT_FALSE(car->NeutralGear);
  EXPECT_FLOAT_EQ(car->shiftTime, 1.5f);
  // The top gear is the last ratio.
  for (int i = 0; i < 10; ++i) {
    engine.RunSeconds(1.1f);
    car->ShiftUp();
  }
  EXPECT_EQ(car->currentGear, 5);
}

TEST_F(Gearbox, AutomaticStartsInReverseOutOfNeutral) {
  EXPECT_EQ(car->currentGear, 0);
  EXPECT_FALSE(car->NeutralGear);
  engine.RunSeconds(1.1f);
  car->ShiftDown();  // nothing below reverse
  EXPECT_EQ(car->currentGear, 0);
  car->ShiftUp();
  car->ShiftUp();
  EXPECT_EQ(car->currentGear, 1) << "the second shift came within the delay";
  engine.RunSeconds(1.05f);
  car->ShiftUp();
  EXPECT_EQ(car->currentGear, 2);
  car->ShiftDown();  // a down-shift right after an up-shift waits for the up-shift's delay
  EXPECT_EQ(car->currentGear, 2);
}

TEST_F(Gearbox, RevLimiterAndEfficiencyTableIndex) {
  car->currentGear = 1;  // ratio 9
  struct Case {
    float computed, stored;
  };
  for (const Case& c : std::vector<Case>{{5600, 5200}, {5400, 5400}, {5500, 5500}, {5501, 5200}}) {
    car->motorRPM = c.computed;
    EXPECT_FLOAT_EQ(car->NextMotorRPM(c.computed / 9), c.stored) << c.computed;
  }
  car->motorRPM = 0;
  EXPECT_FLOAT_EQ(car->NextMotorRPM(-1000), 0.05f * 9000) << "a wheel spinning backwards counts by size";
  struct Eff {
    float rpm, efficiency;
  };
  for (const Eff& e : std::vector<Eff>{{0, 0.6f}, {249, 0.6f}, {250, 0.65f}, {1900, 1.0f}, {5249, 0.1f}, {5250, 0.05f},
                                       {5500, 0.05f}, {9000, 0.05f}, {-300, 0.6f}})
    EXPECT_FLOAT_EQ(car->EfficiencyAt(e.rpm), e.efficiency) << e.rpm;
}

}  // namespace
}  // namespace cc

namespace cc {
namespace {

TEST_F(CarOnFlatGround, RammingAnotherCarLoosensItsTyres) {
  GameObject* other = Instantiate(*Assets::Load<Prefab>("prefabs/vehicles/car.json"), {0, 0.8f, 25}, mathf::Identity());
  auto* struck = other->GetComponent<VehicleControl>();
  engine.RunSeconds(0.5f);
  ASSERT_EQ(struck->slip2, 0);
  Hold(1);
  float most = 0;
  for (int i = 0; i < 60 * 6; ++i) {
    engine.RunFrames(1);
    most = std::max(most, struck->slip2);
  }
  EXPECT_GE(most, 2) << "the struck car slides on its tyres";
  EXPECT_LE(most, 10);
}

TEST(CarInTheCity, DrivingIntoWaterStartsTheLevelOver) {
  Engine engine;
  std::string error;
  ASSERT_TRUE(engine.ReadBuildList("build.json", error)) << error;
  engine.LoadScene("GamePlay");
  engine.RunFrames(2);
  GameObject* car = GameObject::Find("ParkedCar");
  ASSERT_TRUE(car);
  const Vector3 parkedAt = car->transform().position();
  GameObject* water = engine.CreateObject("Harbour");
  water->tag = "Water";
  water->transform().SetPosition(parkedAt + Vector3(0, 0.2f, 12));
  water->AddComponent<BoxCollider>()->size = {6, 2, 1};
  auto* record = car->GetComponent<AIVehicle>();
  record->vehicleStatus = VehicleStatus::AI;
  record->SetEnabled(false);  // the test holds the throttle, not the traffic driver
  record->AIAccel = 1;
  Ref<GameObject> before = car;
  for (int i = 0; i < 60 * 6 && before; ++i) engine.RunFrames(1);
  EXPECT_FALSE(before) << "the scene was loaded again";
  engine.RunFrames(2);
  GameObject* again = GameObject::Find("ParkedCar");
  ASSERT_TRUE(again);
  EXPECT_LT(mathf::Distance(again->transform().position(), parkedAt), 0.5f);
  EXPECT_FALSE(GameObject::Find("Harbour"));
}

}  // namespace
}  // namespace cc

namespace cc {
namespace {

TEST(VehicleReset, OnlyTheGroundLayerRightsTheCar) {
  Engine engine;
  GameObject* car = engine.CreateObject("Car");
  car->transform().SetEulerAngles({0, 30, 170});
  GameObject* roof = engine.CreateObject("RoofVolume", &car->transform());
  auto* volume = roof->AddComponent<BoxCollider>();
  volume->isTrigger = true;
  volume->size = {2, 1, 4};
  auto* reset = roof->AddComponent<VehicleReset>();
  reset->mycar = &car->transform();
  reset->valueY = 90;
  roof->AddComponent<Rigidbody>()->isKinematic = true;
  struct Case {
    int layer;
    bool righted;
  };
  for (const Case& c : {Case{12, false}, Case{15, true}}) {
    GameObject* slab = engine.CreateObject("Slab");
    slab->layer = c.layer;
    slab->transform().SetPosition({0, 0, 0});
    slab->AddComponent<BoxCollider>()->size = {3, 0.5f, 3};
    engine.RunFrames(3);
    const bool righted = mathf::Angle(car->transform().rotation(), mathf::Euler(0, 90, 0)) < 0.1f;
    EXPECT_EQ(righted, c.righted) << "layer " << c.layer;
    Destroy(slab);
    engine.RunFrames(1);
  }
}

}  // namespace
}  // namespace cc

namespace cc {
namespace {

// Lifting off: the engine brake (1000 on every wheel at zero throttle) slows the car, and a
// hard launch's wheelspin does not push it on after the throttle is released.
TEST_F(CarOnFlatGround, ReleasedThrottleSlowsOnTheEngineBrakeWithoutSurging) {
  Hold(1);
  ASSERT_GT(SecondsUntil([&] { return ForwardSpeed() >= 20 * 2.7f; }, 20), 0);
  const float released = ForwardSpeed() / 2.7f;
  const Vector3 from = body->position();
  Hold(0);
  float fastest = 0;
  const float toStop = SecondsUntil(
      [&] {
        fastest = std::max(fastest, ForwardSpeed() / 2.7f);
        return car->speed < 1;
      },
      30);
  const float distance = mathf::Distance(body->position(), from);
  std::printf("[figures] throttle released at %.1f m/s: fastest after %.1f m/s, stopped in %.2f s, %.1f m\n", released,
              fastest, toStop, distance);
  for (const auto& w : car->wheels) EXPECT_EQ(w.collider->brakeTorque, 1000);
  EXPECT_LT(fastest, released + 1) << "spinning wheels pushed the car on";
  EXPECT_GT(toStop, 0) << "never stopped";
  EXPECT_LT(distance, 80);
}

}  // namespace
}  // namespace cc
