// The maps' picture of the real city: what the window pays once, on the first frame a map is
// on screen (headless runs never draw it). Each round draws it afresh from the loaded city.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/render/map_picture.h"
#include "engine/render/render_system.h"
#include "engine/render/texture.h"

namespace cc {
namespace {

// Times the first drawing of a map picture made from the loaded GamePlay scene. The picture that
// the render system holds serves as a template: each round adds a new component to the same
// object, copies the template's settings and asks it for its picture. Only that call is timed;
// adding, destroying and the frame afterwards run with the clock paused. A scene or picture that
// can't be had ends the benchmark with an error instead of a figure.
void BM_CityMapPicture(benchmark::State& state) {
  SetLogToStderr(false);
  Assets::SetRoot(std::filesystem::path(CITYCALL_SOURCE_DIR) / "assets");
  EngineOptions options;
  options.dataDir = std::filesystem::temp_directory_path() / "citycall-bench-data";
  std::filesystem::create_directories(options.dataDir);
  options.assetsDir = Assets::Root();
  Engine engine(options);
  std::string error;
  // A build list that can't be read and a scene that isn't in it both leave null here, and the
  // test below checks for null before it dereferences.
  const SceneEntry* scene = engine.ReadBuildList("build.json", error) ? engine.FindScene("GamePlay") : nullptr;
  if (!scene || !engine.LoadSceneNow(*scene, error)) {
    state.SkipWithError(("GamePlay did not load: " + error).c_str());
    return;
  }
  engine.RunFrames(2);
  const MapPicture* city = engine.System<RenderSystem>().mapPicture();
  if (!city) {
    state.SkipWithError("the city has no map picture");
    return;
  }
  GameObject& owner = const_cast<GameObject&>(city->gameObject());
  std::int64_t pixels = 0;
  for (auto _ : state) {
    state.PauseTiming();
    MapPicture* fresh = owner.AddComponent<MapPicture>();
    fresh->areaMin = city->areaMin;
    fresh->areaMax = city->areaMax;
    fresh->pixelsPerUnit = city->pixelsPerUnit;
    fresh->layers = city->layers;
    fresh->background = city->background;
    state.ResumeTiming();
    const auto& picture = fresh->Picture();
    benchmark::DoNotOptimize(picture->pixels.data());
    // Widened before multiplying, so a large picture can't overflow an int.
    pixels = static_cast<std::int64_t>(picture->width) * picture->height;
    state.PauseTiming();
    Destroy(fresh);
    engine.Frame(1.0f / 60.0f);
    state.ResumeTiming();
  }
  state.counters["pixels"] = static_cast<double>(pixels);
}
BENCHMARK(BM_CityMapPicture)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace cc

BENCHMARK_MAIN();
