/*
 * Starts the ad network and analytics over for each engine run, moves the ad clock on at each
 * input poll, and keeps the enabled fades, overlays and markers. Components add and remove
 * themselves, and the lists hold them as refs in the order they were enabled. Readers go through
 * Live, which skips refs that no longer resolve, and Overlay combines the results into one
 * snapshot.
 */
#include "engine/platform/platform_system.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/platform/analytics.h"
#include "engine/platform/platform_log.h"
#include "engine/platform/screen_fade.h"

namespace cc {

static AutoSystem<PlatformSystem> platformAutoSystem;

PlatformSystem::PlatformSystem(Engine& engine) : EngineSystem(engine) {
  SetPlatformLogSink([](const std::string& line) { Log(line); });

  // A new engine is a new run of the application: the ad SDK and analytics start empty.
  SimulatedAdNetwork& network = AdNetwork();
  network.Reset(network.Settings());
  network.UseManualClock(engine.time().unscaledTime);
  // Headless runs must repeat exactly; in the window events arrive whenever the worker
  // has them, as a device's would.
  network.SetPacedDelivery(engine.options().headless);

  Analytics::Client().Reset();
  Analytics::SetDefaultDataDir(engine.options().dataDir);
  // Looks the engine up on each call instead of capturing this one, so the clock can outlive this
  // engine; with none running it reads 0.
  Analytics::Client().SetClock([] {
    Engine* current = Engine::CurrentOrNull();
    return current ? current->time().unscaledTime : 0.0;
  });
}

PlatformSystem::~PlatformSystem() {
  // The handlers of this run belong to objects that are gone now.
  SimulatedAdNetwork& network = AdNetwork();
  network.Reset(network.Settings());
  network.SetPacedDelivery(false);
}

void PlatformSystem::PollInput() {
  SimulatedAdNetwork& network = AdNetwork();
  // The clock moves before the wait, since the wait is for events that the new time makes due.
  network.SetClockTime(engine_.time().unscaledTime);
  if (engine_.options().headless) network.WaitIdle();
}

// Keeps the list's order. The result holds raw pointers, so use it at once and do not store it.
template <class T>
std::vector<T*> PlatformSystem::Live(const std::vector<Ref<T>>& list) {
  std::vector<T*> live;
  for (const Ref<T>& r : list) {
    if (T* p = r.Get()) live.push_back(p);
  }
  return live;
}

namespace {

template <class T>
void AddOnce(std::vector<Ref<T>>& list, T& item) {
  // A component added twice keeps its first place, which matters because the order decides the
  // current fade and minimap.
  for (const Ref<T>& r : list) {
    if (r.Get() == &item) return;
  }
  list.emplace_back(&item);
}

template <class T>
void RemoveItem(std::vector<Ref<T>>& list, T& item) {
  // Also drops refs that resolve to null, so dead entries do not pile up.
  std::erase_if(list, [&](const Ref<T>& r) { return r.Get() == &item || r.Get() == nullptr; });
}

}  // namespace

void PlatformSystem::Add(ScreenFade& fade) { AddOnce(fades_, fade); }
void PlatformSystem::Remove(ScreenFade& fade) { RemoveItem(fades_, fade); }
void PlatformSystem::Add(MinimapOverlay& overlay) { AddOnce(minimaps_, overlay); }
void PlatformSystem::Remove(MinimapOverlay& overlay) { RemoveItem(minimaps_, overlay); }
void PlatformSystem::Add(MinimapMarker& marker) { AddOnce(markers_, marker); }
void PlatformSystem::Remove(MinimapMarker& marker) { RemoveItem(markers_, marker); }

ScreenFade* PlatformSystem::CurrentFade() const {
  const auto live = Live(fades_);
  // Fades take the newest and minimaps the oldest: after enabling A and then B, B is the current
  // fade, but of two overlays A would be the current minimap.
  return live.empty() ? nullptr : live.back();
}

MinimapOverlay* PlatformSystem::CurrentMinimap() const {
  const auto live = Live(minimaps_);
  return live.empty() ? nullptr : live.front();
}

std::vector<MinimapMarker*> PlatformSystem::Markers() const { return Live(markers_); }

PlatformOverlay PlatformSystem::Overlay() const {
  PlatformOverlay overlay;
  for (ScreenFade* fade : Live(fades_)) {
    // The strict comparison lets the earlier fade win a tie: with covers 0.4, 0.7 and 0.7, the
    // second one's colour is used. If every cover is 0, the default colour stays.
    if (fade->Cover() > overlay.fadeCover) {
      overlay.fadeCover = fade->Cover();
      overlay.fadeColor = fade->color;
    }
  }
  // Stays empty without a live overlay; an overlay without a player still yields a view, with
  // hasPlayer false.
  if (MinimapOverlay* minimap = CurrentMinimap()) overlay.minimap = minimap->View();
  for (MinimapMarker* marker : Markers())
    overlay.marks.push_back({marker->transform().position(), marker->icon, marker->color, marker->size});
  overlay.ads = AdNetwork().Screen();
  return overlay;
}

}  // namespace cc
