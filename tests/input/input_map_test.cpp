// The input map file: the shipped map carries every name the game reads, key names read in
// every spelling the map and scripts use, and a broken map is refused with a message that
// points at the file and the entry.
#include <gtest/gtest.h>

#include <string>

#include "engine/input/input_map.h"
#include "engine/input/key_code.h"

namespace cc {
namespace {

// The path hangs on the CITYCALL_SOURCE_DIR macro, so the test reads the real map under assets,
// and an edit to that JSON file can fail it with no change to the code.
const std::string kMapPath = std::string(CITYCALL_SOURCE_DIR) + "/assets/input.json";

// Names are looked up as exact text, spaces and capitals included, so renaming an entry in the map
// fails here. The lookups use EXPECT and print the name, so one run lists all the missing ones.
TEST(InputMap, ShippedMapHasEveryNameTheGameReads) {
  std::string error;
  const auto map = InputMap::LoadFile(kMapPath, error);
  // This has to stop the test, because the lines below dereference the map and a failed load
  // leaves nothing to dereference.
  ASSERT_TRUE(map) << error;
  for (const char* axis :
       {"btn_Scissor", "Horizontal", "Vertical", "Mouse X", "Mouse Y", "Mouse Scroll Wheel",
        "Joystick Move X", "Joystick Move Y", "Joystick Look X", "Joystick Look Y",
        "Xbox R Trigger", "Xbox L Trigger", "Xbox Dpad X", "Xbox Dpad Y"}) {
    EXPECT_TRUE(map->HasAxis(axis)) << axis;
  }
  for (const char* button :
       {"Jump", "Fire", "Zoom", "Use", "Left", "Right", "Forward", "Back", "Toggle Camera",
        "Crouch", "Prone", "Sprint", "Lean Left", "Lean Right", "Throw Grenade", "Reload",
        "Fire Mode", "Melee Attack", "Toggle Flashlight", "Holster Weapon", "Drop Weapon",
        "Bullet Time", "Toggle Deadzone Aiming", "Help", "Main Menu", "Pause",
        "Select Next Weapon", "Select Previous Weapon", "Select Next Grenade", "Select Weapon 1",
        "Select Weapon 9", "Select Weapon 0"}) {
    EXPECT_TRUE(map->HasButton(button)) << button;
  }
  // The keyboard and the pad both steer: "btn_Scissor" has a keys entry and a stick entry.
  const auto& steer = map->AxisEntries("btn_Scissor");
  // AxisEntries gives indexes into Axes(), not the entries themselves. The size is asserted first
  // because steer[0] and steer[1] are read next.
  ASSERT_EQ(steer.size(), 2u);
  // The order counts too: the keys entry must stand before the joystick entry in the file, and
  // swapping them fails these checks.
  EXPECT_EQ(map->Axes()[steer[0]].source, AxisSource::Keys);
  EXPECT_EQ(map->Axes()[steer[0]].positive, KeyCode::D);
  EXPECT_EQ(map->Axes()[steer[1]].source, AxisSource::Joystick);
}

// The text is parsed from memory, and "test.json" serves only as the name for messages. Spellings
// are mixed on purpose ("w", "up", "down arrow", "mouse 0", "left ctrl") so that key names are
// tried through the parser as well.
TEST(InputMap, ReadsEveryFieldOfAnEntry) {
  std::string error;
  const auto map = InputMap::Parse(R"({
    "axes": [
      {"name": "Vertical", "positive": "w", "negative": "S", "altPositive": "up",
       "altNegative": "down arrow", "sensitivity": 2, "gravity": 5, "snap": true, "invert": true},
      {"name": "Vertical", "source": "joystick", "axis": "LeftY", "joystick": 2, "dead": 0.3},
      {"name": "Wheel", "source": "mouse", "axis": "wheel", "sensitivity": 0.5}
    ],
    "buttons": [{"name": "Fire", "keys": ["mouse 0", "left ctrl"]}],
    "kit": {"axes": [{"name": "HorizontalJoystick", "sensitivity": 4, "gravity": 6}]}
  })", "test.json", error);
  ASSERT_TRUE(map) << error;
  // Axes() keeps the order of the file, so indexes 0, 1 and 2 are the keys, joystick and mouse
  // entries.
  const AxisEntry& keys = map->Axes()[0];
  EXPECT_EQ(keys.positive, KeyCode::W);
  EXPECT_EQ(keys.negative, KeyCode::S);
  EXPECT_EQ(keys.altPositive, KeyCode::UpArrow);
  EXPECT_EQ(keys.altNegative, KeyCode::DownArrow);
  EXPECT_FLOAT_EQ(keys.sensitivity, 2);
  EXPECT_FLOAT_EQ(keys.gravity, 5);
  EXPECT_TRUE(keys.snap);
  EXPECT_TRUE(keys.invert);
  const AxisEntry& pad = map->Axes()[1];
  EXPECT_EQ(pad.source, AxisSource::Joystick);
  // The pad axis is held as a plain int, hence the cast; the map may give it as a name, as here,
  // or as a number from 0 to 7.
  EXPECT_EQ(pad.padAxis, static_cast<int>(PadAxis::LeftY));
  EXPECT_EQ(pad.joystick, 2);
  EXPECT_FLOAT_EQ(pad.dead, 0.3f);
  EXPECT_FLOAT_EQ(pad.sensitivity, 1);  // the joystick default
  EXPECT_EQ(map->Axes()[2].mouseAxis, MouseAxis::Wheel);
  // Entries that share a name add up instead of replacing one another: two of the three axes are
  // called "Vertical", so the lookup gives two indexes.
  EXPECT_EQ(map->AxisEntries("Vertical").size(), 2u);
  // Comparing whole vectors also checks that the keys keep the order in which the map lists them.
  EXPECT_EQ(map->Buttons()[0].keys, (std::vector<KeyCode>{KeyCode::Mouse0, KeyCode::LeftControl}));
  ASSERT_EQ(map->KitAxes().size(), 1u);
  EXPECT_FLOAT_EQ(map->KitAxes()[0].gravity, 6);
}

// Each text holds one mistake, and its message is a fragment that must occur somewhere in the
// error. Later rows therefore leave out the file or the entry where an earlier row has covered
// that part.
TEST(InputMap, BrokenMapsNameFileEntryAndField) {
  struct Case {
    const char* text;
    const char* message;
  };
  // Entry indexes count from 0: in the "Wx" row the first entry passes with a name alone, and the
  // error names axes[1]. Limits are tried at or just past the edge: "dead" takes 0 but not 1, and
  // a joystick axis of 8 is one beyond the last.
  const Case cases[] = {
      {"{\"axes\": [", "map.json: not valid JSON"},
      {"[]", "map.json: the input map must be a JSON object"},
      {R"({"axis": []})", "map.json: unknown field \"axis\""},
      {R"({"axes": {}})", "map.json: \"axes\" must be a list"},
      {R"({"axes": [3]})", "map.json: axes[0]: each entry must be a JSON object"},
      {R"({"axes": [{"positive": "W"}]})", "map.json: axes[0]: missing field \"name\""},
      {R"({"axes": [{"name": "Vertical"}, {"name": "Vertical", "positive": "Wx"}]})",
       "map.json: axes[1] \"Vertical\": field \"positive\": unknown key \"Wx\""},
      {R"({"axes": [{"name": "V", "sensitivty": 3}]})", "axes[0] \"V\": unknown field \"sensitivty\""},
      {R"({"axes": [{"name": "V", "gravity": "fast"}]})", "field \"gravity\" must be a number"},
      {R"({"axes": [{"name": "V", "sensitivity": -1}]})", "field \"sensitivity\" is -1, outside"},
      {R"({"axes": [{"name": "V", "source": "joystick", "dead": 1}]})", "field \"dead\" is 1, outside [0, 1)"},
      {R"({"axes": [{"name": "V", "source": "wheel"}]})", "field \"source\" must be"},
      {R"({"axes": [{"name": "V", "source": "mouse", "axis": "z"}]})", "a mouse axis must be"},
      {R"({"axes": [{"name": "V", "source": "joystick", "axis": 8}]})", "a joystick axis must be 0..7"},
      {R"({"axes": [{"name": "V", "source": "joystick", "joystick": 5}]})", "field \"joystick\" is 5"},
      {R"({"axes": [{"name": "V", "source": "mouse", "positive": "W"}]})",
       "field \"positive\" belongs to keys axes only"},
      {R"({"axes": [{"name": "V", "axis": 1}]})", "a keys axis takes no \"axis\""},
      {R"({"axes": [{"name": "V", "snap": 1}]})", "field \"snap\" must be true or false"},
      {R"({"buttons": [{"name": "Jump", "keys": []}]})", "buttons[0] \"Jump\": field \"keys\" must be a list"},
      {R"({"buttons": [{"name": "Jump", "keys": ["Space", 4]}]})", "field \"keys\" must be a key name"},
      {R"({"buttons": [{"name": "Jump", "keys": ["None"]}]})", "unknown key \"None\""},
      {R"({"kit": []})", "\"kit\" must be an object with only a list \"axes\""},
      {R"({"kit": {"axes": [{"name": "H", "smooth": 1}]}})", "kit.axes[0] \"H\": unknown field \"smooth\""},
  };
  for (const Case& c : cases) {
    // A fresh string for each case keeps the message of one case from satisfying the search of the
    // next.
    std::string error;
    EXPECT_FALSE(InputMap::Parse(c.text, "map.json", error)) << c.text;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.text << "\n  gave: " << error;
  }
  std::string error;
  // A file that cannot be opened is reported as such, with the path in front, and not as broken
  // JSON.
  EXPECT_FALSE(InputMap::LoadFile("/nonexistent/input.json", error));
  EXPECT_EQ(error, "/nonexistent/input.json: cannot open the input map");
}

TEST(KeyCode, ReadsTheSpellingsOfMapsAndScripts) {
  struct Case {
    const char* name;
    KeyCode key;
  };
  // A bare digit is the top row and a bracketed one the keypad, so "0" gives Alpha0 and "[3]"
  // gives Keypad3. A lone "left" is the arrow, while "left shift" is the modifier.
  const Case cases[] = {
      {"LeftShift", KeyCode::LeftShift}, {"left shift", KeyCode::LeftShift},
      {"page up", KeyCode::PageUp},      {"PageDown", KeyCode::PageDown},
      {"space", KeyCode::Space},         {"enter", KeyCode::Return},
      {"up", KeyCode::UpArrow},          {"left", KeyCode::LeftArrow},
      {"0", KeyCode::Alpha0},            {"Alpha7", KeyCode::Alpha7},
      {"[3]", KeyCode::Keypad3},         {"f", KeyCode::F},
      {"F12", KeyCode::F12},             {"mouse 1", KeyCode::Mouse1},
      {"joystick button 19", KeyCode::JoystickButton19}, {"escape", KeyCode::Escape},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeyCodeFromName(c.name), c.key) << c.name;
  }
  // "None" is refused although the code exists, so a map cannot bind it. "joystick button 20" is
  // one past the last button, and "Shift" does not say which side.
  for (const char* bad : {"", "None", "Shift", "joystick button 20", "Mouse5", "Alpha10"}) {
    EXPECT_FALSE(KeyCodeFromName(bad)) << bad;
  }
  // Every code reads back from its own name.
  for (int i = 1; i < kKeyCodeCount; ++i) {
    // The cast relies on the codes running without gaps up to kKeyCodeCount - 1. Code 0 is left
    // out.
    const auto key = static_cast<KeyCode>(i);
    // A new key needs a name that KeyCodeFromName can read. Two keys with one name would fail
    // here, since that name can lead back to only one of them.
    EXPECT_EQ(KeyCodeFromName(KeyCodeName(key)), key) << KeyCodeName(key);
  }
  EXPECT_EQ(MouseButtonKey(2), KeyCode::Mouse2);
  // Pad buttons run from 0 to 19, and an index past the end gives None instead of the code of some
  // other key.
  EXPECT_EQ(PadButtonKey(20), KeyCode::None);
}

}  // namespace
}  // namespace cc
