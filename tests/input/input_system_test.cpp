// The input service inside a running engine: a script given to the engine drives components
// that read the engine input and the kit, frame by frame; the run keeps reading the script
// while paused; a device feed reports at the start of each frame; broken maps and scripts
// stop the start; clicks reach the widget hook; the kit's scene components follow the
// pointer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_file.h"
#include "engine/input/button_handler.h"
#include "engine/input/cross_platform_input_manager.h"
#include "engine/input/input.h"
#include "engine/input/input_system.h"
#include "engine/input/pointer_controls.h"
#include "support/temp_dir.h"

namespace cc {
namespace {

const std::filesystem::path kAssets = std::filesystem::path(CITYCALL_SOURCE_DIR) / "assets";
constexpr float kFrame = 0.05f;  // frame k starts at k x 0.05 s, which the script times use

EngineOptions WithAssets(const std::filesystem::path& assets) {
  EngineOptions options;
  options.assetsDir = assets;
  return options;
}

std::string ShippedMapText() {
  std::ifstream in(kAssets / "input.json");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// What a component saw in its Update, one row a frame.
struct Seen {
  bool wDown;
  float vertical;
  bool jumpDown;
  bool fireHeld;
  float lookX;
  bool operator==(const Seen&) const = default;
};

// Reads like the character does: the engine's axes and keys, the kit's buttons; in its third
// frame it lets go of the fire button the way the character does when shooting is blocked.
struct InputReader : Behaviour {
  std::vector<Seen> seen;
  bool fireAfterForce = true;
  bool pauseInSecondFrame = false;
  void Update() override {
    seen.push_back({Input::GetKeyDown(KeyCode::W), Input::GetAxis("Vertical"),
                    CrossPlatformInputManager::GetButtonDown("Jump"),
                    CrossPlatformInputManager::GetButton("FireBullet"),
                    CrossPlatformInputManager::GetAxis("Mouse X")});
    if (seen.size() == 3) {
      CrossPlatformInputManager::ForceButtonUp("FireBullet");
      fireAfterForce = CrossPlatformInputManager::GetButton("FireBullet");
    }
    if (pauseInSecondFrame && seen.size() == 2) Time::SetTimeScale(0);
  }
};

TEST(InputSystem, ScriptGivenToTheEngineDrivesAComponentFrameByFrame) {
  test::TempDir dir;
  EngineOptions options = WithAssets(kAssets);
  options.scriptFile = dir.Write("run.jsonl", R"(
{"t": 0.05, "key": "W", "state": "down"}
{"t": 0.10, "kitButton": "Jump", "state": "tap"}
{"t": 0.10, "kitButton": "FireBullet", "state": "down"}
{"t": 0.20, "key": "W", "state": "up"}
{"t": 0.25, "swipe": [1.5, 0]}
{"t": 0.30, "kitButton": "FireBullet", "state": "up"}
{"t": 0.35, "kitButton": "FireBullet", "state": "down"}
)");
  Engine engine(options);
  ASSERT_EQ(engine.startupError(), "");
  auto* reader = engine.CreateObject("Player")->AddComponent<InputReader>();
  engine.RunFrames(7, kFrame);

  const std::vector<Seen> expected = {
      /* 0.05 */ {true, 0.15f, false, false, 0.0f},
      /* 0.10 */ {false, 0.30f, true, true, 0.0f},
      /* 0.15 */ {false, 0.45f, false, true, 0.0f},   // forced up after this read
      /* 0.20 */ {false, 0.30f, false, false, 0.0f},  // the finger is still down: stays up
      /* 0.25 */ {false, 0.15f, false, false, 1.5f},
      /* 0.30 */ {false, 0.00f, false, false, 0.0f},
      /* 0.35 */ {false, 0.00f, false, true, 0.0f},   // a new touch presses it again
  };
  ASSERT_EQ(reader->seen.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i + 1));
    const Seen& s = reader->seen[i];
    EXPECT_EQ(s.wDown, expected[i].wDown);
    EXPECT_NEAR(s.vertical, expected[i].vertical, 1e-5);
    EXPECT_EQ(s.jumpDown, expected[i].jumpDown);
    EXPECT_EQ(s.fireHeld, expected[i].fireHeld);
    EXPECT_FLOAT_EQ(s.lookX, expected[i].lookX);
  }
  EXPECT_FALSE(reader->fireAfterForce);
  EXPECT_TRUE(engine.System<InputSystem>().ScriptFinished());
}

TEST(InputSystem, ScriptRunsOnWhileTheGameIsPaused) {
  Engine engine(WithAssets(kAssets));
  std::string error;
  auto script = InputScript::Parse(R"({"t": 0.2, "key": "W", "state": "down"})", "pause.jsonl", error);
  ASSERT_TRUE(script) << error;
  engine.System<InputSystem>().PlayScript(std::move(*script));
  auto* reader = engine.CreateObject("Player")->AddComponent<InputReader>();
  reader->pauseInSecondFrame = true;
  engine.RunFrames(4, kFrame);
  EXPECT_NEAR(engine.time().time, 0.1, 1e-6);  // game time stopped after the second frame
  ASSERT_EQ(reader->seen.size(), 4u);
  EXPECT_FALSE(reader->seen[2].wDown);
  EXPECT_TRUE(reader->seen[3].wDown);
  EXPECT_NEAR(reader->seen[3].vertical, 0.15f, 1e-5);  // input eases in real time
}

// A device backend as the desktop's is: W goes down on its second poll, up on its fourth.
struct KeyFeed : InputFeed {
  int polls = 0;
  void Poll(InputState& state) override {
    ++polls;
    if (polls == 2) state.PressKey(KeyCode::W);
    if (polls == 4) state.ReleaseKey(KeyCode::W);
  }
};

TEST(InputSystem, TheFeedReportsAtTheStartOfEveryFrameUntilItIsTakenAway) {
  Engine engine(WithAssets(kAssets));
  auto feed = std::make_shared<KeyFeed>();
  engine.System<InputSystem>().UseFeed(feed);
  auto* reader = engine.CreateObject("Player")->AddComponent<InputReader>();
  engine.RunFrames(4, kFrame);
  ASSERT_EQ(reader->seen.size(), 4u);
  // What the feed reports is there in the same frame's Update, pressed for that frame only.
  const bool down[] = {false, true, false, false};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(reader->seen[i].wDown, down[i]) << "frame " << i;
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::W));
  engine.System<InputSystem>().UseFeed(nullptr);
  engine.RunFrames(2, kFrame);
  EXPECT_EQ(feed->polls, 4);
}

TEST(InputSystem, BrokenMapOrScriptStopsTheStartWithOneLine) {
  test::TempDir dir;
  struct Case {
    std::string map;     // input.json of the content folder; empty: none
    std::string script;  // the --script file's text; empty: no script
    std::string error;   // what the start says, after the folder's path
  };
  const Case cases[] = {
      {R"({"axes": [{"name": "Vertical", "positive": "Q W"}]})", "",
       "input.json: axes[0] \"Vertical\": field \"positive\": unknown key \"Q W\""},
      {ShippedMapText(), "{\"t\": 0, \"key\": \"W\", \"state\": \"down\"}\n{\"t\": 1, \"kee\": \"W\"}",
       "run.jsonl:2: unknown field \"kee\""},
      {ShippedMapText(), R"({"t": 0, "button": "Jummp", "state": "tap"})",
       "run.jsonl:1: the input map has no button \"Jummp\""},
      {"", R"({"t": 0, "button": "Jump", "state": "tap"})",
       "run.jsonl:1: the input map has no button \"Jump\""},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(dir.path() / "input.json");
    if (!c.map.empty()) dir.Write("input.json", c.map);
    EngineOptions options = WithAssets(dir.path());
    if (!c.script.empty()) options.scriptFile = dir.Write("run.jsonl", c.script);
    Engine engine(options);
    EXPECT_EQ(engine.startupError(), (dir.path() / c.error).string()) << c.error;
  }
  EngineOptions options = WithAssets(kAssets);
  options.scriptFile = dir.path() / "missing.jsonl";
  Engine engine(options);
  EXPECT_EQ(engine.startupError(), options.scriptFile.string() + ": cannot open the input script");
}

TEST(InputSystem, ClicksReachTheWidgetHookAndMissesAreLogged) {
  Engine engine(WithAssets(kAssets));
  LogCapture log;
  std::string error;
  auto script = InputScript::Parse(
      "{\"t\": 0, \"click\": \"Canvas/PausePanel/Resume\"}\n{\"t\": 0.1, \"click\": \"Canvas/Gone\"}\n"
      "{\"t\": 0.2, \"click\": \"Canvas/PausePanel/Resume\"}",
      "clicks.jsonl", error);
  ASSERT_TRUE(script) << error;
  auto& input = engine.System<InputSystem>();
  input.PlayScript(std::move(*script));
  std::vector<std::pair<std::string, int64_t>> clicked;
  input.SetWidgetClickHook([&](const std::string& path) {
    clicked.emplace_back(path, engine.time().frameCount);
    return path != "Canvas/Gone";
  });
  engine.RunFrames(2, kFrame);
  input.SetWidgetClickHook(nullptr);
  engine.RunFrames(3, kFrame);
  EXPECT_EQ(clicked, (std::vector<std::pair<std::string, int64_t>>{{"Canvas/PausePanel/Resume", 1},
                                                                   {"Canvas/Gone", 2}}));
  EXPECT_TRUE(log.Contains("clicks.jsonl:2: no clickable widget at \"Canvas/Gone\""));
  EXPECT_TRUE(log.Contains("clicks.jsonl:3: no user interface to click \"Canvas/PausePanel/Resume\" on"));
}

TEST(InputSystem, FacadesAnswerNothingWithoutAnEngineAndNamesTheMapLacksAreLogged) {
  EXPECT_FALSE(Input::GetButton("Jump"));
  EXPECT_EQ(Input::GetAxis("Vertical"), 0.0f);
  CrossPlatformInputManager::SetButtonDown("Jump");
  EXPECT_FALSE(CrossPlatformInputManager::ButtonExists("Jump"));

  Engine engine(WithAssets(kAssets));
  LogCapture log;
  engine.RunFrames(1, kFrame);
  EXPECT_EQ(Input::GetAxis("Verticle"), 0.0f);
  EXPECT_EQ(Input::GetAxis("Verticle"), 0.0f);
  EXPECT_EQ(log.Count("Input axis \"Verticle\" is not set up in the input map"), 1);
}

TEST(InputSystem, ButtonHandlersFromASceneDriveTheKitAndLetGoWhenHidden) {
  test::TempDir dir;
  dir.Write("input.json", ShippedMapText());
  dir.Write("hud.json", R"({"objects": [
    {"id": "punch", "name": "PunchButton", "components": [{"type": "ButtonHandler", "buttonName": "Punch"}]},
    {"id": "pedal", "name": "Pedal", "components": [{"type": "ButtonHandler", "buttonName": "Throttle"}]}
  ]})");
  Engine engine(WithAssets(dir.path()));
  SceneFile::Load(engine, "hud.json");
  EXPECT_TRUE(CrossPlatformInputManager::ButtonExists("Punch"));  // registered when enabled
  GameObject* button = GameObject::Find("PunchButton");
  GameObject* pedal = GameObject::Find("Pedal");
  ASSERT_TRUE(button && pedal);

  button->GetComponent<ButtonHandler>()->SetDownState();
  pedal->GetComponent<ButtonHandler>()->SetAxisNegativeState();
  engine.RunFrames(1, kFrame);
  EXPECT_TRUE(CrossPlatformInputManager::GetButtonDown("Punch"));
  EXPECT_EQ(CrossPlatformInputManager::GetAxis("Throttle"), -1.0f);

  button->SetActive(false);  // the panel closes under the finger
  pedal->SetActive(false);
  EXPECT_EQ(CrossPlatformInputManager::GetAxis("Throttle"), 0.0f);
  engine.RunFrames(1, kFrame);
  EXPECT_FALSE(CrossPlatformInputManager::GetButton("Punch"));
  EXPECT_TRUE(CrossPlatformInputManager::GetButtonUp("Punch"));
}

TEST(InputSystem, TouchPadAndJoystickFollowThePointer) {
  test::TempDir dir;
  dir.Write("input.json", ShippedMapText());
  dir.Write("controls.json", R"({"objects": [
    {"name": "Look", "components": [{"type": "TouchPad", "sensitivity": 0.5}]},
    {"name": "Stick", "components": [{"type": "TouchJoystick", "centre": [200, 300], "movementRange": 100}]}
  ]})");
  EngineOptions options = WithAssets(dir.path());
  options.scriptFile = dir.Write("touch.jsonl", R"(
{"t": 0.05, "mousePosition": [600, 300]}
{"t": 0.05, "key": "Mouse0", "state": "down"}
{"t": 0.10, "mousePosition": [620, 290]}
{"t": 0.20, "key": "Mouse0", "state": "up"}
{"t": 0.25, "mousePosition": [250, 300]}
{"t": 0.25, "key": "Mouse0", "state": "down"}
{"t": 0.30, "key": "Mouse0", "state": "up"}
)");
  Engine engine(options);
  ASSERT_EQ(engine.startupError(), "");
  SceneFile::Load(engine, "controls.json");
  // After each frame: the kit's look axes and the stick.
  struct After {
    float lookX, lookY, stickX;
  };
  const After frames[] = {
      /* 0.05 */ {0, 0, 0},    // the touch lands far from the stick: the swipe takes it
      /* 0.10 */ {0, 0, 0},    // dragged 20 right and 10 up; reads in the next frame
      /* 0.15 */ {10, 5, 0},
      /* 0.20 */ {0, 0, 0},
      /* 0.25 */ {0, 0, 0.5f}, // a touch 50 pixels right of the stick's centre
      /* 0.30 */ {0, 0, 0},    // let go: the stick springs back
  };
  InputKit& kit = engine.System<InputSystem>().Kit();
  int n = 0;
  for (const After& a : frames) {
    engine.RunFrames(1, kFrame);
    SCOPED_TRACE("frame " + std::to_string(++n));
    EXPECT_FLOAT_EQ(kit.GetAxis("Mouse X"), a.lookX);
    EXPECT_FLOAT_EQ(kit.GetAxis("Mouse Y"), a.lookY);
    EXPECT_FLOAT_EQ(kit.GetAxis("HorizontalJoystick"), a.stickX);
  }
}

}  // namespace
}  // namespace cc
