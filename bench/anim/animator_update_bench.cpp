// How long the animation update of a crowd takes: pedestrians and enemies each run a runtime
// of the example controller, fed a damped forward value every frame as the locomotion does.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/anim/animator_runtime.h"

namespace {

std::shared_ptr<const cc::AnimatorController> Walker() {
  static auto load = cc::AnimatorController::LoadFile("assets/animators/walker.json");
  return load.controller;
}

void BM_CrowdUpdate(benchmark::State& state) {
  auto controller = Walker();
  if (!controller) {
    state.SkipWithError("assets/animators/walker.json did not load (run from the project folder)");
    return;
  }
  std::vector<cc::AnimatorRuntime> crowd;
  for (int i = 0; i < state.range(0); ++i) {
    crowd.emplace_back(controller);
    crowd.back().Play("Grounded", 0, 0.01f * i);
  }
  const float dt = 1.0f / 60.0f;
  int frame = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < crowd.size(); ++i) {
      cc::AnimatorRuntime& a = crowd[i];
      a.SetFloat("Forward", ((frame + i) % 120) < 60 ? 1.0f : 0.3f, 0.1f, dt);
      a.SetFloat("Turn", 0.1f, 0.1f, dt);
      if ((frame + i) % 200 == 0) a.SetTrigger("Punch");
      a.Update(dt);
      benchmark::DoNotOptimize(a.DeltaPosition());
    }
    ++frame;
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CrowdUpdate)->Arg(1)->Arg(100)->Arg(1000);

void BM_LoadController(benchmark::State& state) {
  for (auto _ : state) {
    auto load = cc::AnimatorController::LoadFile("assets/animators/walker.json");
    benchmark::DoNotOptimize(load.controller);
  }
}
BENCHMARK(BM_LoadController);

}  // namespace

BENCHMARK_MAIN();
