// The game's own front-end scenes: they load, every button in them is bound, and a scripted
// player goes from the main menu through the shop and the chapter list into the city.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/registry.h"
#include "engine/input/input_system.h"
#include "engine/render/camera.h"
#include "engine/ui/button.h"
#include "engine/ui/ui_system.h"
#include "frontend/daily_bonus.h"
#include "frontend/level_selection_manager.h"
#include "frontend/player_profile.h"
#include "frontend/vehicle_selection.h"
#include "frontend/vehicle_stats.h"
#include "support/temp_dir.h"

namespace cc::test {
namespace {

// Loads the game's own front-end scenes, checks that they are wired up and walks through them.
// GameEngine gives an engine with its build list read, and Load puts one scene in by name or by
// build number. Stored values that a scene reads at its start are set between those two calls, and
// at least a frame is run before the scene's contents are checked. Clicks come either from
// UI::ClickPath or, in the last test, from a timed input script handed to the engine when it is
// made.
const std::filesystem::path kAssets = std::filesystem::path(CITYCALL_SOURCE_DIR) / "assets";

// A build list that cannot be read is only an EXPECT, as ASSERT cannot be used in a function that
// returns a value; an engine comes back either way. No data dir is set, so each engine starts with
// nothing saved.
std::unique_ptr<Engine> GameEngine(const std::filesystem::path& script = {}) {
  EngineOptions options;
  options.assetsDir = kAssets;
  options.scriptFile = script;
  auto engine = std::make_unique<Engine>(options);
  std::string error;
  EXPECT_TRUE(engine->ReadBuildList("build.json", error)) << error;
  return engine;
}

void Load(Engine& engine, const std::string& scene) {
  const SceneEntry* entry = engine.FindScene(scene);
  ASSERT_TRUE(entry) << scene;
  std::string error;
  ASSERT_TRUE(engine.LoadSceneNow(*entry, error)) << error;
}

// Takes in buttons on hidden panels too, since engine.objects() also holds inactive objects.
std::vector<Button*> Buttons(Engine& engine) {
  std::vector<Button*> out;
  for (auto& o : engine.objects())
    if (auto* b = o->GetComponent<Button>()) out.push_back(b);
  return out;
}

class FrontendScenes : public ::testing::Test {
 protected:
  // The asset root is shared by the whole process and outlives the engine that set it; this puts
  // back the default for the next test.
  void TearDown() override { Assets::SetRoot("assets"); }
};

TEST_F(FrontendScenes, EachLoadsAtItsBuildIndexWithEveryButtonBound) {
  struct Case {
    int index;
    const char* name;
    size_t buttons;  // at least
  };
  for (Case c : {Case{1, "MainSelection", 25}, Case{2, "LevelSelection", 16}, Case{3, "BeatEmUpLevelSelection", 16},
                 Case{5, "BeatEmUp", 1}}) {
    SCOPED_TRACE(c.name);
    auto engine = GameEngine();
    ASSERT_EQ(engine->buildList().at(static_cast<size_t>(c.index)).name, c.name);
    Load(*engine, std::to_string(c.index));
    engine->RunFrames(2);
    std::vector<Button*> buttons = Buttons(*engine);
    EXPECT_GE(buttons.size(), c.buttons);
    for (Button* b : buttons) {
      // A click button acts on its click; an on-screen control button (the arena's punch and
      // fire) on being pressed and let go; the settings screen's own buttons listen in code.
      ASSERT_FALSE(b->onClick.empty() && b->onPointerDown.empty()) << b->transform().Path() << " is bound to nothing";
      // An event may be empty here, but each binding it does hold must have a live target and a
      // method that was found.
      for (const Event* event : {&b->onClick, &b->onPointerDown, &b->onPointerUp})
        for (const MethodBinding& m : event->bindings) {
          EXPECT_TRUE(m.target.Get()) << b->transform().Path();
          EXPECT_TRUE(m.method) << b->transform().Path();
        }
    }
  }
}

TEST_F(FrontendScenes, TheMenuHasTheShopTheProfileAndTheBonusTheIssueAsksFor) {
  auto engine = GameEngine();
  Load(*engine, "MainSelection");
  engine->RunFrames(1);
  auto* shop = GameObject::Find("Shop")->GetComponent<VehicleSelection>();
  ASSERT_EQ(shop->vehicles.size(), 3u);
  ASSERT_EQ(shop->camPoints.size(), 3u);
  // The first character has to be free, as it is the one a new player picks without any cash.
  EXPECT_EQ(shop->vehicles[0]->GetComponent<VehicleStats>()->pointsPrice, 0);
  for (size_t i = 1; i < 3; ++i) EXPECT_GT(shop->vehicles[i]->GetComponent<VehicleStats>()->pointsPrice, 0);
  EXPECT_EQ(shop->vehicleCount, -1);
  EXPECT_TRUE(shop->mainCam->GetComponent<Camera>());
  auto* bonus = GameObject::Find("DailyBonus")->GetComponent<DailyBonus>();
  EXPECT_EQ(bonus->days7Reward.size(), 7u);
  auto* profile = GameObject::Find("ProfileHint")->GetComponent<PlayerProfile>();
  ASSERT_TRUE(profile);
  EXPECT_GE(profile->avatars.size(), 4u);
  EXPECT_EQ(profile->highlighters.size(), profile->avatars.size());
}

TEST_F(FrontendScenes, TheProfileDialogStillClicksOnceAProfileWasSaved) {
  // A saved profile hides the profile's own object at start; the dialog's sound must not
  // live there.
  auto engine = GameEngine();
  PlayerPrefs::SetInt("FirstTime", 1);
  Load(*engine, "MainSelection");
  engine->RunFrames(1);
  // Find passes over inactive objects, so a null result shows the object is hidden, the state this
  // test is about.
  ASSERT_FALSE(GameObject::Find("ProfileHint"));
  const auto& audio = engine->System<AudioSystem>();
  for (const char* path : {"Canvas/MainMenu/ProfileBadge", "Canvas/ProfileDialog/Avatars/Avatar2",
                           "Canvas/ProfileDialog/Save"}) {
    // Counted afresh for each click because earlier sounds stay counted; exactly one more means
    // the click is neither silent nor played twice.
    const int before = audio.Count(AudioEvent::Kind::OneShot, "gen:click");
    ASSERT_TRUE(UI::ClickPath(*engine, path)) << path;
    EXPECT_EQ(audio.Count(AudioEvent::Kind::OneShot, "gen:click"), before + 1) << path;
    engine->RunFrames(1);
  }
}

TEST_F(FrontendScenes, TheArenaFightsWithTheChosenCharacterAndLeadsBackToTheLevels) {
  struct Case {
    int chosen;
    int shown;  // a choice the shop never makes shows the first
  };
  const char* names[] = {"Ray", "Mia", "Dex"};
  for (Case c : {Case{0, 0}, Case{2, 2}, Case{7, 0}, Case{-1, 0}}) {
    SCOPED_TRACE(c.chosen);
    auto engine = GameEngine();
    PlayerPrefs::SetInt("PlayerSelected", c.chosen);
    Load(*engine, "5");
    engine->RunFrames(1);
    // The stored choice is an index into the names; 7 and -1 lie outside and show Ray. Exactly one
    // of the three may be found.
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(GameObject::Find(std::string("Players/") + names[i]) != nullptr, i == c.shown) << i;
    ASSERT_TRUE(UI::ClickPath(*engine, "HUD/MainMenu"));
    engine->RunFrames(1);
    EXPECT_EQ(engine->activeScene().name, "BeatEmUpLevelSelection");
  }
}

TEST_F(FrontendScenes, AScriptedPlayerGoesFromTheMenuThroughTheShopAndTheChapterListIntoTheCity) {
  TempDir dir;
  std::filesystem::path script = dir.Write("to_the_city.jsonl", R"(# from the main menu into the shop
{"t": 0.5, "click": "Canvas/MainMenu/Play"}
# the first character is owned from the start: pick it
{"t": 1.5, "click": "Canvas/PlayerSelection/Select"}
# the chapter list opens after the 3 s loading panel
{"t": 6.0, "click": "Canvas/CareerMode/Chapters/Chapter1"}
)");
  // A scripted click that hits no widget shows up as a line in the log, so the log is captured
  // from before the engine exists and searched at the end.
  LogCapture log;
  auto engine = GameEngine(script);
  ASSERT_TRUE(engine->startupError().empty()) << engine->startupError();
  Load(*engine, "MainSelection");
  engine->RunSeconds(1.0f);
  EXPECT_TRUE(GameObject::Find("Canvas/PlayerSelection"));
  // Now at 5.0 s: Select at 1.5 plus the 3 s panel puts the change of scene at about 4.5.
  engine->RunSeconds(4.0f);
  EXPECT_EQ(engine->activeScene().name, "LevelSelection");
  EXPECT_EQ(PlayerPrefs::GetInt("PlayerSelected"), 0);
  EXPECT_EQ(PlayerPrefs::GetInt("ModesLevelSelection"), 1);
  // Now at 9.5 s: the click on Chapter1 at 6.0 plus 3 s of loading panel ends at about 9.0.
  engine->RunSeconds(4.5f);
  EXPECT_EQ(engine->activeScene().name, "GamePlay");
  EXPECT_EQ(PlayerPrefs::GetInt("CurrentLevel"), 0);
  EXPECT_EQ(PlayerPrefs::GetInt("PlayerSelected"), 0);
  for (const std::string& line : log.Lines()) EXPECT_EQ(line.find("no clickable widget"), std::string::npos) << line;
}

}  // namespace
}  // namespace cc::test
