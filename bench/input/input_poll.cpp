// What the input poll and a frame's worth of named reads cost with the shipped map: the
// game reads a few dozen names a frame (the input bridge alone reads about fifty).
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/engine.h"
#include "engine/input/cross_platform_input_manager.h"
#include "engine/input/input.h"
#include "engine/input/input_kit.h"
#include "engine/input/input_map.h"
#include "engine/input/input_script.h"
#include "engine/input/input_state.h"

namespace {

cc::InputMap ShippedMap() {
  std::string error;
  auto map = cc::InputMap::LoadFile("assets/input.json", error);
  return map.value_or(cc::InputMap{});
}

void BM_PollAndReadFrame(benchmark::State& state) {
  cc::InputState engine(ShippedMap());
  cc::InputKit kit;
  kit.SetEngineInput(&engine);
  kit.Configure(engine.Map());
  const char* axes[] = {"btn_Scissor", "Vertical", "Mouse X", "Mouse Y", "Joystick Move X",
                        "Joystick Move Y", "Joystick Look X", "Joystick Look Y", "Xbox Dpad X",
                        "Xbox Dpad Y", "Mouse Scroll Wheel", "HorizontalJoystick"};
  const char* buttons[] = {"Jump", "Fire", "Zoom", "Use", "Left", "Right", "Forward", "Back",
                           "Crouch", "Sprint", "Reload", "Pause", "Punch", "Kick", "FireBullet"};
  int frame = 0;
  for (auto _ : state) {
    if (frame++ % 30 == 0) engine.PressKey(cc::KeyCode::W);
    if (frame % 30 == 15) engine.ReleaseKey(cc::KeyCode::W);
    engine.BeginFrame(1.0f / 60.0f);
    kit.BeginFrame(1.0f / 60.0f);
    float sum = 0;
    for (const char* a : axes) sum += kit.GetAxis(a);
    for (const char* b : buttons) sum += kit.GetButton(b) + kit.GetButtonDown(b);
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_PollAndReadFrame);

// Game code reads through the static facades, which find the current engine's input system
// on every call.
void BM_FacadeReads(benchmark::State& state) {
  cc::Engine engine;
  engine.RunFrames(1);
  for (auto _ : state) {
    float sum = cc::Input::GetAxis("Vertical") + cc::CrossPlatformInputManager::GetAxis("HorizontalJoystick");
    sum += cc::Input::GetKey(cc::KeyCode::C) + cc::CrossPlatformInputManager::GetButtonDown("Jump");
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 4);
}
BENCHMARK(BM_FacadeReads);

void BM_ParseScript(benchmark::State& state) {
  std::string text;
  for (int i = 0; i < state.range(0); ++i) {
    text += "{\"t\": " + std::to_string(i * 0.1) + ", \"key\": \"W\", \"state\": \"tap\"}\n";
  }
  for (auto _ : state) {
    std::string error;
    auto script = cc::InputScript::Parse(text, "bench.jsonl", error);
    benchmark::DoNotOptimize(script);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ParseScript)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
