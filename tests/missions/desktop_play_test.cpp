// The real city scene played from the keyboard and from a pad alone: the pause key and the
// pad's start button pause and resume, the phone is answered with a key, and the lose
// screen offers the rewarded video, which pays nothing.
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/time.h"
#include "engine/input/control_mode_setting.h"
#include "engine/input/cursor.h"
#include "engine/input/input_system.h"
#include "engine/platform/ad_network.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls_overlay.h"
#include "engine/ui/ui_system.h"
#include "missions/game_manager.h"
#include "missions/ui_manager.h"
#include "traffic/ai_contoller.h"
#include "vehicles/game_control.h"
#include "support/temp_dir.h"

namespace cc::test {
namespace {

// Loads the shipped city scene with the real assets and steps it one frame at a time, with input
// fed in as key states and button clicks. Each test starts in free roam, with the opening story
// skipped and the character placed.
class DesktopPlay : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLogToStderr(false);
    GameManager::isRestart = false;
    SimulatedAdNetwork::Default().Reset(AdNetworkSettings{});
    EngineOptions options;
    options.assetsDir = std::filesystem::path(CITYCALL_SOURCE_DIR) / "assets";
    // A fresh data directory per test means no saved progress or settings: the call is for mission
    // 0, the control mode is the default, and the controls hint counts as not yet seen.
    options.dataDir = dir.path() / "data";
    engine = std::make_unique<Engine>(options);
    ASSERT_EQ(engine->startupError(), "");
    std::string error;
    ASSERT_TRUE(engine->ReadBuildList("build.json", error)) << error;
    // The scene has to be loaded before the two instance pointers are read, since its objects
    // provide them.
    ASSERT_TRUE(engine->LoadSceneNow(*engine->FindScene("GamePlay"), error)) << error;
    gm = GameManager::instance;
    ui = UIManager::instance;
    ASSERT_TRUE(gm && ui);
    engine->Frame(kFrame);
    // This can only be seen while the story is on screen, so it is noted here, before the skip
    // below, and checked later by the overlay test.
    if (auto* overlay = GameObject::Find("ControlsOverlay")->GetComponent<ControlsOverlay>())
      hintWaitedForTheStory = overlay->hintWaiting() && !overlay->hintShowing();
    ASSERT_TRUE(UI::ClickPath(*engine, "Story/StoryOverlay/SkipButton"));
    // The character is placed some frames after the skip, so the tests wait for it, for at most
    // 360 frames.
    ASSERT_TRUE(RunUntil([&] { return static_cast<bool>(gm->activePlayer); }, 6));
  }
  void TearDown() override {
    // The engine goes first, so that whatever it logs while shutting down stays off the console
    // and its data directory still exists.
    engine.reset();
    SetLogToStderr(true);
  }

  bool hintWaitedForTheStory = false;

  // Checks before each frame and once more after the last, so a condition that already holds costs
  // no frame. The limit counts frames and not game time: 6 s is 360 frames, and the wait also ends
  // when the game is paused.
  bool RunUntil(const std::function<bool()>& done, float limitSeconds) {
    for (int frame = 0; frame < static_cast<int>(limitSeconds * 60); ++frame) {
      if (done()) return true;
      engine->Frame(kFrame);
    }
    return done();
  }
  // The press and the release each get a frame of their own, so the game sees one full key stroke
  // and a second Tap of the same key counts as a new press.
  void Tap(KeyCode key) {
    InputState& input = engine->System<InputSystem>().State();
    input.PressKey(key);
    engine->Frame(kFrame);
    input.ReleaseKey(key);
    engine->Frame(kFrame);
  }

  static constexpr float kFrame = 1.0f / 60.0f;
  TempDir dir;
  std::unique_ptr<Engine> engine;
  GameManager* gm = nullptr;
  UIManager* ui = nullptr;
};

TEST_F(DesktopPlay, PauseAndTheCallAnswerFromTheKeyboardAndFromThePad) {
  struct Case {
    const char* device;
    KeyCode pause, resume, answer;
  };
  // The keyboard pauses and resumes with different keys, while the pad uses one button for both,
  // so the pad case also shows that the button toggles.
  const Case cases[] = {{"keyboard", KeyCode::P, KeyCode::Escape, KeyCode::T},
                        {"pad", KeyCode::JoystickButton6, KeyCode::JoystickButton6, KeyCode::JoystickButton14}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    Tap(c.pause);
    EXPECT_TRUE(ui->pauseScreen->activeSelf());
    EXPECT_FLOAT_EQ(Time::timeScale(), 0);
    Tap(c.resume);
    EXPECT_FALSE(ui->pauseScreen->activeSelf());
    EXPECT_FLOAT_EQ(Time::timeScale(), 1);
  }
  LogCapture log;
  // The first ring comes at about 30 s of game time, and SetUp has already used up part of that,
  // so the limit leaves some room.
  ASSERT_TRUE(RunUntil([&] { return ui->mobilePhoneBtn->activeSelf(); }, 30));
  Tap(cases[1].answer);
  EXPECT_TRUE(RunUntil([&] { return ui->callInProgress; }, 1));
  EXPECT_TRUE(log.Contains("Mission call answered: mission 0"));
}

TEST_F(DesktopPlay, TheLoseScreenOffersTheRewardedVideoWhichPaysNothing) {
  // A balance other than zero shows up both a payment and a reset.
  PlayerPrefs::SetInt("CashReward", 120);
  engine->RunSeconds(3);  // the video is asked for 2 s after the city starts
  // The screen is opened directly, without losing a mission, so nothing but the video could change
  // the balance.
  ui->gameLoseScreen->SetActive(true);
  LogCapture log;
  ASSERT_TRUE(UI::ClickPath(*engine, "HUD/LoseScreen/WatchVideo"));
  EXPECT_TRUE(log.Contains("RewardedVideoIsCalling"));
  EXPECT_TRUE(SimulatedAdNetwork::Default().Screen().fullScreen.has_value());
  engine->RunRealSeconds(7);  // the video plays to its end
  EXPECT_TRUE(log.Contains("HandleRewardBasedVideoClosed event received"));
  EXPECT_EQ(PlayerPrefs::GetInt("CashReward"), 120);
}

// Follows the pointer through nested screens: Escape closes the innermost one first, so with the
// settings open it takes two presses to get back to play and to a captured pointer.
TEST_F(DesktopPlay, ThePointerIsCapturedWhilePlayingAndFreeInPauseAndOnScreens) {
  // Capture is brought up to date by the running frame, so one is run before the first look and
  // after each direct change to a screen.
  engine->Frame(kFrame);
  EXPECT_TRUE(Cursor::captured());
  Tap(KeyCode::P);
  EXPECT_FALSE(Cursor::captured()) << "paused";
  ASSERT_TRUE(UI::ClickPath(*engine, "HUD/PauseScreen/Settings"));
  engine->Frame(kFrame);
  Tap(KeyCode::Escape);  // leaves the settings, not the pause
  EXPECT_TRUE(ui->pauseScreen->activeSelf());
  Tap(KeyCode::Escape);
  EXPECT_FALSE(ui->pauseScreen->activeSelf());
  EXPECT_TRUE(Cursor::captured());
  ui->gameLoseScreen->SetActive(true);  // time runs on behind the lose screen
  engine->Frame(kFrame);
  EXPECT_FALSE(Cursor::captured());
}

// Goes from the default mode to touch and on to the pad. Only touch shows the on-screen kit and
// sets the vehicle control to touch; the keyboard and the pad both leave it at simple.
TEST_F(DesktopPlay, TheKitShowsInTouchModeOnlyAndKeysToggleTheOverlays) {
  auto* kit = GameObject::Find("HUD/OnFootControls")->GetComponent<Canvas>();
  ASSERT_TRUE(kit);
  EXPECT_FALSE(kit->enabled()) << "keyboard and mouse out of the box";
  EXPECT_EQ(GameControl::manager->controlMode, ControlMode::simple);
  ControlModeSetting::Set(ControlModeSetting::Touch);
  engine->Frame(kFrame);
  engine->Frame(kFrame);
  EXPECT_TRUE(kit->enabled());
  EXPECT_EQ(GameControl::manager->controlMode, ControlMode::touch);
  EXPECT_FALSE(Cursor::captured()) << "no mouse look with the on-screen controls";
  ControlModeSetting::Set(ControlModeSetting::GamePad);
  engine->Frame(kFrame);
  EXPECT_FALSE(kit->enabled());
  EXPECT_EQ(GameControl::manager->controlMode, ControlMode::simple);

  auto* overlay = GameObject::Find("ControlsOverlay")->GetComponent<ControlsOverlay>();
  // Reads what SetUp noted during the story; by now the story is gone and the hint itself is
  // showing.
  EXPECT_TRUE(hintWaitedForTheStory) << "no hint over the opening story";
  EXPECT_TRUE(overlay->hintShowing()) << "the first entry into the city, once the story has gone";
  EXPECT_EQ(overlay->HintText(), "Press F1 (or Controls in the pause menu) to see every control");
  Tap(KeyCode::F1);
  EXPECT_TRUE(overlay->visible);
  Tap(KeyCode::F1);
  EXPECT_FALSE(overlay->visible);

  // Checked before the key press, so that the status view is known to have been turned on by F3.
  EXPECT_FALSE(AIContoller::manager->showStatus);
  Tap(KeyCode::F3);
  EXPECT_TRUE(AIContoller::manager->showStatus);
}

}  // namespace
}  // namespace cc::test
