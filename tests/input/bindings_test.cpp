// The player's bindings: every shipped action can be played from the keyboard and mouse and
// from a pad; a rebound key acts as the key the game reads, the old key stops, conflicts are
// told, and the choice is stored, survives a restart and resets to the shipped map.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/prefs.h"
#include "engine/input/cross_platform_input_manager.h"
#include "engine/input/input.h"
#include "engine/input/input_system.h"
#include "support/temp_dir.h"

namespace cc {
namespace {

const std::filesystem::path kAssets = std::filesystem::path(CITYCALL_SOURCE_DIR) / "assets";
using Slot = InputState::Slot;

InputMap ShippedMap() {
  std::string error;
  auto map = InputMap::LoadFile((kAssets / "input.json").string(), error);
  EXPECT_TRUE(map) << error;
  return map.value_or(InputMap{});
}

int Action(const InputMap& map, const char* name) {
  const int index = map.FindAction(name);
  EXPECT_GE(index, 0) << name;
  return index;
}

// Reads, in one frame, whether a key pressed in a fresh frame reaches a game key.
bool Reaches(InputState& input, KeyCode player, KeyCode game) {
  input.PressKey(player);
  input.BeginFrame(1.0f / 60);
  const bool held = input.GetKey(game);
  input.ReleaseKey(player);
  input.BeginFrame(1.0f / 60);
  return held;
}

TEST(Bindings, EveryActionHasAKeyboardAndAPadControlAndNoTwoShareADefaultKey) {
  const InputMap map = ShippedMap();
  const std::set<std::string> expected = {
      "moveForward", "moveBack", "moveLeft", "moveRight", "look", "jump", "crouch", "sprint",
      "punch", "kick", "rollJump", "shootingMode", "fire", "switchWeapon", "getInOut", "gearUp",
      "gearDown", "horn", "map", "pause", "answer", "controls"};
  std::set<std::string> seen;
  std::set<KeyCode> defaults;
  for (const ActionEntry& a : map.Actions()) {
    SCOPED_TRACE(a.name);
    seen.insert(a.name);
    EXPECT_FALSE(a.label.empty());
    EXPECT_TRUE(a.key != KeyCode::None || !a.keyText.empty());
    EXPECT_TRUE(a.pad != KeyCode::None || !a.padText.empty());
    for (KeyCode k : {a.key, a.pad}) {
      if (k != KeyCode::None) EXPECT_TRUE(defaults.insert(k).second) << KeyCodeName(k) << " is bound twice";
    }
  }
  EXPECT_EQ(seen, expected);

  // Out of the box each key and pad button reaches the key the game reads.
  InputState input(map);
  for (const ActionEntry& a : map.Actions()) {
    SCOPED_TRACE(a.name);
    for (KeyCode k : {a.key, a.pad}) {
      if (k != KeyCode::None) EXPECT_TRUE(Reaches(input, k, a.gameKey)) << KeyCodeName(k);
    }
  }
}

TEST(Bindings, ARemapMovesTheGameKeyAndLeavesOtherKeysAlone) {
  const InputMap map = ShippedMap();
  InputState input(map);
  const int punch = Action(map, "punch");
  input.SetBinding(punch, Slot::Key, KeyCode::K);

  EXPECT_TRUE(Reaches(input, KeyCode::K, KeyCode::Q));   // K now punches
  EXPECT_FALSE(Reaches(input, KeyCode::Q, KeyCode::Q));  // the old key does not
  EXPECT_TRUE(Reaches(input, KeyCode::JoystickButton2, KeyCode::Q));  // the pad is untouched
  EXPECT_TRUE(Reaches(input, KeyCode::UpArrow, KeyCode::UpArrow));    // unused keys are themselves

  // Two keys on one game key hold it together until the last lets go.
  input.SetBinding(Action(map, "kick"), Slot::Key, KeyCode::K);
  input.PressKey(KeyCode::K);
  input.PressKey(KeyCode::JoystickButton2);
  input.BeginFrame(1.0f / 60);
  EXPECT_TRUE(input.GetKey(KeyCode::E));  // K punches and kicks
  input.ReleaseKey(KeyCode::K);
  input.BeginFrame(1.0f / 60);
  EXPECT_TRUE(input.GetKey(KeyCode::Q));  // the pad still holds the punch
  EXPECT_FALSE(input.GetKey(KeyCode::E));

  // A fixed control cannot be rebound.
  const int look = Action(map, "look");
  input.SetBinding(look, Slot::Key, KeyCode::L);
  EXPECT_EQ(input.Binding(look, Slot::Key), KeyCode::None);

  // Pad triggers read as buttons past half way.
  input.SetPadAxis(0, static_cast<int>(PadAxis::RightTrigger), 0.4f);
  input.BeginFrame(1.0f / 60);
  EXPECT_FALSE(input.GetKey(KeyCode::Mouse0));
  input.SetPadAxis(0, static_cast<int>(PadAxis::RightTrigger), 0.9f);
  input.BeginFrame(1.0f / 60);
  EXPECT_TRUE(input.GetKeyDown(KeyCode::Mouse0));  // fire
}

TEST(Bindings, AReboundKeyIsStoredDrivesItsActionFromAScriptAfterARestartAndResets) {
  test::TempDir dir;
  EngineOptions options;
  options.assetsDir = kAssets;
  options.dataDir = dir.path();
  {
    Engine engine(options);
    auto& input = engine.System<InputSystem>();
    const InputMap& map = input.State().Map();
    EXPECT_TRUE(input.Bind(Action(map, "punch"), Slot::Key, KeyCode::K).empty());
    // Kick onto K as well: the punch that holds it already is named.
    const std::vector<int> conflicts = input.Bind(Action(map, "kick"), Slot::Key, KeyCode::K);
    ASSERT_EQ(conflicts.size(), 1u);
    EXPECT_EQ(map.Actions()[conflicts[0]].name, "punch");
    input.Bind(Action(map, "kick"), Slot::Key, KeyCode::J);
    EXPECT_EQ(engine.prefs().GetString("Settings.Bind.punch.Key"), "K");
  }

  options.scriptFile = dir.Write("punch.jsonl", R"(
{"t": 0, "key": "K", "state": "tap"}
{"t": 0.1, "key": "Q", "state": "tap"}
{"t": 0.14, "key": "J", "state": "tap"}
)");
  struct Reader : Behaviour {
    std::vector<std::pair<bool, bool>> punchKick;
    void Update() override {
      punchKick.emplace_back(CrossPlatformInputManager::GetButtonDown("Punch"),
                             CrossPlatformInputManager::GetButtonDown("Kick"));
    }
  };
  {
    Engine engine(options);
    ASSERT_EQ(engine.startupError(), "");
    auto* reader = engine.CreateObject("Player")->AddComponent<Reader>();
    engine.RunFrames(3, 0.05f);
    const std::vector<std::pair<bool, bool>> expected = {{true, false}, {false, false}, {false, true}};
    EXPECT_EQ(reader->punchKick, expected);

    auto& input = engine.System<InputSystem>();
    input.ResetBindings();
    EXPECT_EQ(input.State().Binding(Action(input.State().Map(), "punch"), Slot::Key), KeyCode::Q);
  }
  options.scriptFile.clear();
  Engine engine(options);
  const InputState& state = engine.System<InputSystem>().State();
  EXPECT_EQ(state.Binding(Action(state.Map(), "punch"), Slot::Key), KeyCode::Q);
  EXPECT_EQ(state.Binding(Action(state.Map(), "kick"), Slot::Key), KeyCode::E);
}

TEST(Bindings, AStoredBindingThisBuildDoesNotKnowKeepsTheDefault) {
  test::TempDir dir;
  EngineOptions options;
  options.assetsDir = kAssets;
  options.dataDir = dir.path();
  {
    Engine engine(options);
    engine.prefs().SetString("Settings.Bind.jump.Pad", "NoSuchButton");
  }
  Engine engine(options);
  const InputState& state = engine.System<InputSystem>().State();
  EXPECT_EQ(state.Binding(Action(state.Map(), "jump"), Slot::Pad), KeyCode::JoystickButton0);
}

}  // namespace
}  // namespace cc
