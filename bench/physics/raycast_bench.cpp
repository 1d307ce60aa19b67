// Ray casts through a city of 2,000 static boxes on a ground box: street-level rays
// along and across the blocks, and rays dropped from the sky. Read s_per_ray.

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "engine/physics/physics_world.h"

namespace {

using namespace cc;

// Times three queries, nearest hit, all hits and a swept ball, against the same generated city.
// Each benchmark builds its own City before the clock starts, and the fixed seed gives them equal
// boxes and rays. One iteration casts the whole set of 256 rays, and Report turns its time into a
// figure per ray.
constexpr int kBlocks = 2000;
constexpr int kRaysPerIteration = 256;

// Entry i of origins and of directions together make one ray. Buildings and rays draw from one
// generator in turn, so a change to the buildings' draws changes the rays as well.
struct City {
  PhysicsWorld world;
  std::vector<glm::vec3> origins, directions;

  City() {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    BodyDesc groundDesc;
    groundDesc.type = BodyType::Static;
    groundDesc.position = {0, -0.5f, 0};
    ColliderDesc ground;
    ground.size = {3000, 1, 3000};
    world.AddCollider(world.CreateBody(groundDesc), ground);
    // A 45 × 45 grid of 40 m lots with 12 m streets; 2,000 of the lots get a building.
    const int side = 45;
    int placed = 0;
    // The grid has 45 * 45 = 2025 lots, so the last 25 of the final row stay empty.
    for (int i = 0; i < side * side && placed < kBlocks; ++i) {
      BodyDesc d;
      d.type = BodyType::Static;
      glm::vec3 size(12.0f + 20.0f * unit(random), 8.0f + 60.0f * unit(random), 12.0f + 20.0f * unit(random));
      // Columns run from -22 to 22, or -1144 to 1144 m. Half the height as y puts the base on the
      // ground's top at 0.
      d.position = {(i % side - side / 2) * 52.0f, 0.5f * size.y, (i / side - side / 2) * 52.0f};
      d.rotation = glm::angleAxis(glm::radians(10.0f * (unit(random) - 0.5f)), glm::vec3(0, 1, 0));
      ColliderDesc box;
      box.size = size;
      box.layer = placed % 4 == 0 ? 15 : 0;
      world.AddCollider(world.CreateBody(d), box);
      ++placed;
    }
    for (int i = 0; i < kRaysPerIteration; ++i) {
      float x = (unit(random) - 0.5f) * 2000.0f, z = (unit(random) - 0.5f) * 2000.0f;
      // A quarter of the rays, 64 of 256, drop from 200 m. With a reach of 50 they end at 150 m,
      // above the tallest possible building (68 m), so hit_share can't pass 0.75 there.
      if (i % 4 == 3) {
        origins.push_back({x, 200.0f, z});  // from the sky
        directions.push_back({0, -1, 0});
        continue;
      }
      origins.push_back({x, 1.5f, z});
      float a = unit(random) * 6.2831853f;
      // The slight fall takes a ray from 1.5 m to the ground after about 150 m, so at a reach of
      // 500 it ends there if no building stops it first.
      directions.push_back({std::sin(a), -0.01f, std::cos(a)});
    }
  }
};

void Report(benchmark::State& state) {
  // The rate is rays times iterations over time, then inverted: 256 rays in 512 µs read as 2 µs
  // each.
  state.counters["s_per_ray"] = benchmark::Counter(
      kRaysPerIteration, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_CityRaycast(benchmark::State& state) {
  City city;
  const float reach = static_cast<float>(state.range(0));
  int hits = 0;
  for (auto _ : state) {
    for (int i = 0; i < kRaysPerIteration; ++i) {
      auto hit = city.world.Raycast(city.origins[i], city.directions[i], reach);
      hits += hit.has_value();
      benchmark::DoNotOptimize(hit);
    }
  }
  Report(state);
  state.counters["hit_share"] = static_cast<double>(hits) / (state.iterations() * kRaysPerIteration);
}

void BM_CityRaycastAll(benchmark::State& state) {
  City city;
  const float reach = static_cast<float>(state.range(0));
  for (auto _ : state)
    for (int i = 0; i < kRaysPerIteration; ++i)
      benchmark::DoNotOptimize(city.world.RaycastAll(city.origins[i], city.directions[i], reach));
  Report(state);
}

// The ball's radius of 0.5 m brings it to the ground after about 100 m, sooner than a thin ray.
void BM_CitySphereCast(benchmark::State& state) {
  City city;
  const float reach = static_cast<float>(state.range(0));
  for (auto _ : state)
    for (int i = 0; i < kRaysPerIteration; ++i)
      benchmark::DoNotOptimize(city.world.SphereCast(city.origins[i], 0.5f, city.directions[i], reach));
  Report(state);
}

BENCHMARK(BM_CityRaycast)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CityRaycastAll)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CitySphereCast)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
