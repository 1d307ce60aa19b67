// Whole frames of a headless engine with a city's worth of physics components: 2,000
// static buildings, crates resting on the ground and cars driving on wheel colliders.
// What the physics system adds to a frame (sync both ways, step, contact callbacks).

#include <benchmark/benchmark.h>

#include <random>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/physics/physics.h"
#include "tests/physics/vehicle_rigs.h"

namespace {

using namespace cc;

// Fills an engine with ground, buildings, crates and cars, runs it for a while, then times single
// frames. Place creates each object and sets its position after parenting, which is why BuildCity
// turns a wheel's mount into a world point first. The argument pairs are crates and cars, so
// comparing the three results shows what each group adds to a frame.
GameObject* Place(Engine& engine, const char* name, Vector3 at, Transform* parent = nullptr) {
  GameObject* o = engine.CreateObject(name, parent);
  o->transform().SetPosition(at);
  return o;
}

void BuildCity(Engine& engine, int crates, int cars) {
  std::mt19937 random(3);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  GameObject* ground = Place(engine, "Ground", {0, -0.5f, 0});
  ground->AddComponent<BoxCollider>()->size = {3000, 1, 3000};
  for (int i = 0; i < 2000; ++i) {
    Vector3 size(12 + 20 * unit(random), 8 + 60 * unit(random), 12 + 20 * unit(random));
    // The lots lie 52 m apart, centred on the origin: i = 0 stands at -1144, -1144. Half the
    // height as y rests the building on the ground's top at 0.
    GameObject* b = Place(engine, "Building", {(i % 45 - 22) * 52.0f, 0.5f * size.y, (i / 45 - 22) * 52.0f});
    // Ground and buildings get a collider but no Rigidbody, unlike the crates and cars, and so
    // stay put.
    b->AddComponent<BoxCollider>()->size = size;
  }
  for (int i = 0; i < crates; ++i) {
    GameObject* c = Place(engine, "Crate", {(i % 10) * 3.0f + 20.0f, 0.5f, (i / 10) * 3.0f + 20.0f});
    c->AddComponent<Rigidbody>()->mass = 20;
    c->AddComponent<BoxCollider>();
  }
  const WheelSettings tuning = test::CarWheelSettings();
  const Vector3 places[4] = {{0.8f, -0.3f, 1.35f}, {-0.8f, -0.3f, 1.35f}, {0.8f, -0.3f, -1.35f}, {-0.8f, -0.3f, -1.35f}};
  for (int i = 0; i < cars; ++i) {
    GameObject* car = Place(engine, "Car", {26.0f + 8.0f * i, 0.85f, -400.0f});
    auto* body = car->AddComponent<Rigidbody>();
    body->mass = 1500;
    body->drag = 0.15f;
    body->SetCenterOfMass({0, -0.8f, 0});
    car->AddComponent<BoxCollider>()->size = {1.8f, 1.2f, 4.2f};
    for (const Vector3& at : places) {
      // For the first car, at (26, 0.85, -400), the first mount lands at (26.8, 0.55, -398.65).
      GameObject* w = Place(engine, "Wheel", car->transform().TransformPoint(at), &car->transform());
      auto* wheel = w->AddComponent<WheelCollider>();
      wheel->radius = tuning.radius;
      wheel->mass = tuning.mass;
      wheel->suspensionDistance = tuning.suspensionDistance;
      wheel->suspensionSpring = tuning.suspensionSpring;
      wheel->forwardFriction = tuning.forwardFriction;
      wheel->sidewaysFriction = tuning.sidewaysFriction;
      // Set once and held: four wheels give 1200 per car, with no steering or brake set, so the
      // cars are still being driven while frames are timed.
      wheel->motorTorque = 300;
    }
  }
}

// One 1/50 s frame: exactly one physics step each.
void BM_CityFrame(benchmark::State& state) {
  SetLogToStderr(false);
  Engine engine;
  BuildCity(engine, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  // One simulated second (50 * 0.02) before timing, so crates have come down and cars are under
  // way.
  engine.RunFrames(50, 0.02f);
  for (auto _ : state) engine.Frame(0.02f);
  // One frame per iteration, so the inverted rate is seconds per frame.
  state.counters["s_per_frame"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_CityFrame)->Args({0, 0})->Args({100, 0})->Args({100, 8})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
