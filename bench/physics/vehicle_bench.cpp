// N cars driving circles on flat ground, one physics step per iteration: our wheels
// against Bullet's own ray-cast vehicle with the same chassis, masses, wheels, drive and
// steering. Read s_per_vehicle_step (time per car per step); mean_speed and wheels_down
// show that both sides are driving.

#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/physics/physics_world.h"
#include "tests/physics/vehicle_rigs.h"

namespace {

using namespace cc;

constexpr float kSpacing = 80.0f;  // m between cars on the grid: their circles never meet
constexpr float kSteer = 5.0f;     // degrees of lock on the front wheels
constexpr float kGroundHalf = 20000.0f;

glm::vec3 GridSpot(int i, int n) {
  int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(n))));
  return glm::vec3((i % columns) * kSpacing, 0.0f, (i / columns) * kSpacing);
}

void Report(benchmark::State& state, int n) {
  state.counters["s_per_vehicle_step"] =
      benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_WheelVehicleStep(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  PhysicsWorld world;
  test::MakeGround(world, kGroundHalf);
  std::vector<test::Vehicle> cars;
  for (int i = 0; i < n; ++i) cars.push_back(test::MakeCar(world, GridSpot(i, n) + glm::vec3(0, 0.85f, 0)));
  test::Simulate(world, 1.0f);
  for (test::Vehicle& car : cars) {
    car.Drive(1080.0f, {0, 1, 2, 3});
    car.At(test::kFrontRight).steerAngle = car.At(test::kFrontLeft).steerAngle = kSteer;
  }
  test::Simulate(world, 1.0f);
  for (auto _ : state) world.Step(test::kStep);
  Report(state, n);
  // What the cars were doing, to show both sides drive the same way.
  double speed = 0.0, grounded = 0.0;
  for (test::Vehicle& car : cars) {
    speed += car.Speed();
    grounded += car.Grounded();
  }
  state.counters["mean_speed"] = speed / n;
  state.counters["wheels_down"] = grounded / n;
}

// The same car for Bullet's btRaycastVehicle. Bullet puts the centre of mass at the
// body's origin, so the chassis box moves up by the 0.8 m our car lowers its centre.
struct BulletCars {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  // A plane: Bullet's general ray test misses a ground box this size now and then
  // (ours answers boxes exactly), and its plane test is exact too.
  btStaticPlaneShape groundShape{btVector3(0, 1, 0), 0.0f};
  btRigidBody ground{btRigidBody::btRigidBodyConstructionInfo(0.0f, nullptr, &groundShape)};
  btBoxShape chassisBox{btVector3(0.9f, 0.6f, 2.1f)};
  btCompoundShape chassisShape;
  btRaycastVehicle::btVehicleTuning tuning;

  // Like Bullet's default ray caster, but it does not see the car's own chassis (our
  // wheels skip their own body too).
  struct Raycaster : btVehicleRaycaster {
    btDynamicsWorld* world = nullptr;
    const btCollisionObject* own = nullptr;
    struct Callback : btCollisionWorld::ClosestRayResultCallback {
      using ClosestRayResultCallback::ClosestRayResultCallback;
      const btCollisionObject* own = nullptr;
      bool needsCollision(btBroadphaseProxy* proxy) const override {
        return proxy->m_clientObject != own && ClosestRayResultCallback::needsCollision(proxy);
      }
    };
    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
      Callback cb(from, to);
      cb.own = own;
      world->rayTest(from, to, cb);
      if (!cb.hasHit()) return nullptr;
      const btRigidBody* body = btRigidBody::upcast(cb.m_collisionObject);
      if (!body || !body->hasContactResponse()) return nullptr;
      result.m_hitPointInWorld = cb.m_hitPointWorld;
      result.m_hitNormalInWorld = cb.m_hitNormalWorld.normalized();
      result.m_distFraction = cb.m_closestHitFraction;
      return const_cast<btRigidBody*>(body);
    }
  };
  struct Car {
    std::unique_ptr<btDefaultMotionState> motion;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<Raycaster> raycaster;
    std::unique_ptr<btRaycastVehicle> vehicle;
  };
  std::vector<Car> cars;

  explicit BulletCars(int n) {
    world.setGravity(btVector3(0, -9.81f, 0));
    world.addRigidBody(&ground);
    chassisShape.addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, 1.0f, 0)), &chassisBox);
    WheelSettings s = test::CarWheelSettings();
    const float mass = 1500.0f;
    tuning.m_suspensionStiffness = s.suspensionSpring.spring / mass;  // Bullet's are per kg of chassis
    tuning.m_suspensionCompression = s.suspensionSpring.damper / mass;
    tuning.m_suspensionDamping = s.suspensionSpring.damper / mass;
    tuning.m_maxSuspensionTravelCm = s.suspensionDistance * 100.0f;
    tuning.m_frictionSlip = 2.0f;
    btVector3 inertia;
    chassisShape.calculateLocalInertia(mass, inertia);
    for (int i = 0; i < n; ++i) {
      Car car;
      glm::vec3 spot = GridSpot(i, n) + glm::vec3(0, 0.1f, 0);
      car.motion = std::make_unique<btDefaultMotionState>(
          btTransform(btQuaternion::getIdentity(), btVector3(spot.x, spot.y, spot.z)));
      car.body = std::make_unique<btRigidBody>(
          btRigidBody::btRigidBodyConstructionInfo(mass, car.motion.get(), &chassisShape, inertia));
      // Our drag of 0.15/s and spin drag of 0.05/s, in Bullet's per-second form.
      car.body->setDamping(1.0f - std::pow(1.0f - 0.15f * test::kStep, 1.0f / test::kStep),
                           1.0f - std::pow(1.0f - 0.05f * test::kStep, 1.0f / test::kStep));
      car.body->setActivationState(DISABLE_DEACTIVATION);
      world.addRigidBody(car.body.get());
      car.raycaster = std::make_unique<Raycaster>();
      car.raycaster->world = &world;
      car.raycaster->own = car.body.get();
      car.vehicle = std::make_unique<btRaycastVehicle>(tuning, car.body.get(), car.raycaster.get());
      car.vehicle->setCoordinateSystem(0, 1, 2);
      const btVector3 mounts[4] = {{0.8f, 0.5f, 1.35f}, {-0.8f, 0.5f, 1.35f}, {0.8f, 0.5f, -1.35f}, {-0.8f, 0.5f, -1.35f}};
      for (int k = 0; k < 4; ++k)
        car.vehicle->addWheel(mounts[k], btVector3(0, -1, 0), btVector3(-1, 0, 0), s.suspensionDistance, s.radius,
                              tuning, k < 2);
      world.addAction(car.vehicle.get());
      cars.push_back(std::move(car));
    }
  }
  ~BulletCars() {
    for (Car& car : cars) {
      world.removeAction(car.vehicle.get());
      world.removeRigidBody(car.body.get());
    }
    world.removeRigidBody(&ground);
  }
  void Step(int steps) {
    for (int i = 0; i < steps; ++i) world.stepSimulation(test::kStep, 0, test::kStep);
  }
};

void BM_BulletRaycastVehicleStep(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  BulletCars bullet(n);
  bullet.Step(50);
  for (auto& car : bullet.cars) {
    for (int k = 0; k < 4; ++k) car.vehicle->applyEngineForce(1080.0f / 0.4f, k);
    for (int k = 0; k < 2; ++k) car.vehicle->setSteeringValue(glm::radians(kSteer), k);  // the same lock, in radians
  }
  bullet.Step(50);
  for (auto _ : state) bullet.world.stepSimulation(test::kStep, 0, test::kStep);
  Report(state, n);
  double speed = 0.0, grounded = 0.0;
  for (auto& car : bullet.cars) {
    speed += car.body->getLinearVelocity().length();
    for (int k = 0; k < 4; ++k) grounded += car.vehicle->getWheelInfo(k).m_raycastInfo.m_isInContact ? 1 : 0;
  }
  state.counters["mean_speed"] = speed / n;
  state.counters["wheels_down"] = grounded / n;
}

BENCHMARK(BM_WheelVehicleStep)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BulletRaycastVehicleStep)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
