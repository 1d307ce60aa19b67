// The city in the window at 1280 x 720, as a player sees it: each iteration is one 1/60 s
// frame of GamePlay (its traffic and pedestrians about, the street view of the player's
// camera) and its drawing. The figures are the CPU side of a frame, the processor time of the
// thread that runs the game (time spent waiting for the GPU does not count): game_ms (the
// engine's frame: game code, physics, the render phase), list_ms (the frame's shapes listed
// and culled), draw_ms (the figures posed, the shapes sorted and batched, the GL calls, the
// widgets) and cpu_ms, their sum; wall_ms is the same frame by the clock on the wall. The
// GPU's work is waited for outside them. Under xvfb-run the GL is Mesa's software renderer:
// its GPU times mean nothing, and the vertex work it does on the calling thread, which a GPU
// would do, counts in draw_ms, which is so an upper bound. draws: the draw calls of the last
// frame; shapes: the shapes it listed one by one; batches: the groups of still shapes it
// listed instead.
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_file.h"
#include "engine/render/render_system.h"
#include "engine/runtime/desktop_window.h"

namespace cc {
namespace {

double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Processor time of the calling thread, in ms.
double ThreadMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec * 1e-6;
}

void BM_CityWindowFrame(benchmark::State& state) {
  SetLogToStderr(false);
  Assets::SetRoot(std::filesystem::path(CITYCALL_SOURCE_DIR) / "assets");
  DesktopWindow window;
  DesktopWindow::Settings settings;
  settings.vsync = false;
  settings.hidden = true;
  std::string error;
  if (!window.Open(settings, error)) {
    state.SkipWithError(("no window (run under xvfb-run): " + error).c_str());
    return;
  }
  EngineOptions options;
  options.dataDir = std::filesystem::temp_directory_path() / "citycall-bench-data";
  std::filesystem::create_directories(options.dataDir);
  options.assetsDir = Assets::Root();
  options.headless = false;
  // The opening story skipped, as a player would: the street behind it is what is measured.
  options.scriptFile = options.dataDir / "skip_story.jsonl";
  std::ofstream(options.scriptFile) << R"({"t": 0.2, "click": "Story/StoryOverlay/SkipButton"})" << "\n";
  Engine engine(options);
  const SceneEntry* scene = nullptr;
  if (engine.ReadBuildList("build.json", error)) scene = engine.FindScene("GamePlay");
  if (!scene || !engine.LoadSceneNow(*scene, error)) {
    state.SkipWithError(("GamePlay did not load: " + error).c_str());
    return;
  }
  window.Attach(engine);
  RenderSystem& render = engine.System<RenderSystem>();
  // The street filled, and the pictures and batches on the GPU.
  engine.RunSeconds(12);
  for (int i = 0; i < 10; ++i) {
    engine.Frame(1.0f / 60.0f);
    window.Draw();
    window.Swap();
  }
  double game = 0, list = 0, draw = 0, wall = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const double t0 = ThreadMs();
    engine.Frame(1.0f / 60.0f);
    const double t1 = ThreadMs();
    render.Frame();
    const double t2 = ThreadMs();
    window.Draw();
    const double t3 = ThreadMs();
    wall += Ms(std::chrono::steady_clock::now() - start);
    state.PauseTiming();
    glFinish();
    window.Swap();
    state.ResumeTiming();
    game += t1 - t0;
    list += t2 - t1;
    draw += t3 - t2;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["game_ms"] = game / n;
  state.counters["list_ms"] = list / n;
  state.counters["draw_ms"] = draw / n;
  state.counters["cpu_ms"] = (game + list + draw) / n;
  state.counters["wall_ms"] = wall / n;
  state.counters["draws"] = window.renderer().drawCallsLastFrame();
  state.counters["shapes"] = static_cast<double>(render.Frame().shapes.size());
  state.counters["batches"] = static_cast<double>(render.Frame().batches.size());
  window.Detach();
}
BENCHMARK(BM_CityWindowFrame)->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace
}  // namespace cc

BENCHMARK_MAIN();
