#pragma once
// Test rigs: flat ground, a four-wheeled car with the default car tuning and a
// two-wheeled bike with the default bike tuning, built straight on the physics world.

#include <array>
#include <cmath>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/physics/physics_world.h"

namespace cc::test {

inline constexpr float kStep = 0.02f;

inline BodyId MakeGround(PhysicsWorld& world, float halfSize = 2500.0f) {
  BodyDesc desc;
  desc.type = BodyType::Static;
  desc.position = glm::vec3(0.0f, -0.5f, 0.0f);
  BodyId ground = world.CreateBody(desc);
  ColliderDesc box;
  box.size = glm::vec3(2.0f * halfSize, 1.0f, 2.0f * halfSize);
  box.user = 1;
  world.AddCollider(ground, box);
  return ground;
}

inline float YawDegrees(glm::quat q) {
  glm::vec3 f = q * glm::vec3(0.0f, 0.0f, 1.0f);
  return glm::degrees(std::atan2(f.x, f.z));
}

// How far the body's up axis leans from the world's, in degrees.
inline float TiltDegrees(glm::quat q) {
  glm::vec3 up = q * glm::vec3(0.0f, 1.0f, 0.0f);
  return glm::degrees(std::acos(std::clamp(up.y, -1.0f, 1.0f)));
}

struct Vehicle {
  PhysicsWorld* world = nullptr;
  BodyId body;
  std::vector<WheelId> wheels;

  Wheel& At(std::size_t i) { return *world->GetWheel(wheels[i]); }
  float Speed() const { return glm::length(world->Velocity(body)); }
  float ForwardSpeed() const {
    return glm::dot(world->Velocity(body), world->Rotation(body) * glm::vec3(0.0f, 0.0f, 1.0f));
  }
  void Drive(float torque, std::initializer_list<std::size_t> which) {
    for (std::size_t i : which) At(i).motorTorque = torque;
  }
  void Brake(float torque, std::initializer_list<std::size_t> which) {
    for (std::size_t i : which) At(i).brakeTorque = torque;
  }
  int Grounded() {
    int n = 0;
    for (std::size_t i = 0; i < wheels.size(); ++i) n += At(i).IsGrounded() ? 1 : 0;
    return n;
  }
};

// The car: wheel and suspension values of the default car setting (radius 0.4,
// wheel mass 1000, travel 0.2, spring 25000, damper 1500, grip stiffness 2, forward
// curve asymptote 5000 at slip 20 from an extremum at slip 2, sideways asymptote 7500
// at slip 2, centre of mass (0, −0.8, 0)). The body itself is ours to choose: 1500 kg,
// a 1.8 × 1.2 × 4.2 m box, air drag 0.15 so that it tops out at a believable speed.
enum CarWheel : std::size_t { kFrontRight, kFrontLeft, kBackRight, kBackLeft };

inline WheelSettings CarWheelSettings() {
  WheelSettings s;
  s.radius = 0.4f;
  s.mass = 1000.0f;
  s.suspensionDistance = 0.2f;
  s.suspensionSpring.spring = 25000.0f;
  s.suspensionSpring.damper = 1500.0f;
  s.forwardFriction.asymptoteValue = 5000.0f;
  s.forwardFriction.extremumSlip = 2.0f;
  s.forwardFriction.asymptoteSlip = 20.0f;
  s.forwardFriction.stiffness = 2.0f;
  s.sidewaysFriction.asymptoteValue = 7500.0f;
  s.sidewaysFriction.asymptoteSlip = 2.0f;
  s.sidewaysFriction.stiffness = 2.0f;
  return s;
}

inline Vehicle MakeCar(PhysicsWorld& world, glm::vec3 position, float yawDegrees = 0.0f) {
  BodyDesc desc;
  desc.position = position;
  desc.rotation = glm::angleAxis(glm::radians(yawDegrees), glm::vec3(0.0f, 1.0f, 0.0f));
  desc.mass = 1500.0f;
  desc.drag = 0.15f;
  desc.angularDrag = 0.05f;
  desc.canSleep = false;
  desc.user = 100;
  Vehicle car{&world, world.CreateBody(desc), {}};
  ColliderDesc box;
  box.size = glm::vec3(1.8f, 1.2f, 4.2f);
  box.center = glm::vec3(0.0f, 0.2f, 0.0f);
  box.user = 101;
  world.AddCollider(car.body, box);
  world.SetCenterOfMass(car.body, glm::vec3(0.0f, -0.8f, 0.0f));
  const glm::vec3 mounts[4] = {{0.8f, -0.3f, 1.35f}, {-0.8f, -0.3f, 1.35f}, {0.8f, -0.3f, -1.35f}, {-0.8f, -0.3f, -1.35f}};
  for (const glm::vec3& m : mounts) car.wheels.push_back(world.AddWheel(car.body, m, CarWheelSettings()));
  return car;
}

// The bike: the default bike setting's wheels (radius 0.3, mass 1000, travel 0.2,
// spring 35000, damper 4000, stiffness 1, forward curve extremum slip 0.4 / asymptote
// 0.8 at 0.5, sideways extremum slip 0.2 / asymptote 0.5 at 0.75), centre of mass
// (0, −0.6, 0), roll locked (constraint 64). 250 kg body of our choosing; it rides
// along world Z so that the world roll lock is the bike's roll lock.
enum BikeWheel : std::size_t { kFront, kBack };

inline WheelSettings BikeWheelSettings() {
  WheelSettings s;
  s.radius = 0.3f;
  s.mass = 1000.0f;
  s.suspensionDistance = 0.2f;
  s.suspensionSpring.spring = 35000.0f;
  s.suspensionSpring.damper = 4000.0f;
  s.forwardFriction = {0.4f, 1.0f, 0.8f, 0.5f, 1.0f};
  s.sidewaysFriction = {0.2f, 1.0f, 0.5f, 0.75f, 1.0f};
  return s;
}

inline Vehicle MakeBike(PhysicsWorld& world, glm::vec3 position) {
  BodyDesc desc;
  desc.position = position;
  desc.mass = 250.0f;
  desc.drag = 0.15f;
  desc.angularDrag = 0.05f;
  desc.canSleep = false;
  desc.constraints = kFreezeRotationZ;
  desc.user = 200;
  Vehicle bike{&world, world.CreateBody(desc), {}};
  ColliderDesc box;
  box.size = glm::vec3(0.4f, 0.9f, 1.8f);
  box.center = glm::vec3(0.0f, 0.35f, 0.0f);
  box.user = 201;
  world.AddCollider(bike.body, box);
  world.SetCenterOfMass(bike.body, glm::vec3(0.0f, -0.6f, 0.0f));
  bike.wheels.push_back(world.AddWheel(bike.body, {0.0f, -0.2f, 0.7f}, BikeWheelSettings()));
  bike.wheels.push_back(world.AddWheel(bike.body, {0.0f, -0.2f, -0.7f}, BikeWheelSettings()));
  return bike;
}

inline void Simulate(PhysicsWorld& world, float seconds) {
  int steps = static_cast<int>(std::lround(seconds / kStep));
  for (int i = 0; i < steps; ++i) world.Step(kStep);
}

}  // namespace cc::test
