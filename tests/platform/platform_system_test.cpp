/*
 * Runs the platform services inside a real Engine to check that ads, analytics, log, screen fade
 * and minimap follow the engine's frames, clock and options. Tests step the engine by a fixed 1/8
 * s frame and then read either the service itself or the PlatformOverlay, which gathers fade and
 * minimap for drawing. Several services are reached through static calls, so their state has to
 * start over with each new engine. The last test builds the same components from a scene file
 * instead of from code.
 */
#include "engine/platform/platform_system.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_file.h"
#include "engine/platform/ads.h"
#include "engine/platform/analytics.h"
#include "engine/platform/device.h"
#include "engine/platform/screen_fade.h"

namespace cc {
namespace {

namespace fs = std::filesystem;

// Frames of 1/8 s keep every clock reading exact.
constexpr float kFrame = 0.125f;

TEST(PlatformSystem, AdEventsLandAtTheStartOfTheFrameOnTheWorkerThread) {
  Engine engine;
  ASSERT_NE(engine.FindSystem<PlatformSystem>(), nullptr);
  SimulatedAdNetwork& network = engine.System<PlatformSystem>().AdNetwork();
  // The frame numbers below rest on this latency: 0.5 s is four frames of 1/8 s.
  ASSERT_DOUBLE_EQ(network.Settings().loadLatency, 0.5);

  InterstitialAd ad("prod/interstitial");
  // The callbacks write these from the ad network's worker thread while the test thread reads
  // them, so they are atomic. The start value -1 means the event has not arrived.
  std::atomic<int64_t> loadedFrame{-1}, openedFrame{-1}, closedFrame{-1};
  std::atomic<bool> onWorker{true};
  // Builds a subscriber that notes the current frame in the given slot and clears onWorker if it
  // runs on another thread than the network's worker.
  auto at = [&](std::atomic<int64_t>& slot) {
    return [&] {
      slot = engine.time().frameCount;
      if (std::this_thread::get_id() != network.WorkerThreadId()) onWorker = false;
    };
  };
  ad.OnAdLoaded.Subscribe(at(loadedFrame));
  ad.OnAdOpening.Subscribe(at(openedFrame));
  ad.OnAdClosed.Subscribe(at(closedFrame));

  ad.LoadAd(AdRequest::Builder().Build());  // at 0 s: answers at 0.5 s, frame 4
  engine.RunFrames(3, kFrame);
  EXPECT_EQ(loadedFrame, -1);
  engine.RunFrames(1, kFrame);
  EXPECT_EQ(loadedFrame, 4);
  ASSERT_TRUE(ad.IsLoaded());

  // Shown between frames 4 and 5: the opening waits for the next frame, not the worker.
  ASSERT_TRUE(ad.Show());
  // Give a free-running worker every chance to deliver early; a paced one must not.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(openedFrame, -1);
  engine.RunFrames(1, kFrame);
  EXPECT_EQ(openedFrame, 5);
  engine.RunFrames(60, kFrame);
  // The 5 s count from the call to Show at 0.5 s, not from the opening callback in frame 5:
  // closing is due at 5.5 s, which is frame 44.
  EXPECT_EQ(closedFrame, 4 + 5 * 8) << "5 s of show at 8 frames a second";
  EXPECT_TRUE(onWorker);
}

TEST(PlatformSystem, EveryEngineStartsTheServicesOverAndLogsThroughTheEngine) {
  {
    // This engine is destroyed at the end of the block, after leaving a subscriber, an event and a
    // moved clock behind. The second engine must start without any of them.
    Engine first;
    RewardBasedVideoAd::Instance().OnAdLoaded.Subscribe([] {});
    Analytics::ProgressionEvent(ProgressionStatus::Start, "MainMenu");
    first.RunFrames(2, kFrame);
  }
  Engine second;
  EXPECT_EQ(RewardBasedVideoAd::Instance().OnAdLoaded.Count(), 0u);
  EXPECT_TRUE(Analytics::Client().Events().empty());
  EXPECT_DOUBLE_EQ(second.System<PlatformSystem>().AdNetwork().Now(), 0);

  // This is the engine's own LogCapture, not testing::LogCapture, so a line found in it shows that
  // platform messages pass into the engine's log.
  LogCapture log;
  Device::UseHeadless();
  EXPECT_FALSE(Device::OpenAddress("javascript:alert(1)"));
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0].rfind("Refused to open address \"javascript:alert(1)\"", 0), 0u);
}

TEST(PlatformSystem, AnalyticsWritesToTheEnginesDataFolderOnItsClock) {
  const fs::path dataDir = fs::path(::testing::TempDir()) / "cc_platform_engine_data";
  fs::remove_all(dataDir);
  {
    EngineOptions options;
    options.dataDir = dataDir;
    Engine engine(options);
    // Four frames bring the clock to 0.5 s, the time expected in the file. Initialize then takes
    // no path, so the folder can only come from the engine's options.
    engine.RunFrames(4, kFrame);
    Analytics::Initialize();
    Analytics::ProgressionEvent(ProgressionStatus::Start, "Mission 1Started");
  }
  const AnalyticsFileContents file = ReadAnalyticsFile(dataDir / "analytics.jsonl");
  ASSERT_EQ(file.events.size(), 1u);
  EXPECT_EQ(file.events[0], (AnalyticsEvent{1, ProgressionStatus::Start, "Mission 1Started", 0.5}));
  fs::remove_all(dataDir);
}

TEST(ScreenFade, AdvancesWithGameTimeAndShowsInTheOverlay) {
  Engine engine;
  GameObject* object = engine.CreateObject("Fader");
  ScreenFade* fade = object->AddComponent<ScreenFade>();
  EXPECT_EQ(ScreenFade::Current(), fade);
  fade->FadeIn(0.5f);
  // Each frame is 0.125 s of a 0.5 s fade, so the cover grows by a quarter.
  const float covers[] = {0.25f, 0.5f, 0.75f, 1.0f};
  for (float cover : covers) {
    engine.RunFrames(1, kFrame);
    EXPECT_FLOAT_EQ(fade->Cover(), cover);
  }
  fade->FadeOut(0.5f);
  engine.RunFrames(1, kFrame);
  EXPECT_FLOAT_EQ(engine.System<PlatformSystem>().Overlay().fadeCover, 0.75f);

  Time::SetTimeScale(0);  // paused: a game-time fade stands still, an unscaled one goes on
  engine.RunFrames(2, kFrame);
  EXPECT_FLOAT_EQ(fade->Cover(), 0.75f);
  // The two unscaled frames take a quarter each although game time is stopped: 0.75 falls to 0.25.
  fade->useUnscaledTime = true;
  engine.RunFrames(2, kFrame);
  EXPECT_FLOAT_EQ(fade->Cover(), 0.25f);
  Time::SetTimeScale(1);

  // Disabling the component withdraws it as the current fade, and the overlay then reports no
  // cover although the fade stood at 0.25.
  fade->SetEnabled(false);
  EXPECT_EQ(ScreenFade::Current(), nullptr);
  EXPECT_FLOAT_EQ(engine.System<PlatformSystem>().Overlay().fadeCover, 0);
}

// Puts a player and a minimap with a radius of 100 into an engine. Map positions are offsets from
// the player divided by that radius, so 50 units away lands at 0.5 and the rim is at 1.
class MinimapTest : public ::testing::Test {
 protected:
  MinimapTest() {
    player = engine.CreateObject("Player");
    overlay = engine.CreateObject("MiniMap")->AddComponent<MinimapOverlay>();
    overlay->worldRadius = 100;
    overlay->SetPlayer(player);
  }
  MinimapMarker* Marker(const char* name, Vector3 position) {
    GameObject* object = engine.CreateObject(name);
    object->transform().SetPosition(position);
    return object->AddComponent<MinimapMarker>();
  }

  Engine engine;
  GameObject* player = nullptr;
  MinimapOverlay* overlay = nullptr;
};

TEST_F(MinimapTest, MarkersSitAroundThePlayerAsItFacesAndMoves) {
  // East lies inside the radius. FarNorth lies beyond it and is pinned to the rim, while Hidden
  // lies beyond it too but may not be pinned, so it drops out.
  Marker("East", {50, 0, 0});
  MinimapMarker* far = Marker("FarNorth", {0, 0, 300});
  Marker("Hidden", {0, 0, -500})->clampToEdge = false;

  struct Case {
    Vector3 playerPosition;
    float yaw;
    bool rotate;
    Vector2 east, farNorth;
  };
  // World x and z become map x and y. In the last case the player stands on East, which moves to
  // the centre; FarNorth is then offset by (-50, 300), length 304.14, and scaled to length 1 that
  // is (-0.1644, 0.9864). The player's height of 7 plays no part.
  const Case cases[] = {
      {{0, 0, 0}, 0, true, {0.5f, 0}, {0, 1}},
      {{0, 0, 0}, 90, true, {0, 0.5f}, {-1, 0}},     // facing east: east is ahead
      {{0, 0, 0}, 90, false, {0.5f, 0}, {0, 1}},     // a north-up map ignores the facing
      {{50, 7, 0}, 0, true, {0, 0}, {-0.164399f, 0.986394f}},
  };
  for (const Case& c : cases) {
    player->transform().SetPosition(c.playerPosition);
    player->transform().SetEulerAngles({0, c.yaw, 0});
    overlay->rotateWithPlayer = c.rotate;
    const MinimapView view = overlay->View();
    // Blip 0 is read as East and blip 1 as FarNorth, so the checks below rely on the blips keeping
    // the order in which the markers were made.
    ASSERT_TRUE(view.hasPlayer);
    ASSERT_EQ(view.blips.size(), 2u) << "the marker that may not pin to the rim is left out";
    EXPECT_NEAR(view.blips[0].position.x, c.east.x, 1e-4f) << c.yaw;
    EXPECT_NEAR(view.blips[0].position.y, c.east.y, 1e-4f) << c.yaw;
    EXPECT_FALSE(view.blips[0].atEdge);
    EXPECT_NEAR(view.blips[1].position.x, c.farNorth.x, 1e-4f) << c.yaw;
    EXPECT_NEAR(view.blips[1].position.y, c.farNorth.y, 1e-4f) << c.yaw;
    EXPECT_TRUE(view.blips[1].atEdge);
    EXPECT_EQ(view.blips[1].marker.Get(), far);
  }
  overlay->SetPlayer(nullptr);
  EXPECT_FALSE(overlay->View().hasPlayer);
  EXPECT_TRUE(overlay->View().blips.empty());
}

TEST_F(MinimapTest, RemovingTheMarkerOrHidingTheObjectTakesItOffTheMap) {
  MinimapMarker* zone = Marker("DropZone", {10, 0, 0});
  MinimapMarker* runner = Marker("Runner", {0, 0, 10});
  MinimapMarker* pickup = Marker("Pickup", {-10, 0, 0});
  ASSERT_EQ(overlay->View().blips.size(), 3u);

  MinimapMarker::Remove(&zone->gameObject());
  engine.RunFrames(1, kFrame);  // destruction happens at the end of the frame
  // Deactivating the object needs no frame to take effect, unlike the removal above: the view
  // built next already leaves it out, and it returns as soon as the object is active again.
  pickup->gameObject().SetActive(false);
  MinimapView view = overlay->View();
  ASSERT_EQ(view.blips.size(), 1u);
  EXPECT_EQ(view.blips[0].marker.Get(), runner);
  EXPECT_EQ(engine.System<PlatformSystem>().Overlay().minimap->blips.size(), 1u);

  pickup->gameObject().SetActive(true);
  EXPECT_EQ(overlay->View().blips.size(), 2u);
  MinimapMarker::Remove(nullptr);  // nothing to remove is not an error
}

TEST(PlatformScene, FadeAndMinimapComeFromSceneFiles) {
  const fs::path root = fs::path(::testing::TempDir()) / "cc_platform_scene";
  fs::create_directories(root);
  // The temporary stream closes the file at the end of this statement, so the scene is complete on
  // disk before it is loaded.
  std::ofstream(root / "hud.json") << R"({"objects": [
    {"id": "player", "name": "Player", "position": [0, 0, 0]},
    {"id": "fade", "name": "Fade", "components": [
      {"type": "ScreenFade", "color": "#ff0000", "startCovered": true}]},
    {"id": "map", "name": "MiniMap", "components": [
      {"type": "MinimapOverlay", "player": "#player", "worldRadius": 40, "rotateWithPlayer": false}]},
    {"id": "zone", "name": "Zone", "position": [0, 0, 20], "components": [
      {"type": "MinimapMarker", "icon": "flag", "size": 2, "clampToEdge": false}]}
  ]})";
  EngineOptions options;
  options.assetsDir = root;
  Engine engine(options);
  SceneFile::Load(engine, "hud.json");

  // No frame has run since the load, so the full cover must come from startCovered alone.
  const PlatformOverlay overlay = engine.System<PlatformSystem>().Overlay();
  EXPECT_FLOAT_EQ(overlay.fadeCover, 1);
  EXPECT_EQ(overlay.fadeColor, (Color{1, 0, 0, 1}));
  ASSERT_TRUE(overlay.minimap.has_value());
  ASSERT_EQ(overlay.minimap->blips.size(), 1u);
  EXPECT_EQ(overlay.minimap->blips[0].icon, "flag");
  EXPECT_FLOAT_EQ(overlay.minimap->blips[0].size, 2);
  // The zone is 20 units north of the player on a map of radius 40, hence 0.5.
  EXPECT_NEAR(overlay.minimap->blips[0].position.y, 0.5f, 1e-5f);
  fs::remove_all(root);
}

}  // namespace
}  // namespace cc
