// The big map's player mark sits where the map camera sees the active player.
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/render/camera.h"
#include "engine/ui/rect_layout.h"
#include "gametypes/game_manager_base.h"
#include "vehicles/map_player_icon.h"

namespace cc {
namespace {

// Only the active player matters to the mark.
struct Director : GameManagerBase {
  void UpdateObjective() override {}
  void UpdateSubObjective() override {}
  void CheckObjDetail() override {}
  void ReducePlayerHealth(float, bool) override {}
  void UpdatePlayerHealth() override {}
  UIManagerBase* InGameInterface() const override { return nullptr; }
  void AddPlayerDetector(GameObject&) override {}
  void RemovePlayerDetector(GameObject&) override {}
};

TEST(MapPlayerIcon, FollowsTheActivePlayerSeenFromAbove) {
  Engine engine;
  GameObject* view = engine.CreateObject("BigMapView");
  view->transform().SetPosition({0, 60, 0});
  view->transform().SetEulerAngles({90, 0, 0});  // looking down, the world's +z up the screen
  auto* camera = view->AddComponent<Camera>();
  auto* director = engine.CreateObject("Director")->AddComponent<Director>();
  GameManagerBase::instance = director;
  GameObject* player = engine.CreateObject("Player");
  director->activePlayer = player;
  GameObject* icon = engine.CreateObject("PlayerIcon");
  auto* layout = icon->AddComponent<RectLayout>();
  icon->AddComponent<MapPlayerIcon>()->mapCamera = camera;

  struct Case {
    Vector3 at;
    float x, y;  // -1 left or up of the middle, 0 on it, 1 right or down
  };
  for (Case c : {Case{{0, 0, 0}, 0, 0}, Case{{10, 0, 0}, 1, 0}, Case{{0, 0, 10}, 0, -1}, Case{{-8, 0, -8}, -1, 1}}) {
    player->transform().SetPosition(c.at);
    engine.RunFrames(1);
    const Vector2 a = layout->anchorMin;
    EXPECT_EQ(a, layout->anchorMax);
    auto side = [](float v) { return std::fabs(v - 0.5f) < 1e-3f ? 0.0f : v > 0.5f ? 1.0f : -1.0f; };
    EXPECT_EQ(side(a.x), c.x) << c.at.x << ", " << c.at.z;
    EXPECT_EQ(side(a.y), c.y) << c.at.x << ", " << c.at.z;
  }
  // The one at the wheel is the active player once seated.
  GameObject* car = engine.CreateObject("Car");
  car->transform().SetPosition({0, 0, -10});
  director->activePlayer = car;
  engine.RunFrames(1);
  EXPECT_GT(layout->anchorMin.y, 0.5f);
}

}  // namespace
}  // namespace cc
