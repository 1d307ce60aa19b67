// Crowd and surface costs on a city-sized street grid: 500 x 500 m of ground with 10 x 10
// blocks of buildings (36 m blocks, 14 m streets). The crowd figure is milliseconds per
// update of 1,000 walkers that pick a new street point whenever they come to rest, the way
// the pedestrians do.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/nav/nav_crowd.h"
#include "engine/nav/nav_surface.h"

namespace cc {
namespace {

// Times navigation work on one generated city: a crowd step, a surface build, a load from the
// cache, a moving obstacle and a nearest-point query. BuildCity supplies the surface for all of
// them. The build benchmark gives it an empty cache path, while the others share one folder and
// prepare their surface before the clock starts. Random points come from generators with fixed
// seeds, so a rerun asks for the same sequence.
constexpr float kCity = 500.0f;
constexpr float kPitch = 50.0f, kBlock = 36.0f;
constexpr float kStep = 1.0f / 60.0f;

NavGeometry StreetGrid() {
  NavGeometry g;
  // Centred at -0.25 with a height of 0.5, so the top of the ground lies at y = 0, where the
  // buildings start.
  g.AddBox({0, -0.25f, 0}, {kCity, 0.5f, kCity}, kNavWalkableArea);
  for (int i = 0; i < 10; ++i) {
    for (int j = 0; j < 10; ++j) {
      // For i = 0 this is -250 + 50 * 0.5 = -225, so the block spans -243 to -207 and the next
      // starts at -193, which leaves the 14 m street.
      const float x = -kCity / 2 + kPitch * (static_cast<float>(i) + 0.5f);
      const float z = -kCity / 2 + kPitch * (static_cast<float>(j) + 0.5f);
      g.AddBox({x, 10, z}, {kBlock, 20, kBlock}, kNavNotWalkable);
    }
  }
  return g;
}

NavBuildSettings CitySettings() {
  NavBuildSettings s;
  s.cellSize = 0.3f;
  s.cellHeight = 0.2f;
  s.tileSize = 64;
  return s;
}

std::unique_ptr<NavSurface> BuildCity(const std::filesystem::path& cacheDir) {
  std::string error;
  auto surface = NavSurface::Build(StreetGrid(), CitySettings(), cacheDir, error);
  if (!surface) std::abort();
  return surface;
}

std::filesystem::path CacheDir() {
  return std::filesystem::temp_directory_path() / "citycall-nav-bench";
}

// Draws until the surface has a point within 8 m, and returns that point rather than the drawn
// one. The middle of a block is 18 m from its edge, so a draw there can miss and be repeated.
// There is no limit on tries: the surface must have ground to find. Draws stay 1 m inside the
// city's edge.
glm::vec3 RandomStreetPoint(const NavSurface& surface, std::mt19937& rng) {
  std::uniform_real_distribution<float> across(-kCity / 2 + 1, kCity / 2 - 1);
  NavMeshHit hit;
  while (!surface.SamplePosition({across(rng), 0, across(rng)}, hit, 8.0f, kNavAllAreas)) {
  }
  return hit.position;
}

void BM_CrowdUpdate(benchmark::State& state) {
  const int agents = static_cast<int>(state.range(0));
  auto surface = BuildCity(CacheDir());
  NavCrowd crowd(*surface, agents);
  std::mt19937 rng(7);
  std::vector<NavAgentId> ids;
  for (int i = 0; i < agents; ++i) {
    NavAgentParams p;
    p.speed = 1.5f;
    p.stoppingDistance = 0.5f;
    ids.push_back(crowd.AddAgent(RandomStreetPoint(*surface, rng), p));
  }
  int retargets = 0;
  const auto retarget = [&] {
    for (NavAgentId id : ids) {
      // A walker still waiting for its path may stand still though it has a goal; skipping it
      // keeps that goal from being replaced.
      if (crowd.PathPending(id)) continue;
      const glm::vec3 v = crowd.DesiredVelocity(id);
      // Rest means under 0.1 m/s across the ground; the vertical part is left out.
      if (std::sqrt(v.x * v.x + v.z * v.z) < 0.1f) {
        crowd.SetDestination(id, RandomStreetPoint(*surface, rng));
        ++retargets;
      }
    }
  };
  // Two seconds of walking first, so the figure is for a crowd on its way, not one planning.
  for (int i = 0; i < 120; ++i) {
    retarget();
    crowd.Update(kStep);
  }
  // Goals handed out during the warm-up must not count towards the figure per update.
  retargets = 0;
  for (auto _ : state) {
    crowd.Update(kStep);
    state.PauseTiming();
    retarget();
    state.ResumeTiming();
  }
  state.counters["retargets/update"] = benchmark::Counter(static_cast<double>(retargets) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_CrowdUpdate)->Arg(1000)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_SurfaceBuild(benchmark::State& state) {
  for (auto _ : state) {
    auto surface = BuildCity({});
    benchmark::DoNotOptimize(surface.get());
  }
}
BENCHMARK(BM_SurfaceBuild)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SurfaceFromCache(benchmark::State& state) {
  // Fills the cache if it is empty, so the timed loop measures loading; the check inside turns a
  // rebuild into an error.
  BuildCity(CacheDir());
  for (auto _ : state) {
    auto surface = BuildCity(CacheDir());
    if (!surface->BuildInfo().fromCache) state.SkipWithError("the cache was not used");
  }
}
BENCHMARK(BM_SurfaceFromCache)->Unit(benchmark::kMillisecond);

// One 4 x 2 m box (a parked van) moved along a street and cut in, every iteration.
void BM_ObstacleMove(benchmark::State& state) {
  auto surface = BuildCity(CacheDir());
  // z = -250 + 50 = -200 is the middle of the street between the block rows that end at -207 and
  // start at -193.
  const int id = surface->AddObstacle({{0, 1, -kCity / 2 + kPitch}, {2, 2, 4}, 0});
  surface->ApplyObstacleChanges();
  float x = -200;
  int tiles = 0;
  for (auto _ : state) {
    // x climbs to 200.5 before it returns to -200, so the long jump back is timed as a move too.
    x = x > 200 ? -200 : x + 0.5f;
    surface->MoveObstacle(id, {{x, 1, -kCity / 2 + kPitch}, {2, 2, 4}, 0});
    tiles += surface->ApplyObstacleChanges();
  }
  state.counters["tiles/move"] = benchmark::Counter(static_cast<double>(tiles) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_ObstacleMove)->Unit(benchmark::kMillisecond);

void BM_SamplePosition(benchmark::State& state) {
  auto surface = BuildCity(CacheDir());
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> across(-kCity / 2, kCity / 2);
  const float within = static_cast<float>(state.range(0));
  NavMeshHit hit;
  for (auto _ : state) {
    benchmark::DoNotOptimize(surface->SamplePosition({across(rng), 0, across(rng)}, hit, within, 1u));
  }
}
// With a reach of 3 m a point deep in a block can stop short of the street; 200 m reaches one from
// anywhere in the city.
BENCHMARK(BM_SamplePosition)->Arg(3)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace cc

BENCHMARK_MAIN();
