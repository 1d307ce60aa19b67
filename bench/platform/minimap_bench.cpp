// The minimap's cost per frame as the city fills with markers (zones, pickups, traffic).
#include <benchmark/benchmark.h>

#include "engine/core/engine.h"
#include "engine/platform/minimap.h"

namespace {

void BM_MinimapView(benchmark::State& state) {
  cc::SetLogToStderr(false);
  cc::Engine engine;
  cc::GameObject* player = engine.CreateObject("Player");
  auto* overlay = engine.CreateObject("MiniMap")->AddComponent<cc::MinimapOverlay>();
  overlay->SetPlayer(player);
  for (int i = 0; i < state.range(0); ++i) {
    cc::GameObject* object = engine.CreateObject("Marker");
    // Markers go in rows of 50, 7 units apart, so a larger count adds rows along z: marker 49 sits
    // at x 343, marker 50 at (0, 0, 7), and 1024 markers fill 21 rows.
    object->transform().SetPosition({static_cast<float>(i % 50) * 7.0f, 0, static_cast<float>(i / 50) * 7.0f});
    object->AddComponent<cc::MinimapMarker>();
  }
  for (auto _ : state) benchmark::DoNotOptimize(overlay->View());
  // Counts one item per marker and view, so the rate can be compared between the three sizes.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MinimapView)->Arg(16)->Arg(256)->Arg(1024);

}  // namespace

BENCHMARK_MAIN();
