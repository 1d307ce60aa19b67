// From the consent dialog through the shop to a chapter of the city with a pad alone: the
// d-pad moves the focus between the buttons of each screen and A presses the focused one.
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/ui/button.h"
#include "engine/ui/ui_system.h"
#include "support/temp_dir.h"

namespace cc::test {
namespace {

TEST(PadOnly, FromTheConsentDialogThroughTheShopIntoTheCity) {
  TempDir dir;
  // Each A is a press and a release; the first on a screen only shows the focus.
  dir.Write("pad.jsonl", R"(# the consent dialog: accept
{"t": 0.5, "key": "JoystickButton0", "state": "tap"}
{"t": 0.7, "key": "JoystickButton0", "state": "tap"}
# the main menu: the focus lands on PLAY, goes down a button and back up
{"t": 1.5, "key": "JoystickButton0", "state": "tap"}
{"t": 1.6, "padAxis": "DpadY", "value": -1}
{"t": 1.7, "padAxis": "DpadY", "value": 0}
{"t": 1.8, "padAxis": "DpadY", "value": 1}
{"t": 1.9, "padAxis": "DpadY", "value": 0}
{"t": 2.0, "key": "JoystickButton0", "state": "tap"}
# the shop: select the first character
{"t": 2.5, "key": "JoystickButton0", "state": "tap"}
{"t": 2.7, "key": "JoystickButton0", "state": "tap"}
# the chapter list, after the loading panel: chapter 1
{"t": 6.5, "key": "JoystickButton0", "state": "tap"}
{"t": 6.7, "key": "JoystickButton0", "state": "tap"}
)");
  EngineOptions options;
  options.assetsDir = std::filesystem::path(CITYCALL_SOURCE_DIR) / "assets";
  options.dataDir = dir.path() / "data";
  options.scriptFile = dir.path() / "pad.jsonl";
  SetLogToStderr(false);
  Engine engine(options);
  ASSERT_EQ(engine.startupError(), "");
  std::string error;
  ASSERT_TRUE(engine.ReadBuildList("build.json", error)) << error;
  ASSERT_TRUE(engine.LoadSceneNow(engine.buildList().front(), error)) << error;
  UISystem& ui = engine.System<UISystem>();
  auto focused = [&] { return ui.navigationFocus() ? ui.navigationFocus()->transform().Path() : std::string(); };

  engine.RunSeconds(0.6f);
  EXPECT_EQ(focused(), "Consent/Dialog/Accept");
  engine.RunSeconds(0.4f);
  EXPECT_EQ(engine.activeScene().name, "MainSelection");
  EXPECT_EQ(PlayerPrefs::GetInt("IsFirstTime"), 1);

  engine.RunSeconds(0.55f);  // 1.55
  EXPECT_EQ(focused(), "Canvas/MainMenu/Play");
  engine.RunSeconds(0.1f);
  EXPECT_EQ(focused(), "Canvas/MainMenu/BeatEmUp");
  engine.RunSeconds(0.2f);
  EXPECT_EQ(focused(), "Canvas/MainMenu/Play");
  engine.RunSeconds(0.35f);  // 2.2
  EXPECT_TRUE(GameObject::Find("Canvas/PlayerSelection"));

  engine.RunSeconds(0.4f);  // 2.6
  EXPECT_EQ(focused(), "Canvas/PlayerSelection/Select");
  engine.RunSeconds(3.6f);  // 6.2
  EXPECT_EQ(engine.activeScene().name, "LevelSelection");
  engine.RunSeconds(0.4f);  // 6.6
  EXPECT_EQ(focused(), "Canvas/CareerMode/Chapters/Chapter1");
  engine.RunSeconds(4.0f);
  EXPECT_EQ(engine.activeScene().name, "GamePlay");
  EXPECT_EQ(PlayerPrefs::GetInt("CurrentLevel"), 0);
  SetLogToStderr(true);
}

}  // namespace
}  // namespace cc::test
