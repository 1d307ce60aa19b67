#pragma once
// The platform services' place in the frame loop. At engine start it starts the services
// over for the new run (ad network, analytics), sends their log lines to the engine log,
// gives analytics the engine's data folder and clock, and runs the ad network on the
// engine's real-time clock. At the start of every frame it moves that clock on; headless,
// it then waits for the events falling due, so they land at the same point of every run.
//
// It also keeps the live screen fades, minimap overlays and minimap markers, and hands the
// renderer one snapshot of what to draw over the scene.
#include <optional>
#include <vector>

#include "engine/core/engine.h"
#include "engine/platform/ad_network.h"
#include "engine/platform/minimap.h"

namespace cc {

class ScreenFade;

// A minimap marker where it stands in the world, for the maps that are not round the player.
struct MapMark {
  Vector3 position{0};
  std::string icon;
  Color color;
  float size = 1;
};

struct PlatformOverlay {
  float fadeCover = 0;  // 0 clear .. 1 covered, the most covering live fade
  Color fadeColor{0, 0, 0, 1};
  std::optional<MinimapView> minimap;  // the first live overlay
  std::vector<MapMark> marks;          // every live minimap marker, in the order they came on
  AdScreen ads;
};

class PlatformSystem : public EngineSystem {
 public:
  explicit PlatformSystem(Engine& engine);
  ~PlatformSystem() override;

  // First of all systems: ad events of the past frame reach the game before its input.
  int Order() const override { return -100; }
  void PollInput() override;

  SimulatedAdNetwork& AdNetwork() const { return SimulatedAdNetwork::Default(); }
  PlatformOverlay Overlay() const;

  // Kept by the components themselves from OnEnable to OnDisable.
  void Add(ScreenFade& fade);
  void Remove(ScreenFade& fade);
  ScreenFade* CurrentFade() const;  // the last one enabled
  void Add(MinimapOverlay& overlay);
  void Remove(MinimapOverlay& overlay);
  MinimapOverlay* CurrentMinimap() const;
  void Add(MinimapMarker& marker);
  void Remove(MinimapMarker& marker);
  std::vector<MinimapMarker*> Markers() const;

 private:
  template <class T>
  static std::vector<T*> Live(const std::vector<Ref<T>>& list);

  std::vector<Ref<ScreenFade>> fades_;
  std::vector<Ref<MinimapOverlay>> minimaps_;
  std::vector<Ref<MinimapMarker>> markers_;
};

}  // namespace cc
