// How much the ads SDK costs the frame: firing an event to its handlers, and a load that
// goes through the network's worker and back (what a headless frame waits for).
#include <benchmark/benchmark.h>

#include <atomic>

#include "engine/platform/ads.h"
#include "engine/platform/analytics.h"

namespace {

void BM_AdEventFire(benchmark::State& state) {
  cc::AdEvent<> event;
  std::atomic<int> calls{0};
  for (int i = 0; i < state.range(0); ++i) event.Subscribe([&] { calls.fetch_add(1, std::memory_order_relaxed); });
  for (auto _ : state) event.Fire();
  benchmark::DoNotOptimize(calls.load());
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AdEventFire)->Arg(1)->Arg(8)->Arg(64);

void BM_LoadRoundTripThroughWorker(benchmark::State& state) {
  cc::AdNetworkSettings settings;
  settings.loadLatency = 0;
  cc::SimulatedAdNetwork network(settings);
  network.UseManualClock(0);
  cc::InterstitialAd ad("bench/interstitial", network);
  int loaded = 0;
  ad.OnAdLoaded.Subscribe([&] { ++loaded; });
  const cc::AdRequest request = cc::AdRequest::Builder().Build();
  for (auto _ : state) {
    ad.LoadAd(request);
    network.WaitIdle();
  }
  benchmark::DoNotOptimize(loaded);
}
BENCHMARK(BM_LoadRoundTripThroughWorker);

void BM_AnalyticsEventInMemory(benchmark::State& state) {
  cc::AnalyticsClient client;
  client.Initialize({});
  for (auto _ : state) client.ProgressionEvent(cc::ProgressionStatus::Start, "Mission 3Started");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AnalyticsEventInMemory);

}  // namespace

BENCHMARK_MAIN();
