// The wheel: friction curves, suspension, and the car and bike rigs driving on flat ground.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

#include "vehicle_rigs.h"

namespace cc {
namespace {

using namespace test;

TEST(WheelFrictionCurve, TwoPieceSplineThroughItsPoints) {
  const WheelFrictionCurve curve{0.4f, 1.0f, 0.8f, 0.5f, 2.0f};
  struct Case {
    float slip, shape;
  };
  const Case cases[] = {
      {0.0f, 0.0f},  {0.2f, 0.75f}, {0.4f, 1.0f},   {-0.4f, 1.0f}, {0.6f, 0.75f},
      {0.8f, 0.5f},  {3.0f, 0.5f},  {-30.0f, 0.5f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(curve.Shape(c.slip), c.shape, 1e-5f) << c.slip;
    EXPECT_NEAR(curve.Evaluate(c.slip), 2.0f * c.shape, 1e-5f) << c.slip;
  }
  // Flat at both joints, rising from the start.
  const float h = 1e-3f;
  EXPECT_NEAR(curve.Shape(0.4f + h) - curve.Shape(0.4f - h), 0.0f, 1e-5f);
  EXPECT_NEAR(curve.Shape(0.8f + h) - curve.Shape(0.8f - h), 0.0f, 1e-5f);
  EXPECT_GT(curve.Shape(h), 0.0f);
  // A rising curve, as the car's: it climbs to the asymptote and stays.
  const WheelFrictionCurve car{2.0f, 1.0f, 20.0f, 5000.0f, 1.0f};
  EXPECT_NEAR(car.Shape(11.0f), 2500.5f, 0.1f);
  EXPECT_EQ(car.Shape(40.0f), 5000.0f);
}

TEST(WheelSuspension, SprungMassesBalanceAboutTheCentreOfMass) {
  PhysicsWorld w;
  MakeGround(w);
  Vehicle car = MakeCar(w, {0, 0.85f, 0});
  Vehicle bike = MakeBike(w, {10, 0.65f, 0});
  Simulate(w, 0.1f);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(car.At(i).SprungMass(), 375.0f, 0.1f) << i;
  EXPECT_NEAR(bike.At(kFront).SprungMass(), 125.0f, 0.1f);
  // Move the bike's centre of mass 0.35 m forward: three quarters on the front wheel.
  w.SetCenterOfMass(bike.body, {0, -0.6f, 0.35f});
  Simulate(w, kStep);
  EXPECT_NEAR(bike.At(kFront).SprungMass(), 187.5f, 0.1f);
  EXPECT_NEAR(bike.At(kBack).SprungMass(), 62.5f, 0.1f);
}

// Drives until the forward speed reaches `speed`, then lets go of the throttle.
void DriveUpTo(PhysicsWorld& w, Vehicle& v, float speed, float torque, std::initializer_list<std::size_t> driven) {
  v.Drive(torque, driven);
  for (int i = 0; i < 3000 && v.ForwardSpeed() < speed; ++i) w.Step(kStep);
  v.Drive(0.0f, driven);
}

float DriftDegrees(const PhysicsWorld& w, const Vehicle& v) {
  glm::vec3 vel = w.Velocity(v.body);
  vel.y = 0.0f;
  if (glm::length(vel) < 0.5f) return 0.0f;
  glm::vec3 f = w.Rotation(v.body) * glm::vec3(0, 0, 1);
  f.y = 0.0f;
  float c = glm::dot(glm::normalize(vel), glm::normalize(f));
  return glm::degrees(std::acos(std::clamp(c, -1.0f, 1.0f)));
}

constexpr std::initializer_list<std::size_t> kAllFour = {kFrontRight, kFrontLeft, kBackRight, kBackLeft};

TEST(WheelCar, RestsAtItsTargetPositionWithoutCreepingOrShaking) {
  PhysicsWorld w;
  MakeGround(w);
  Vehicle car = MakeCar(w, {0, 0.9f, 0}, 30.0f);
  Simulate(w, 3.0f);
  ASSERT_EQ(car.Grounded(), 4);
  glm::vec3 start = w.Position(car.body);
  glm::quat startRot = w.Rotation(car.body);
  float load = 0.0f;
  for (std::size_t i = 0; i < 4; ++i) {
    WheelGroundHit hit;
    ASSERT_TRUE(car.At(i).GetGroundHit(hit));
    load += hit.force;
    // Preloaded spring: the wheel hangs at half its travel whatever the car weighs.
    EXPECT_NEAR(car.At(i).Extension(), 0.1f, 0.005f) << i;
    EXPECT_EQ(hit.user, 1u);
  }
  EXPECT_NEAR(load, 1500.0f * 9.81f, 150.0f);
  float fastest = 0.0f;
  for (int i = 0; i < 500; ++i) {
    w.Step(kStep);
    fastest = std::max(fastest, car.Speed());
  }
  // Ten seconds parked: 0.0 mm moved, no speed above 1 mm/s at any step.
  EXPECT_LT(glm::length(w.Position(car.body) - start), 0.001f);
  EXPECT_LT(glm::degrees(glm::angle(glm::inverse(startRot) * w.Rotation(car.body))), 0.01f);
  EXPECT_LT(fastest, 0.001f);
}

TEST(WheelCar, BrakesHoldItOnASlope) {
  // Parked on its brakes across a 1-in-10 and a 1-in-5 slope: 3.6 and 7.1 mm in 10 s.
  // Released, it rolls away.
  for (float grade : {0.1f, 0.2f}) {
    PhysicsWorld w;
    BodyDesc g;
    g.type = BodyType::Static;
    g.rotation = glm::angleAxis(std::atan(grade), glm::vec3(1, 0, 0));
    g.position = g.rotation * glm::vec3(0, -0.5f, 0);
    ColliderDesc slab;
    slab.size = {200, 1, 200};
    w.AddCollider(w.CreateBody(g), slab);
    Vehicle car = MakeCar(w, glm::vec3(0.0f));
    w.SetPose(car.body, g.rotation * glm::vec3(0, 0.82f, 0), g.rotation);
    car.Brake(8000.0f, kAllFour);
    Simulate(w, 3.0f);
    glm::vec3 parked = w.Position(car.body);
    Simulate(w, 10.0f);
    EXPECT_LT(glm::length(w.Position(car.body) - parked), 0.01f) << grade;
    car.Brake(0.0f, kAllFour);
    Simulate(w, 2.0f);
    EXPECT_GT(glm::length(w.Position(car.body) - parked), 0.5f) << grade;
  }
}

TEST(WheelCar, AcceleratesThenTopsOutUnderConstantTorque) {
  // 1080 N·m on each wheel (120 of power through the 9:1 first gear): 22.5 m/s after
  // 10 s, 46.1 m/s after 70 s and settled there (the drag's 0.15/s takes the 10.8 kN
  // drive at 48 m/s; the heavy 1000 kg wheels make the approach slow).
  PhysicsWorld w;
  MakeGround(w);
  Vehicle car = MakeCar(w, {0, 0.85f, -2000});
  Simulate(w, 1.0f);
  car.Drive(1080.0f, {kFrontRight, kFrontLeft, kBackRight, kBackLeft});
  float speeds[7];
  for (float& s : speeds) {
    Simulate(w, 10.0f);
    s = car.ForwardSpeed();
  }
  std::printf("speed every 10 s: %.1f %.1f %.1f %.1f %.1f %.1f %.1f m/s\n", speeds[0], speeds[1], speeds[2],
              speeds[3], speeds[4], speeds[5], speeds[6]);
  EXPECT_GT(speeds[0], 20.0f);
  for (int i = 1; i < 7; ++i) EXPECT_GT(speeds[i], speeds[i - 1] - 0.01f);
  EXPECT_LT(speeds[6] - speeds[5], 0.01f * speeds[6]);  // settled within 1%
  EXPECT_NEAR(speeds[6], 46.0f, 2.0f);
  // Straight ahead all along, wheels rolling with the road (a little slip for the drive).
  EXPECT_NEAR(w.Position(car.body).x, 0.0f, 0.05f);
  EXPECT_LT(TiltDegrees(w.Rotation(car.body)), 2.0f);
  WheelGroundHit hit;
  ASSERT_TRUE(car.At(kBackLeft).GetGroundHit(hit));
  EXPECT_GT(hit.forwardSlip, 0.0f);
  EXPECT_LT(hit.forwardSlip, 0.5f);
  EXPECT_NEAR(car.At(kBackLeft).Rpm() * 2.0f * glm::pi<float>() / 60.0f * 0.4f, speeds[6], 0.5f * speeds[6]);
}

TEST(WheelCar, BrakeTorqueStopsItStraight) {
  // From 20 m/s with 8000 N·m on every wheel: locked, sliding at the tyres' grip of
  // 1 × stiffness 2, stopped in 1.1 s over 9.8 m (about 2 g).
  PhysicsWorld w;
  MakeGround(w);
  Vehicle car = MakeCar(w, {0, 0.85f, 0});
  Simulate(w, 1.0f);
  DriveUpTo(w, car, 20.0f, 1080.0f, kAllFour);
  glm::vec3 from = w.Position(car.body);
  car.Brake(8000.0f, kAllFour);
  int steps = 0;
  while (car.Speed() > 0.05f && steps < 1000) {
    w.Step(kStep);
    ++steps;
  }
  float distance = glm::length(w.Position(car.body) - from);
  std::printf("stopped from 20 m/s in %.2f s over %.1f m\n", steps * kStep, distance);
  EXPECT_LT(steps * kStep, 1.5f);
  EXPECT_GT(distance, 9.0f);  // 2 g, not a wall
  EXPECT_LT(distance, 11.0f);
  EXPECT_NEAR(w.Position(car.body).x, 0.0f, 0.05f);
  EXPECT_NEAR(YawDegrees(w.Rotation(car.body)), 0.0f, 0.5f);
  // Held by the brakes it stays stopped.
  glm::vec3 stopped = w.Position(car.body);
  Simulate(w, 3.0f);
  EXPECT_LT(glm::length(w.Position(car.body) - stopped), 0.01f);
}

TEST(WheelCar, TurnsTheWayItIsSteered) {
  // 10 m/s with 15 degrees of lock: 72 degrees turned in 1.5 s on a circle of 10.9 m
  // (the wheelbase alone would give 10.1 m), to the right for a positive angle.
  for (float steer : {15.0f, -15.0f}) {
    PhysicsWorld w;
    MakeGround(w);
    Vehicle car = MakeCar(w, {0, 0.85f, 0});
    Simulate(w, 1.0f);
    DriveUpTo(w, car, 10.0f, 1080.0f, kAllFour);
    car.Drive(150.0f, kAllFour);  // keep the pace up in the bend
    car.At(kFrontRight).steerAngle = steer;
    car.At(kFrontLeft).steerAngle = steer;
    float yaw0 = YawDegrees(w.Rotation(car.body));
    glm::vec3 p0 = w.Position(car.body);
    Simulate(w, 1.5f);
    float turned = YawDegrees(w.Rotation(car.body)) - yaw0;
    glm::vec3 moved = w.Position(car.body) - p0;
    float yawRate = glm::degrees(glm::length(w.AngularVelocity(car.body)) * glm::pi<float>() / 180.0f);
    float radius = car.Speed() / glm::radians(yawRate);
    std::printf("steer %+.0f: turned %+.1f deg in 1.5 s, radius %.1f m\n", steer, turned, radius);
    EXPECT_GT(turned * steer, 0.0f) << steer;
    EXPECT_GT(std::fabs(turned), 45.0f) << steer;
    EXPECT_GT(moved.x * steer, 1.0f) << steer;  // drifted toward the side it steers to
    EXPECT_NEAR(radius, 10.5f, 3.0f) << steer;
    EXPECT_LT(TiltDegrees(w.Rotation(car.body)), 8.0f);
    EXPECT_EQ(car.Grounded(), 4);
  }
}

TEST(WheelCar, SlidesWhenTheBackWheelsBrake) {
  // A 10-degree bend at 20 m/s, once rolling, once with the back wheels braked: rolling
  // it drifts 3.4 degrees at most; braked, its tail steps out to 55 degrees within 1.5 s
  // (back tyres sliding sideways at 10 m/s against 0.4).
  float drift[2] = {0, 0};
  float rearSlip[2] = {0, 0};
  for (int handbrake = 0; handbrake < 2; ++handbrake) {
    PhysicsWorld w;
    MakeGround(w);
    Vehicle car = MakeCar(w, {0, 0.85f, 0});
    Simulate(w, 1.0f);
    DriveUpTo(w, car, 20.0f, 1080.0f, kAllFour);
    car.At(kFrontRight).steerAngle = 10.0f;
    car.At(kFrontLeft).steerAngle = 10.0f;
    if (handbrake) car.Brake(8000.0f, {kBackRight, kBackLeft});
    for (int i = 0; i < 75; ++i) {
      w.Step(kStep);
      drift[handbrake] = std::max(drift[handbrake], DriftDegrees(w, car));
      WheelGroundHit hit;
      if (car.At(kBackLeft).GetGroundHit(hit))
        rearSlip[handbrake] = std::max(rearSlip[handbrake], std::fabs(hit.sidewaysSlip));
    }
    EXPECT_LT(TiltDegrees(w.Rotation(car.body)), 10.0f);
  }
  std::printf("drift rolling %.1f deg, handbrake %.1f deg; rear sideways slip %.2f vs %.2f\n", drift[0], drift[1],
              rearSlip[0], rearSlip[1]);
  EXPECT_LT(drift[0], 6.0f);
  EXPECT_GT(drift[1], 15.0f);
  EXPECT_GT(rearSlip[1], 0.3f);
  EXPECT_GT(rearSlip[1], 3.0f * rearSlip[0]);
}

TEST(WheelCar, FullLockAtSpeedDoesNotRollItOver) {
  // 25 m/s, then full 25-degree lock held for 5 s under power: with its centre of mass
  // down at the road (0, −0.8, 0) the tyres cannot lever it over: no lean worth
  // measuring (under 0.1 degree), all four wheels down throughout.
  PhysicsWorld w;
  MakeGround(w);
  Vehicle car = MakeCar(w, {0, 0.85f, 0});
  Simulate(w, 1.0f);
  DriveUpTo(w, car, 25.0f, 1080.0f, kAllFour);
  car.Drive(1080.0f, kAllFour);
  car.At(kFrontRight).steerAngle = 25.0f;
  car.At(kFrontLeft).steerAngle = 25.0f;
  float worstTilt = 0.0f;
  int fewestGrounded = 4;
  for (int i = 0; i < 250; ++i) {
    w.Step(kStep);
    worstTilt = std::max(worstTilt, TiltDegrees(w.Rotation(car.body)));
    fewestGrounded = std::min(fewestGrounded, car.Grounded());
  }
  std::printf("full lock at 25 m/s: worst lean %.1f deg, fewest wheels down %d\n", worstTilt, fewestGrounded);
  EXPECT_LT(worstTilt, 2.0f);
  EXPECT_EQ(fewestGrounded, 4);
}

TEST(WheelBike, RollLockedBikeRestsRidesAndBrakesUpright) {
  // 300 N·m on the back wheel (1000 N at the road, within what its half of the weight
  // grips): 22.6 m/s after 110 s, 22.8 after 120 s; from 15 m/s on both brakes it stops
  // in 2.5 s over 17.3 m, its locked tyres down to the curve's 0.5; no lean at all.
  PhysicsWorld w;
  MakeGround(w);
  Vehicle bike = MakeBike(w, {0, 0.65f, -1500});
  Simulate(w, 3.0f);
  ASSERT_EQ(bike.Grounded(), 2);
  glm::vec3 parked = w.Position(bike.body);
  Simulate(w, 5.0f);
  EXPECT_LT(glm::length(w.Position(bike.body) - parked), 0.001f);
  EXPECT_NEAR(bike.At(kFront).Extension(), 0.1f, 0.005f);

  float worstTilt = 0.0f;
  bike.Drive(300.0f, {kBack});
  float before = 0.0f, top = 0.0f;
  for (int i = 0; i < 6000; ++i) {
    w.Step(kStep);
    if (i == 5499) before = bike.ForwardSpeed();
    worstTilt = std::max(worstTilt, TiltDegrees(w.Rotation(bike.body)));
  }
  top = bike.ForwardSpeed();
  std::printf("bike: %.1f m/s after 110 s, %.1f after 120 s\n", before, top);
  EXPECT_NEAR(top, 23.0f, 1.5f);
  EXPECT_LT(top - before, 0.01f * top);
  bike.Drive(0.0f, {kBack});
  DriveUpTo(w, bike, 0.0f, 0.0f, {kBack});
  // Slow to 15 m/s on the brakes, then stop from there.
  bike.Brake(8000.0f, {kFront, kBack});
  while (bike.ForwardSpeed() > 15.0f) w.Step(kStep);
  glm::vec3 from = w.Position(bike.body);
  int steps = 0;
  while (bike.Speed() > 0.05f && steps < 1000) {
    w.Step(kStep);
    ++steps;
    worstTilt = std::max(worstTilt, TiltDegrees(w.Rotation(bike.body)));
  }
  float distance = glm::length(w.Position(bike.body) - from);
  std::printf("bike stopped from 15 m/s in %.2f s over %.1f m; worst lean %.2f deg\n", steps * kStep, distance,
              worstTilt);
  EXPECT_GT(distance, 14.0f);
  EXPECT_LT(distance, 21.0f);
  EXPECT_LT(worstTilt, 1.0f);
  glm::quat r = w.Rotation(bike.body);
  EXPECT_NEAR((r * glm::vec3(1, 0, 0)).y, 0.0f, 1e-3f);  // no roll at all
}

TEST(WheelBike, SteeredBikeTurns) {
  PhysicsWorld w;
  MakeGround(w);
  Vehicle bike = MakeBike(w, {0, 0.65f, 0});
  Simulate(w, 1.0f);
  DriveUpTo(w, bike, 8.0f, 300.0f, {kBack});
  bike.At(kFront).steerAngle = 8.0f;
  Simulate(w, 1.0f);
  float yaw = YawDegrees(w.Rotation(bike.body));
  EXPECT_GT(yaw, 10.0f);
  EXPECT_GT(w.Position(bike.body).x, 0.5f);
  EXPECT_EQ(bike.Grounded(), 2);
}

TEST(WheelBodies, AWheelWithSettingsThatAreNotNumbersTakesNoPart) {
  PhysicsWorld w;
  MakeGround(w);
  Vehicle car = MakeCar(w, {0, 0.85f, 0});
  car.At(kFrontRight).settings.radius = std::nanf("");
  car.At(kBackLeft).motorTorque = std::numeric_limits<float>::infinity();
  Simulate(w, 2.0f);
  glm::vec3 p = w.Position(car.body);
  EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
  EXPECT_FALSE(car.At(kFrontRight).IsGrounded());
  EXPECT_FALSE(car.At(kBackLeft).IsGrounded());
  // The other two carry the car on their diagonal.
  EXPECT_NEAR(car.At(kFrontLeft).SprungMass(), 750.0f, 1.0f);
  EXPECT_NEAR(car.At(kBackRight).SprungMass(), 750.0f, 1.0f);
}

TEST(WheelBodies, WheelsOnASleepingOrKinematicBodyAndOnABodyBelow) {
  PhysicsWorld w;
  MakeGround(w);
  // A car parked on a dynamic crate: the crate carries its weight, pressed into the ground.
  BodyDesc crateDesc;
  crateDesc.position = {0, 0.5f, 0};
  crateDesc.mass = 500.0f;
  BodyId crate = w.CreateBody(crateDesc);
  ColliderDesc crateBox;
  crateBox.size = {6, 1, 8};
  crateBox.user = 7;
  w.AddCollider(crate, crateBox);
  Vehicle car = MakeCar(w, {0, 1.85f, 0});
  Simulate(w, 3.0f);
  WheelGroundHit hit;
  ASSERT_TRUE(car.At(kFrontLeft).GetGroundHit(hit));
  EXPECT_EQ(hit.user, 7u);
  EXPECT_NEAR(w.Position(car.body).y, 1.8f, 0.02f);
  EXPECT_NEAR(w.Position(crate).y, 0.5f, 0.02f);
  // Kinematic: the wheels report the ground and roll with the motion, pushing nothing.
  w.SetKinematic(car.body, true);
  glm::vec3 p = w.Position(car.body);
  for (int i = 0; i < 50; ++i) {
    p.z += 5.0f * kStep;
    w.MoveKinematic(car.body, p, glm::quat(1, 0, 0, 0));
    w.Step(kStep);
  }
  ASSERT_TRUE(car.At(kBackRight).GetGroundHit(hit));
  EXPECT_NEAR(car.At(kBackRight).AngularVelocity(), 5.0f / 0.4f, 0.1f);
  EXPECT_NEAR(w.Position(crate).z, 0.0f, 0.01f);
}

}  // namespace
}  // namespace cc
