// The motorbike: held upright with its visible body leaning, the wheelie while boosting, the
// reverse threshold of its gearbox, and a slalom that must not throw it over.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "support/vehicle_on_flat_ground.h"
#include "vehicles/bike_control.h"

namespace cc {
namespace {

class BikeOnFlatGround : public test::VehicleOnFlatGround<BikeControl> {
 protected:
  BikeControl* bike = nullptr;

  void SetUp() override {
    Place("prefabs/vehicles/motorbike.json", 0.75f);
    bike = drive;
  }
  float Tilt() const { return mathf::Angle(bike->transform().up(), Vector3(0, 1, 0)); }
};

TEST_F(BikeOnFlatGround, TwoWheelCollidersOnTheCentreLine) {
  ASSERT_EQ(bike->wheels.size(), 2u);
  EXPECT_FALSE(bike->wheels[0].drive);
  EXPECT_TRUE(bike->wheels[1].drive);
  EXPECT_FLOAT_EQ(bike->wheels[0].maxSteer, 30);
  for (const auto& w : bike->wheels) {
    EXPECT_EQ(w.collider->transform().localPosition().x, 0);
    EXPECT_FLOAT_EQ(w.collider->radius, 0.3f);
    EXPECT_FLOAT_EQ(w.collider->suspensionSpring.spring, 35000);
    EXPECT_FLOAT_EQ(w.collider->forwardFriction.asymptoteValue, 0.5f);
    EXPECT_FLOAT_EQ(w.collider->sidewaysFriction.asymptoteSlip, 0.5f);
    EXPECT_TRUE(w.collider->isGrounded());
  }
  EXPECT_TRUE(bike->grounded);
}

TEST_F(BikeOnFlatGround, RolledOverBikesAreTurnedUpright) {
  struct Case {
    float roll, flip;
  };
  for (const Case& c : std::vector<Case>{{120, 180}, {80, 0}, {250, 180}, {300, 0}}) {
    body->SetRotation(mathf::Euler(0, 0, c.roll));
    engine.RunFrames(1);
    EXPECT_EQ(bike->flipRotate, c.flip) << "roll " << c.roll;
    engine.RunFrames(2);
    EXPECT_LT(Tilt(), 5) << "roll " << c.roll;
  }
}

TEST_F(BikeOnFlatGround, WheelieGrowsWhileBoostingAndFallsAtSeventyEightPerSecond) {
  Hold(1);
  for (int i = 0; i < 60 * 30 && !(bike->speed > 55 && bike->currentGear >= 2); ++i) engine.RunFrames(1);
  ASSERT_GT(bike->speed, 55);
  bike->shift = true;
  engine.RunSeconds(0.5f);
  ASSERT_TRUE(bike->shifting);
  const float lifted = bike->Wheelie;
  // Growth is speedWheelie per second at speed 50, less as the speed rises.
  const float expectedTop = 30 * 0.5f * 50 / bike->speed;
  std::printf("[figures] wheelie after 0.5 s of boost at speed %.0f: %.1f deg\n", bike->speed, lifted);
  EXPECT_GT(lifted, expectedTop * 0.7f);
  EXPECT_LT(lifted, expectedTop * 1.5f);
  // The front wheel's contact is ignored while the wheelie lasts: its axle hangs.
  const auto& front = bike->wheels[0];
  EXPECT_FLOAT_EQ(front.axle->localPosition().y, front.startPos.y - 0.2f);
  bike->shift = false;
  engine.RunFrames(6);  // 0.1 s
  EXPECT_NEAR(lifted - bike->Wheelie, 7.8f, 1.0f);
  EXPECT_FALSE(bike->shifting);
}

TEST_F(BikeOnFlatGround, PullingBackAtThreeInFirstDoesNotEngageReverse) {
  Hold(1);
  for (int i = 0; i < 600 && bike->speed < 3; ++i) engine.RunFrames(1);
  ASSERT_EQ(bike->currentGear, 1);
  Hold(-1);
  engine.RunFrames(1);
  EXPECT_EQ(bike->currentGear, 1);
}

TEST_F(BikeOnFlatGround, StaysUprightThroughASlalom) {
  float worstTilt = 0, worstLean = 0, travelled = 0;
  Vector3 last = body->position();
  for (int frame = 0; frame < 60 * 12; ++frame) {
    const float t = frame / 60.0f;
    Hold(0.6f, t < 2 ? 0 : std::sin((t - 2) * 2.0f));  // about one swing every three seconds
    engine.RunFrames(1);
    worstTilt = std::max(worstTilt, Tilt());
    worstLean = std::max(worstLean, std::fabs(bike->MotorRotation));
    travelled += mathf::Distance(body->position(), last);
    last = body->position();
  }
  std::printf("[figures] slalom: %.0f m in 12 s, body tilt at most %.1f deg, model lean up to %.1f deg\n", travelled,
              worstTilt, worstLean);
  EXPECT_GT(travelled, 40);
  EXPECT_LT(worstTilt, 10);
  EXPECT_GT(worstLean, 5) << "the visible body leans into the turns";
  EXPECT_EQ(bike->wheels[0].collider->isGrounded() + bike->wheels[1].collider->isGrounded(), 2);
}

}  // namespace
}  // namespace cc

namespace cc {
namespace {

// A flick of the bars at full throttle, slow in first gear and quick in second: the bike
// changes heading and then runs straight again. A back tyre spinning under too much drive
// has no side grip left, and the bike would go on turning in circles with the bars straight.
TEST_F(BikeOnFlatGround, AFlickOfTheBarsAtFullThrottleDoesNotSpinItRound) {
  for (const float speed : {20.0f, 60.0f}) {
    body->SetPosition({0, 0.75f, 0});
    body->SetRotation(mathf::Identity());
    body->SetVelocity(Vector3(0));
    body->SetAngularVelocity(Vector3(0));
    Hold(0);
    engine.RunSeconds(2);
    Hold(1);
    for (int i = 0; i < 60 * 20 && bike->speed < speed; ++i) engine.RunFrames(1);
    ASSERT_GE(bike->speed, speed);
    const float headingBefore = bike->transform().eulerAngles().y;
    Hold(1, 1);
    engine.RunSeconds(0.3f);
    Hold(1, 0);
    engine.RunSeconds(1.5f);
    const float turned = mathf::DeltaAngle(headingBefore, bike->transform().eulerAngles().y);
    const float yawRate = std::fabs(body->angularVelocity().y);
    std::printf("[figures] bars flicked at speed %.0f: turned %.0f deg, still turning at %.1f deg/s\n", speed, turned,
                yawRate);
    EXPECT_GT(turned, 5) << "speed " << speed << ": the flick turns the bike right";
    EXPECT_LT(yawRate, 5) << "speed " << speed << ": and then it runs straight";
    EXPECT_LT(Tilt(), 5);
  }
}

}  // namespace
}  // namespace cc
