// Traffic at scale, headless, one 50 Hz physics step per iteration. BM_TrafficStep/N/M: N
// traffic cars (the car template: full drive model, its traffic driver with the six probes)
// following closed ring roads around the blocks of a grid among buildings, and M wandering
// pedestrians (the pedestrian template: agent, locomotion, ragdoll) on the walkable ground
// between them. BM_BulletRaycastVehicleWithProbes/N is the peer: Bullet's own ray-cast
// vehicle with the same chassis and wheels plus six ray tests per car and step, on the same
// ground and buildings. Read ms per step from the time and s_per_car_step for the peer
// comparison.
//
// Figures (RelWithDebInfo, one core, on a shared 15-core machine with 15 to 55 other jobs
// running, so ±25% from run to run; medians of three):
//   N/M        8/8    100/100  500/1000  500/0   0/1000   peer 8 / 100 / 500
//   ms/step    0.22   5.4      44        15      20       0.07 / 0.99 / 6.5
// 500 cars cost about 31 µs a car-step against the peer's 13 µs (2.4×), and 500 cars with
// 1,000 pedestrians about 44 ms a step against the aim of 12. The probes are some 15% of
// the step: each ray walks about 70 boxes of the broadphase's trees for one or two
// colliders, now 1.47 µs a ray (1.65 µs before the rays kept their walk's stack, stopped at
// their closest hit and the resting tree was kept balanced, and before the back probe looked
// past its own car instead of listing every hit). Most of the rest is the physics step
// itself: Bullet recomputes the bounds of every object, static ones included, each step
// (about 14%), then the scene's bodies are synced (17%) and the pedestrians' crowd is
// updated (10%).

#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_file.h"
#include "engine/nav/nav_mesh_source.h"
#include "engine/nav/navigation_system.h"
#include "engine/physics/physics.h"
#include "traffic/ai_contoller.h"
#include "traffic/ai_vehicle.h"
#include "traffic/node.h"

namespace {

using namespace cc;

constexpr float kStep = 0.02f;     // one frame of this length runs exactly one physics step
constexpr int kBlocks = 8;         // blocks a side
constexpr float kPitch = 120;      // m from one street to the next
constexpr float kRing = 40;        // a block's ring road runs this far from its centre
constexpr float kNodeGap = 20;     // m between nodes

void UseProjectAssets() {
  SetLogToStderr(false);
  Assets::SetRoot(std::filesystem::path(CITYCALL_SOURCE_DIR) / "assets");
}

Vector3 BlockCentre(int b) {
  return {(b % kBlocks - kBlocks / 2 + 0.5f) * kPitch, 0, (b / kBlocks - kBlocks / 2 + 0.5f) * kPitch};
}

// Ground, a building in every block, a closed ring road round it (the last node leads back
// to the first), and the walkable surface of the pavements.
std::vector<Node*> BuildGrid(Engine& engine) {
  const float extent = kBlocks * kPitch;
  GameObject* ground = engine.CreateObject("Ground");
  ground->SetActive(false);
  ground->tag = "street";
  ground->transform().SetPosition({0, -0.5f, 0});
  ground->AddComponent<BoxCollider>()->size = {extent, 1, extent};
  ground->AddComponent<NavMeshSource>()->size = {extent, 1, extent};
  ground->SetActive(true);
  std::vector<Node*> nodes;
  for (int b = 0; b < kBlocks * kBlocks; ++b) {
    const Vector3 c = BlockCentre(b);
    GameObject* building = engine.CreateObject("Building");
    building->SetActive(false);
    building->layer = 15;
    building->transform().SetPosition(c + Vector3(0, 15, 0));
    building->AddComponent<BoxCollider>()->size = {50, 30, 50};
    auto* wall = building->AddComponent<NavMeshSource>();
    wall->size = {50, 30, 50};
    wall->walkable = false;
    building->SetActive(true);

    GameObject* road = engine.CreateObject("Ring" + std::to_string(b));
    road->SetActive(false);
    const Vector3 corners[4] = {c + Vector3(-kRing, 1, -kRing), c + Vector3(-kRing, 1, kRing), c + Vector3(kRing, 1, kRing),
                                c + Vector3(kRing, 1, -kRing)};
    for (int side = 0; side < 4; ++side) {
      const Vector3 from = corners[side], to = corners[(side + 1) % 4];
      const int steps = static_cast<int>(mathf::Distance(from, to) / kNodeGap);
      for (int k = 0; k < steps; ++k) {
        GameObject* node = engine.CreateObject("n", &road->transform());
        node->layer = 20;
        node->transform().SetPosition(from + (to - from) * (static_cast<float>(k) / steps));
        auto* trigger = node->AddComponent<SphereCollider>();
        trigger->isTrigger = true;
        trigger->radius = 1;
      }
    }
    auto* path = road->AddComponent<VehiclePath>();
    path->Refresh();
    const auto& ring = road->transform().children();
    ring.front()->gameObject().GetComponent<Node>()->previousNode = ring.back();
    ring.back()->gameObject().GetComponent<Node>()->nextNode = ring.front();
    road->SetActive(true);
    for (Transform* t : ring) nodes.push_back(t->gameObject().GetComponent<Node>());
  }
  return nodes;
}

void BM_TrafficStep(benchmark::State& state) {
  UseProjectAssets();
  const int cars = static_cast<int>(state.range(0));
  const int walkers = static_cast<int>(state.range(1));
  Engine engine;
  engine.CreateObject("Traffic")->AddComponent<AIContoller>()->showStatus = false;  // no reference point: nothing is cleaned up
  std::vector<Node*> nodes = BuildGrid(engine);
  auto car = Assets::Load<Prefab>("prefabs/traffic/traffic_car.json");
  auto walker = Assets::Load<Prefab>("prefabs/traffic/pedestrian_shopper.json");
  if (!car || !walker) {
    state.SkipWithError("the traffic templates did not load");
    return;
  }
  for (int i = 0; i < cars; ++i) {
    // Spread over the rings, one car to a node at most.
    Node* at = nodes[static_cast<std::size_t>(i) * nodes.size() / static_cast<std::size_t>(cars)];
    Node* next = at->nextNode->gameObject().GetComponent<Node>();
    Vector3 ahead = next->transform().position() - at->transform().position();
    ahead.y = 0;
    GameObject* c = Instantiate(*car, at->transform().position() + Vector3(0, -0.2f, 0) +
                                          mathf::Cross(Vector3(0, 1, 0), mathf::Normalized(ahead)) * 4.0f,
                                mathf::LookRotation(ahead));
    auto* driver = c->GetComponent<AIVehicle>();
    driver->currentNode = &at->transform();
    driver->nextNode = &next->transform();
    driver->wayMove = WayMove::Right;
    driver->myStatue = "PreviousPoint";
  }
  for (int i = 0; i < walkers; ++i) {
    // On the pavements between the ring roads and the buildings.
    const Vector3 c = BlockCentre(i % (kBlocks * kBlocks));
    const float along = -30 + 60.0f * static_cast<float>(i / (kBlocks * kBlocks) % 16) / 16;
    Instantiate(*walker, c + Vector3(along, 0.05f, (i / (kBlocks * kBlocks * 16)) % 2 ? 31 : -31), mathf::Identity());
  }
  engine.RunFrames(100, kStep);  // get going
  for (auto _ : state) engine.Frame(kStep);
  state.counters["s_per_car_step"] =
      benchmark::Counter(cars, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  double speed = 0;
  int driving = 0;
  for (auto& object : engine.objects())
    if (auto* d = object->GetComponent<AIVehicle>()) speed += d->vehicleSpeed, ++driving;
  state.counters["mean_speed"] = driving ? speed / driving : 0;
}
BENCHMARK(BM_TrafficStep)
    ->Args({8, 8})
    ->Args({100, 100})
    ->Args({500, 1000})
    ->Args({500, 0})
    ->Args({0, 1000})
    ->Unit(benchmark::kMillisecond);

// The peer: Bullet's ray-cast vehicle with the car's chassis, mass and wheels, and six ray
// tests a step from the front bumper as the traffic driver casts them, in a world with the
// same ground and buildings.
struct BulletTraffic {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  btStaticPlaneShape groundShape{btVector3(0, 1, 0), 0.0f};
  btRigidBody ground{btRigidBody::btRigidBodyConstructionInfo(0.0f, nullptr, &groundShape)};
  btBoxShape buildingShape{btVector3(25, 15, 25)};
  std::vector<std::unique_ptr<btRigidBody>> buildings;
  btBoxShape chassisBox{btVector3(0.9f, 0.6f, 2.1f)};
  btCompoundShape chassisShape;
  btRaycastVehicle::btVehicleTuning tuning;
  struct Car {
    std::unique_ptr<btDefaultMotionState> motion;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btDefaultVehicleRaycaster> raycaster;
    std::unique_ptr<btRaycastVehicle> vehicle;
  };
  std::vector<Car> cars;

  explicit BulletTraffic(int n) {
    world.setGravity(btVector3(0, -9.81f, 0));
    world.addRigidBody(&ground);
    for (int b = 0; b < kBlocks * kBlocks; ++b) {
      const Vector3 c = BlockCentre(b);
      auto body = std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(0.0f, nullptr, &buildingShape));
      body->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(c.x, 15, c.z)));
      world.addRigidBody(body.get());
      buildings.push_back(std::move(body));
    }
    chassisShape.addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, 1.0f, 0)), &chassisBox);
    const float mass = 1500.0f;
    tuning.m_suspensionStiffness = 20;
    tuning.m_suspensionCompression = 2.3f;
    tuning.m_suspensionDamping = 2.4f;
    tuning.m_maxSuspensionTravelCm = 20;
    tuning.m_frictionSlip = 2.0f;
    btVector3 inertia;
    chassisShape.calculateLocalInertia(mass, inertia);
    for (int i = 0; i < n; ++i) {
      const Vector3 c = BlockCentre(i % (kBlocks * kBlocks));
      const float x = c.x - kRing - 4, z = c.z - kRing + 6.0f * static_cast<float>(i / (kBlocks * kBlocks));
      Car car;
      car.motion = std::make_unique<btDefaultMotionState>(btTransform(btQuaternion::getIdentity(), btVector3(x, 0.1f, z)));
      car.body = std::make_unique<btRigidBody>(
          btRigidBody::btRigidBodyConstructionInfo(mass, car.motion.get(), &chassisShape, inertia));
      car.body->setActivationState(DISABLE_DEACTIVATION);
      world.addRigidBody(car.body.get());
      car.raycaster = std::make_unique<btDefaultVehicleRaycaster>(&world);
      car.vehicle = std::make_unique<btRaycastVehicle>(tuning, car.body.get(), car.raycaster.get());
      car.vehicle->setCoordinateSystem(0, 1, 2);
      const btVector3 mounts[4] = {{0.8f, 0.5f, 1.35f}, {-0.8f, 0.5f, 1.35f}, {0.8f, 0.5f, -1.35f}, {-0.8f, 0.5f, -1.35f}};
      for (int k = 0; k < 4; ++k)
        car.vehicle->addWheel(mounts[k], btVector3(0, -1, 0), btVector3(-1, 0, 0), 0.2f, 0.4f, tuning, k < 2);
      world.addAction(car.vehicle.get());
      cars.push_back(std::move(car));
    }
  }
  ~BulletTraffic() {
    for (Car& car : cars) {
      world.removeAction(car.vehicle.get());
      world.removeRigidBody(car.body.get());
    }
    for (auto& b : buildings) world.removeRigidBody(b.get());
    world.removeRigidBody(&ground);
  }
  // The six probes of every car: origin x along the bumper, direction (a, 0, b), reach |b|.
  int Probe() {
    static constexpr float probes[6][3] = {{-1, -1, 7}, {0, 0, 10}, {1, 1, 7}, {-1, -3, 6}, {0, 0, -1}, {1, 3, 6}};
    int hits = 0;
    for (Car& car : cars) {
      const btTransform& t = car.body->getWorldTransform();
      for (const auto& p : probes) {
        const btVector3 from = t * btVector3(p[0], 1.2f, 2.35f);
        const btVector3 to = from + t.getBasis() * btVector3(p[1], 0, p[2]).normalized() * std::fabs(p[2]);
        btCollisionWorld::ClosestRayResultCallback cb(from, to);
        world.rayTest(from, to, cb);
        hits += cb.hasHit();
      }
    }
    return hits;
  }
};

void BM_BulletRaycastVehicleWithProbes(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  BulletTraffic bullet(n);
  for (int i = 0; i < 50; ++i) bullet.world.stepSimulation(kStep, 0, kStep);
  for (auto& car : bullet.cars)
    for (int k = 0; k < 4; ++k) car.vehicle->applyEngineForce(600.0f, k);
  for (int i = 0; i < 50; ++i) bullet.world.stepSimulation(kStep, 0, kStep);
  int hits = 0;
  for (auto _ : state) {
    hits += bullet.Probe();
    bullet.world.stepSimulation(kStep, 0, kStep);
  }
  benchmark::DoNotOptimize(hits);
  state.counters["s_per_car_step"] =
      benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BulletRaycastVehicleWithProbes)->Arg(8)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
