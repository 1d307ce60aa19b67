// The traffic manager: its status overlay's three lines and their place, the frame-rate
// figure sampled once a second, no overlay and no sampling with the status off, the reload
// key seen only in the frame of the housekeeping, and a reloaded city starting its counts
// from nothing.
#include <gtest/gtest.h>

#include <string>

#include "cameras/player_camera.h"
#include "cameras/vehicle_camera.h"
#include "engine/core/engine.h"
#include "engine/input/input_system.h"
#include "engine/ui/ui_system.h"
#include "support/temp_dir.h"
#include "traffic/ai_contoller.h"
#include "vehicles/game_control.h"

namespace cc {
namespace {

TEST(TrafficManager, OverlayShowsTheCountsAndLimitsInBlack) {
  Engine engine;
  GameObject* rig = engine.CreateObject("CameraRig");
  auto* camera = rig->AddComponent<PlayerCamera>();
  GameObject* object = engine.CreateObject("Traffic");
  object->SetActive(false);  // wakes once its camera is set, as in a scene file
  auto* traffic = object->AddComponent<AIContoller>();
  traffic->playerCamera = camera;
  object->SetActive(true);
  EXPECT_EQ(AIContoller::manager.Get(), traffic);
  EXPECT_EQ(traffic->player.Get(), &rig->transform());  // traffic distances are the camera rig's

  traffic->currentVehicles = 3;
  traffic->currentHumans = 5;
  engine.RunFrames(1);
  const auto& overlay = engine.System<UISystem>().Frame().overlay;
  ASSERT_EQ(overlay.size(), 3u);
  struct Line {
    std::string text;
    float y;
  };
  const Line expected[] = {{"Max Vehicles: 3/8", 30}, {"Max Humans: 5/8", 60}, {"FPS: 0.0", 100}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(overlay[i].text, expected[i].text);
    EXPECT_EQ(overlay[i].rect, (Rect{10, expected[i].y, 200, 20}));
    EXPECT_EQ(overlay[i].color.r, 0);
    EXPECT_EQ(overlay[i].color.g, 0);
    EXPECT_EQ(overlay[i].color.b, 0);
  }
}

TEST(TrafficManager, FrameRateIsSampledOnceASecondFromTheSampledFramesOnly) {
  Engine engine;
  auto* traffic = engine.CreateObject("Traffic")->AddComponent<AIContoller>();
  // Calls at 2, 3, 4 ... s each add one 1/60 s frame: five sum to less than 0.1 s, seven to more.
  engine.RunSeconds(6.5f);
  EXPECT_EQ(traffic->fps(), 0);
  EXPECT_EQ(traffic->FpsLine(), "FPS: 0.0");
  engine.RunSeconds(2);
  EXPECT_NEAR(traffic->fps(), 60, 0.01f);
  EXPECT_EQ(traffic->FpsLine(), "FPS: 60.0");
}

TEST(TrafficManager, WithTheStatusOffNothingIsDrawnOrSampled) {
  Engine engine;
  auto* traffic = engine.CreateObject("Traffic")->AddComponent<AIContoller>();
  traffic->showStatus = false;
  engine.RunSeconds(10);
  EXPECT_EQ(traffic->fps(), 0);
  EXPECT_TRUE(engine.System<UISystem>().Frame().overlay.empty());
}

class TrafficReload : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.Write("build.json", R"({"scenes": [{"name": "City", "file": "scenes/city.json"}]})");
    dir.Write("scenes/city.json",
              R"({"objects": [{"id": "traffic", "name": "Traffic", "components": [{"type": "AIContoller"}]}]})");
    EngineOptions options;
    options.assetsDir = dir.path();
    engine = std::make_unique<Engine>(options);
    std::string error;
    ASSERT_TRUE(engine->ReadBuildList("build.json", error)) << error;
    ASSERT_TRUE(engine->LoadSceneNow(*engine->FindScene("City"), error)) << error;
    first = AIContoller::manager;
    ASSERT_TRUE(first);
    first->currentVehicles = 4;
  }
  void TapR() {
    InputState& keys = engine->System<InputSystem>().State();
    keys.PressKey(KeyCode::R);
    engine->RunFrames(1);  // R is down in this frame
  }

  test::TempDir dir;
  std::unique_ptr<Engine> engine;
  Ref<AIContoller> first;
};

TEST_F(TrafficReload, RPressedBetweenTwoHousekeepingsIsMissed) {
  engine->RunSeconds(1.5f);
  TapR();
  engine->System<InputSystem>().State().ReleaseKey(KeyCode::R);
  engine->RunSeconds(1.5f);  // the housekeeping at 2 s finds no key going down
  EXPECT_EQ(AIContoller::manager.Get(), first.Get());
  EXPECT_EQ(first->currentVehicles, 4);
}

TEST_F(TrafficReload, RPressedInTheHousekeepingFrameReloadsTheCity) {
  TapR();
  first->repeating();  // the housekeeping, in the frame in which R went down
  engine->RunFrames(2);
  ASSERT_TRUE(AIContoller::manager);
  EXPECT_NE(AIContoller::manager.Get(), first.Get());
  EXPECT_TRUE(first.IsDestroyed());
  EXPECT_EQ(AIContoller::manager->currentVehicles, 0);
}

TEST(TrafficManager, TheControlBridgeTakesItsVehicleCameraBeforeItsFirstFrame) {
  Engine engine;
  GameObject* rig = engine.CreateObject("CameraRig");
  auto* vehicleCamera = rig->AddComponent<VehicleCamera>();
  GameObject* object = engine.CreateObject("Traffic");
  object->SetActive(false);
  object->AddComponent<AIContoller>()->vehicleCamera = vehicleCamera;
  object->SetActive(true);
  auto* bridge = engine.CreateObject("GameControl")->AddComponent<GameControl>();
  EXPECT_FALSE(bridge->vehicleCamera);
  engine.RunFrames(1);
  EXPECT_EQ(bridge->vehicleCamera.Get(), vehicleCamera);
}

}  // namespace
}  // namespace cc
