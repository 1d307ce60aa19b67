// The settings screen of the main menu, played as a player would: rebinding a key with the
// "press a key" prompt and a warning when the key is taken, a volume slider reaching the
// sound, the control mode, leaving with Escape, resetting the controls; Quit; and the menu's
// cash showing a claimed daily bonus.
#include <gtest/gtest.h>

#include "engine/audio/audio_system.h"
#include "engine/core/engine.h"
#include "engine/core/prefs.h"
#include "engine/input/control_mode_setting.h"
#include "engine/input/input_system.h"
#include "engine/ui/button.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
#include "frontend/settings_menu.h"
#include "support/temp_dir.h"

namespace cc::test {
namespace {

class MenuSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    EngineOptions options;
    options.assetsDir = std::filesystem::path(CITYCALL_SOURCE_DIR) / "assets";
    options.dataDir = dir.path();
    engine = std::make_unique<Engine>(options);
    std::string error;
    ASSERT_TRUE(engine->ReadBuildList("build.json", error)) << error;
    ASSERT_TRUE(engine->LoadSceneNow(*engine->FindScene("MainSelection"), error)) << error;
    engine->RunFrames(2);
    menu = GameObject::Find("SettingsScreen")->GetComponent<SettingsMenu>();
    ASSERT_TRUE(menu);
  }
  void Tap(KeyCode key) {
    InputState& input = engine->System<InputSystem>().State();
    input.PressKey(key);
    engine->RunFrames(1);
    input.ReleaseKey(key);
    engine->RunFrames(1);
  }
  bool Click(const std::string& path) {
    const bool clicked = UI::ClickPath(*engine, path);
    engine->RunFrames(1);
    return clicked;
  }
  KeyCode Bound(const char* action) {
    const InputState& s = engine->System<InputSystem>().State();
    return s.Binding(s.Map().FindAction(action), InputState::Slot::Key);
  }

  TempDir dir;
  std::unique_ptr<Engine> engine;
  SettingsMenu* menu = nullptr;
};

TEST_F(MenuSettings, ARebindIsAskedForWarnedAboutAppliedAtOnceAndReset) {
  ASSERT_TRUE(Click("Canvas/MainMenu/Settings"));
  ASSERT_TRUE(menu->isOpen());

  ASSERT_TRUE(Click("SettingsScreen/Panel/Bind punch/Key"));
  EXPECT_EQ(menu->Status(), "Press a key for \"Punch\" (Escape keeps the old one)");
  Tap(KeyCode::K);
  EXPECT_EQ(Bound("punch"), KeyCode::K);
  EXPECT_EQ(menu->Status(), "");
  EXPECT_EQ(PlayerPrefs::GetString("Settings.Bind.punch.Key"), "K");

  ASSERT_TRUE(Click("SettingsScreen/Panel/Bind kick/Key"));
  Tap(KeyCode::K);
  EXPECT_EQ(Bound("kick"), KeyCode::K);
  EXPECT_EQ(menu->Status(), "K is also bound to \"Punch\": both act on it.");

  // Escape during a prompt keeps the old key and leaves the screen open.
  ASSERT_TRUE(Click("SettingsScreen/Panel/Bind jump/Key"));
  Tap(KeyCode::Escape);
  EXPECT_EQ(Bound("jump"), KeyCode::Space);
  EXPECT_TRUE(menu->isOpen());
  // A pad button is not a key.
  ASSERT_TRUE(Click("SettingsScreen/Panel/Bind jump/Key"));
  Tap(KeyCode::JoystickButton3);
  EXPECT_EQ(Bound("jump"), KeyCode::Space);

  ASSERT_TRUE(Click("SettingsScreen/Panel/Buttons/ResetControls"));
  EXPECT_EQ(Bound("punch"), KeyCode::Q);
  EXPECT_EQ(Bound("kick"), KeyCode::E);

  // Escape, outside a prompt, leaves the screen.
  Tap(KeyCode::Escape);
  EXPECT_FALSE(menu->isOpen());
}

TEST_F(MenuSettings, VolumesAndTheControlModeApplyAtOnceAndQuitEndsTheGame) {
  ASSERT_TRUE(Click("Canvas/MainMenu/Settings"));
  auto* music = GameObject::Find("SettingsScreen/Panel/Music volume/Slider")->GetComponent<Slider>();
  music->SetValue(0.3f);
  EXPECT_FLOAT_EQ(engine->System<AudioSystem>().GroupVolume("Music"), 0.3f);
  EXPECT_EQ(PlayerPrefs::GetInt("Settings.Volume.Music"), 30);

  EXPECT_EQ(ControlModeSetting::Get(), ControlModeSetting::KeyboardMouse);  // no touch screen here
  ASSERT_TRUE(Click("SettingsScreen/Panel/Control mode/Button"));
  EXPECT_EQ(ControlModeSetting::Get(), ControlModeSetting::GamePad);
  EXPECT_EQ(GameObject::Find("SettingsScreen/Panel/Control mode/Button/Label")->GetComponent<Text>()->text, "Game pad");

  ASSERT_TRUE(Click("SettingsScreen/Panel/Buttons/Back"));
  ASSERT_TRUE(Click("Canvas/MainMenu/Quit"));
  EXPECT_TRUE(engine->quitRequested());
}

TEST_F(MenuSettings, TheMenuCashShowsAClaimedDailyBonus) {
  PlayerPrefs::SetInt("CashReward", 1200);
  GameObject::Find("Canvas/MainMenu")->SetActive(true);
  Ref<GameObject> dialog;
  for (auto& o : engine->objects())
    if (o->name == "BonusDialog") dialog = o.get();
  ASSERT_TRUE(dialog);
  dialog->SetActive(true);
  auto* day = GameObject::Find("Canvas/BonusDialog/Days/Day1")->GetComponent<Button>();
  day->interactable = true;
  ASSERT_TRUE(Click("Canvas/BonusDialog/Days/Day1"));
  const int cash = PlayerPrefs::GetInt("CashReward");
  EXPECT_GT(cash, 1200);
  Text* shown = nullptr;
  for (auto& o : engine->objects())
    if (o->name == "Cash" && o->GetComponent<Text>()) shown = o->GetComponent<Text>();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->text, std::to_string(cash));
}

}  // namespace
}  // namespace cc::test
