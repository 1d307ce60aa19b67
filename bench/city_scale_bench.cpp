// The city at scale, headless: traffic cars with the full drive model and walking characters
// on a large ground among static buildings (cost per vehicle or walker and physics step), one
// frame of the real GamePlay scene without traffic, and the GamePlay load with its on-disk
// caches warm and cold. Run from the project's root (or anywhere: the assets are found by the path
// the build gives).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>

#include "engine/anim/animator.h"
#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_file.h"
#include "engine/physics/physics.h"
#include "locomotion/third_person_character.h"
#include "traffic/ai_contoller.h"
#include "traffic/ai_vehicle.h"

namespace {

using namespace cc;

constexpr float kStep = 0.02f;  // one frame of this length runs exactly one physics step

void UseProjectAssets() {
  SetLogToStderr(false);
  Assets::SetRoot(std::filesystem::path(CITYCALL_SOURCE_DIR) / "assets");
}

// Ground 3 km across with 2,000 boxes for buildings on a 52 m grid; the streets between them
// run along x = 26 + 52 k and z = 26 + 52 k.
void BuildStreets(Engine& engine) {
  std::mt19937 random(3);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  GameObject* ground = engine.CreateObject("Ground");
  ground->tag = "street";
  ground->transform().SetPosition({0, -0.5f, 0});
  ground->AddComponent<BoxCollider>()->size = {3000, 1, 3000};
  for (int i = 0; i < 2000; ++i) {
    Vector3 size(12 + 20 * unit(random), 8 + 60 * unit(random), 12 + 20 * unit(random));
    GameObject* b = engine.CreateObject("Building");
    b->transform().SetPosition({(i % 45 - 22) * 52.0f, 0.5f * size.y, (i / 45 - 22) * 52.0f});
    b->AddComponent<BoxCollider>()->size = size;
  }
}

// Street lane `i` of `count`: lanes spread over the north-south streets, places along each
// lane 60 m apart.
Vector3 LanePlace(int i, int lanes, float height) {
  const int street = i % lanes - lanes / 2;
  const int place = i / lanes;
  return {26.0f + 52.0f * street, height, -600.0f + 60.0f * place};
}

// Each iteration is one physics step of N traffic cars driving up their streets at a steady
// part throttle, held through the traffic driver's outputs.
void BM_CarsScene(benchmark::State& state) {
  UseProjectAssets();
  const int cars = static_cast<int>(state.range(0));
  Engine engine;
  BuildStreets(engine);
  auto prefab = Assets::Load<Prefab>("prefabs/vehicles/car.json");
  if (!prefab) {
    state.SkipWithError("prefabs/vehicles/car.json did not load");
    return;
  }
  for (int i = 0; i < cars; ++i) {
    GameObject* car = Instantiate(*prefab, LanePlace(i, 40, 0.8f), mathf::Identity());
    auto* record = car ? car->GetComponent<AIVehicle>() : nullptr;
    if (!record) {
      state.SkipWithError("the car prefab made no car with a traffic record");
      return;
    }
    record->vehicleStatus = VehicleStatus::AI;
    record->SetEnabled(false);  // the drive model alone: the bench holds the throttle
    record->AIAccel = 0.3f;
  }
  engine.RunFrames(50, kStep);  // settle on the springs and get going
  for (auto _ : state) engine.Frame(kStep);
  state.counters["s_per_car_step"] =
      benchmark::Counter(cars, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["x_real_time"] = benchmark::Counter(kStep, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_CarsScene)->Arg(10)->Arg(100)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);

// A walker as the pedestrians are built: body, capsule, the character's animation controller
// and the locomotion component, asked each physics step to walk ahead at half speed, as the
// pedestrian controller does with half its agent's velocity.
class Stroller : public Behaviour {
 public:
  ThirdPersonCharacter* mover = nullptr;
  void FixedUpdate() override { mover->Move(transform().forward() * 0.5f, false, false); }
};

void BM_WalkersScene(benchmark::State& state) {
  UseProjectAssets();
  const int walkers = static_cast<int>(state.range(0));
  Engine engine;
  BuildStreets(engine);
  auto controller = Assets::Load<AnimatorController>("animators/character.json");
  for (int i = 0; i < walkers; ++i) {
    GameObject* w = engine.CreateObject("Walker");
    // Two pavements a street, walkers 3 m apart along them.
    w->transform().SetPosition({26.0f + 52.0f * (i % 40 - 20) + (i / 40 % 2 ? 8.0f : -8.0f), 0.02f,
                                -300.0f + 3.0f * (i / 80)});
    w->AddComponent<Rigidbody>();
    auto* capsule = w->AddComponent<CapsuleCollider>();
    capsule->radius = 0.3f;
    capsule->height = 1.8f;
    capsule->center = {0, 0.9f, 0};
    auto* anim = w->AddComponent<Animator>();
    anim->runtimeAnimatorController = controller;
    anim->applyRootMotion = true;
    anim->updateMode = AnimatorUpdateMode::AnimatePhysics;
    auto* mover = w->AddComponent<ThirdPersonCharacter>();
    mover->m_GroundCheckDistance = 0.3f;
    w->AddComponent<Stroller>()->mover = mover;
  }
  engine.RunFrames(50, kStep);
  for (auto _ : state) engine.Frame(kStep);
  state.counters["s_per_walker_step"] =
      benchmark::Counter(walkers, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WalkersScene)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

std::filesystem::path BenchDataDir() {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "citycall-bench-data";
  std::filesystem::create_directories(dir);
  return dir;
}

// The game's own assets and a data dir kept between runs, as a start of the game has them.
EngineOptions CityOptions() {
  UseProjectAssets();
  EngineOptions options;
  options.dataDir = BenchDataDir();
  options.assetsDir = Assets::Root();
  return options;
}

bool LoadGamePlay(Engine& engine, benchmark::State& state) {
  std::string error;
  const SceneEntry* scene = nullptr;
  if (engine.ReadBuildList("build.json", error)) scene = engine.FindScene("GamePlay");
  if (!scene || !engine.LoadSceneNow(*scene, error)) {
    state.SkipWithError(("GamePlay did not load: " + error).c_str());
    return false;
  }
  return true;
}

// One 1/60 s frame of the city with no traffic and nobody at the controls, after its opening.
void BM_CityFrameFixed(benchmark::State& state) {
  Engine engine(CityOptions());
  if (!LoadGamePlay(engine, state)) return;
  if (AIContoller::manager) {
    AIContoller::manager->maxVehicles = 0;
    AIContoller::manager->maxHumans = 0;
  }
  engine.RunSeconds(5);
  for (auto _ : state) engine.Frame(1.0f / 60.0f);
  state.counters["s_per_frame"] =
      benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CityFrameFixed)->Unit(benchmark::kMicrosecond);

// One 1/60 s frame of the city as a headless run plays it: the scene's own traffic and
// pedestrians around the player, after 20 s for them to fill the streets, then the same 30 s
// of play on every run. x_real_time is game time over run time.
void BM_CityFrameTraffic(benchmark::State& state) {
  Engine engine(CityOptions());
  if (!LoadGamePlay(engine, state)) return;
  engine.RunSeconds(20);
  for (auto _ : state) engine.Frame(1.0f / 60.0f);
  state.counters["x_real_time"] = benchmark::Counter(1.0 / 60.0, benchmark::Counter::kIsIterationInvariantRate);
  if (AIContoller::manager) {
    state.counters["vehicles"] = AIContoller::manager->currentVehicles;
    state.counters["humans"] = AIContoller::manager->currentHumans;
  }
}
BENCHMARK(BM_CityFrameTraffic)->Unit(benchmark::kMicrosecond)->Iterations(1800);

// Making an engine and loading GamePlay into it as a fresh start of the game does: nothing of
// the assets kept in memory, but the data dir's caches written by an earlier start.
void BM_GamePlayLoad(benchmark::State& state) {
  const EngineOptions options = CityOptions();
  {
    Engine warmUp(options);
    if (!LoadGamePlay(warmUp, state)) return;
  }
  for (auto _ : state) {
    Assets::ClearCache();
    auto engine = std::make_unique<Engine>(options);
    if (!LoadGamePlay(*engine, state)) return;
    state.PauseTiming();
    engine.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_GamePlayLoad)->Unit(benchmark::kMillisecond);

// The same load on a first start: an empty data dir, so the walkable surface of the whole
// city is built from its sources (and written to the cache) during the load.
void BM_GamePlayLoadCold(benchmark::State& state) {
  UseProjectAssets();
  EngineOptions options;
  options.assetsDir = Assets::Root();
  int run = 0;
  for (auto _ : state) {
    state.PauseTiming();
    options.dataDir = std::filesystem::temp_directory_path() / ("citycall-bench-cold-" + std::to_string(run++));
    std::filesystem::remove_all(options.dataDir);
    std::filesystem::create_directories(options.dataDir);
    Assets::ClearCache();
    state.ResumeTiming();
    auto engine = std::make_unique<Engine>(options);
    if (!LoadGamePlay(*engine, state)) return;
    state.PauseTiming();
    engine.reset();
    std::filesystem::remove_all(options.dataDir);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_GamePlayLoadCold)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
