// The frame loop's own cost and the cost of one saved write.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "engine/core/engine.h"
#include "engine/core/prefs.h"

namespace cc {
namespace {

struct Spin : Component {
  float angle = 0;
  void Update() override { angle += 1.0f; }
};
struct Drift : Behaviour {
  float x = 0;
  void Update() override { x += 0.5f; }
};
struct Tick : Component {
  int n = 0;
  void Update() override { ++n; }
};

// 10,000 objects with three updating components each; the figure is per component update
// (the frame's fixed costs are included, so it is an upper bound).
void BM_FrameLoopPerComponentUpdate(benchmark::State& state) {
  SetLogToStderr(false);
  Engine engine;
  const int objects = static_cast<int>(state.range(0));
  for (int i = 0; i < objects; ++i) {
    GameObject* go = engine.CreateObject("o");
    go->AddComponent<Spin>();
    go->AddComponent<Drift>();
    go->AddComponent<Tick>();
  }
  engine.Frame(1.0f / 60);
  for (auto _ : state) engine.Frame(1.0f / 60);
  state.SetItemsProcessed(state.iterations() * objects * 3);
  state.counters["ns_per_component_update"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * objects * 3, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameLoopPerComponentUpdate)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// One integer write with its commit, in WAL mode on disk.
void BM_StoreWriteWithCommit(benchmark::State& state) {
  SetLogToStderr(false);
  auto dir = std::filesystem::temp_directory_path() / "citycall-bench-store";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  {
    PrefsStore store(dir / "prefs.db");
    int i = 0;
    for (auto _ : state) store.SetInt("CashReward", ++i);
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_StoreWriteWithCommit)->Unit(benchmark::kMicrosecond);

void BM_StoreFlush(benchmark::State& state) {
  SetLogToStderr(false);
  auto dir = std::filesystem::temp_directory_path() / "citycall-bench-flush";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  {
    PrefsStore store(dir / "prefs.db");
    int i = 0;
    for (auto _ : state) {
      store.SetInt("CashReward", ++i);
      store.Flush();
    }
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_StoreFlush)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace cc

BENCHMARK_MAIN();
