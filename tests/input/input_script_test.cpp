// Input scripts: a script drives the engine input and the kit frame by frame, lines with
// mistakes are refused with their line number, and clicks reach the widget handler.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/input/input_kit.h"
#include "engine/input/input_map.h"
#include "engine/input/input_script.h"
#include "engine/input/input_state.h"

namespace cc {
namespace {

const std::string kRoot = CITYCALL_SOURCE_DIR;

InputMap ShippedMap() {
  std::string error;
  auto map = InputMap::LoadFile(kRoot + "/assets/input.json", error);
  EXPECT_TRUE(map) << error;
  return map.value_or(InputMap{});
}

// The engine's input poll in miniature: events due by the frame's time, then the polls.
struct ScriptRig {
  InputState engine{ShippedMap()};
  InputKit kit;
  InputScriptPlayer player;
  std::vector<std::string> clicks;
  std::vector<std::string> messages;

  explicit ScriptRig(const std::string& text) {
    std::string error;
    auto script = InputScript::Parse(text, "test.jsonl", error);
    EXPECT_TRUE(script) << error;
    EXPECT_TRUE(script && script->Validate(engine.Map(), error)) << error;
    player = InputScriptPlayer(std::move(script).value_or(InputScript{}));
    kit.Configure(engine.Map());
    kit.SetEngineInput(&engine);
  }
  void Frame(double now, float dt) {
    for (const InputEvent& e : player.Due(now)) {
      const std::string message = ApplyInputEvent(e, "test.jsonl", engine, kit, [&](const std::string& path) {
        clicks.push_back(path);
        return path == "Canvas/PausePanel/Resume";
      });
      if (!message.empty()) messages.push_back(message);
    }
    engine.BeginFrame(dt);
    kit.BeginFrame(dt);
  }
};

TEST(InputScript, DrivesPressedHeldReleasedAndAxesFrameByFrame) {
  ScriptRig rig(R"(# walk forward, press jump on screen, let go, look around
{"t": 0.05, "key": "W", "state": "down"}
{"t": 0.10, "kitButton": "Jump", "state": "down"}

{"t": 0.20, "kitButton": "Jump", "state": "up"}
{"t": 0.20, "key": "W", "state": "up"}
{"t": 0.20, "kitAxis": "HorizontalJoystick", "value": -0.5}
{"t": 0.25, "mouse": [30, 0]}
{"t": 0.25, "swipe": [0.4, 0]}
{"t": 0.30, "button": "Jump", "state": "tap"}
{"t": 0.30, "click": "Canvas/PausePanel/Resume"}
)");
  struct Expect {
    bool wHeld, wDown, wUp;
    float vertical;  // "Vertical": sensitivity 3 and gravity 3 in the shipped map
    bool kitJumpDown, kitJumpHeld, kitJumpUp;  // at 0.30 the kit reads the engine's "Jump"
    float stick;       // kit "HorizontalJoystick"
    float kitLook;     // kit "Mouse X": the swipe when there is one, else the mouse
    float engineLook;  // engine "Mouse X": 0.1 a pixel
    bool engineJumpDown;
  };
  const Expect frames[] = {
      /* 0.00 */ {false, false, false, 0.00f, false, false, false, 0.0f, 0.0f, 0.0f, false},
      /* 0.05 */ {true, true, false, 0.15f, false, false, false, 0.0f, 0.0f, 0.0f, false},
      /* 0.10 */ {true, false, false, 0.30f, true, true, false, 0.0f, 0.0f, 0.0f, false},
      /* 0.15 */ {true, false, false, 0.45f, false, true, false, 0.0f, 0.0f, 0.0f, false},
      /* 0.20 */ {false, false, true, 0.30f, false, false, true, -0.5f, 0.0f, 0.0f, false},
      /* 0.25 */ {false, false, false, 0.15f, false, false, false, -0.5f, 0.4f, 3.0f, false},
      /* 0.30 */ {false, false, false, 0.00f, true, true, true, -0.5f, 0.0f, 0.0f, true},
      /* 0.35 */ {false, false, false, 0.00f, false, false, false, -0.5f, 0.0f, 0.0f, false},
  };
  constexpr float dt = 0.05f;
  for (int k = 0; k < static_cast<int>(std::size(frames)); ++k) {
    rig.Frame(k * 0.05, dt);
    const Expect& x = frames[k];
    SCOPED_TRACE("frame at " + std::to_string(k * 0.05) + " s");
    EXPECT_EQ(rig.engine.GetKey(KeyCode::W), x.wHeld);
    EXPECT_EQ(rig.engine.GetKeyDown(KeyCode::W), x.wDown);
    EXPECT_EQ(rig.engine.GetKeyUp(KeyCode::W), x.wUp);
    EXPECT_NEAR(rig.engine.GetAxis("Vertical"), x.vertical, 1e-5);
    EXPECT_EQ(rig.kit.GetButtonDown("Jump"), x.kitJumpDown);
    EXPECT_EQ(rig.kit.GetButton("Jump"), x.kitJumpHeld);
    EXPECT_EQ(rig.kit.GetButtonUp("Jump"), x.kitJumpUp);
    EXPECT_FLOAT_EQ(rig.kit.GetAxis("HorizontalJoystick"), x.stick);
    EXPECT_FLOAT_EQ(rig.kit.GetAxis("Mouse X"), x.kitLook);
    EXPECT_FLOAT_EQ(rig.engine.GetAxis("Mouse X"), x.engineLook);
    EXPECT_EQ(rig.engine.GetButtonDown("Jump"), x.engineJumpDown);
    // A tap of the engine button reads as held and let go in its one frame.
    EXPECT_EQ(rig.engine.GetButtonUp("Jump"), x.engineJumpDown);
  }
  EXPECT_TRUE(rig.player.Finished());
  EXPECT_EQ(rig.clicks, std::vector<std::string>{"Canvas/PausePanel/Resume"});
  EXPECT_TRUE(rig.messages.empty());
}

TEST(InputScript, EventsComeOutInTimeOrderOnceEach) {
  std::string error;
  auto script = InputScript::Parse(
      "{\"t\": 2, \"click\": \"B\"}\n{\"t\": 1, \"click\": \"A\"}\n{\"t\": 2, \"click\": \"C\"}\n"
      "{\"t\": 0.1, \"click\": \"D\"}",
      "order.jsonl", error);
  ASSERT_TRUE(script) << error;
  InputScriptPlayer player(std::move(*script));
  auto names = [](std::span<const InputEvent> due) {
    std::string s;
    for (const InputEvent& e : due) s += e.name + std::to_string(e.line);
    return s;
  };
  EXPECT_EQ(names(player.Due(0.0)), "");
  EXPECT_EQ(names(player.Due(6 * (1.0f / 60.0f))), "D4");  // 0.1 reached by six frames' sum
  EXPECT_EQ(names(player.Due(1.5)), "A2");
  EXPECT_EQ(names(player.Due(1.5)), "");
  EXPECT_FALSE(player.Finished());
  EXPECT_EQ(names(player.Due(10)), "B1C3");  // same time: the order of the lines
  EXPECT_TRUE(player.Finished());
}

TEST(InputScript, BadLinesAreRefusedWithTheirLineNumber) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"{\"t\": 0, \"key\": \"W\", \"state\": \"down\"}\n\n{\"t\": 1, \"key\": \"W\"", "s.jsonl:3: not valid JSON"},
      {"[1, 2]", "s.jsonl:1: each line must be one JSON object"},
      {R"({"key": "W", "state": "down"})", "s.jsonl:1: every line needs a time \"t\""},
      {R"({"t": -1, "click": "A"})", "every line needs a time \"t\" in seconds, 0 or more"},
      {R"({"t": "1", "click": "A"})", "every line needs a time"},
      {R"({"t": 1})", "s.jsonl:1: no event: give one of key, button"},
      {R"({"t": 1, "key": "W", "click": "A", "state": "down"})", "one event a line: both \"key\" and \"click\""},
      {R"({"t": 1, "key": "W", "state": "down", "value": 1})", "unknown field \"value\" for a \"key\" line"},
      {R"({"t": 1, "key": "Wx", "state": "down"})", "unknown key \"Wx\""},
      {R"({"t": 1, "key": 7, "state": "down"})", "\"key\" must be a non-empty text"},
      {R"({"t": 1, "kitButton": "Jump"})", "missing \"state\" (\"down\", \"up\" or \"tap\")"},
      {R"({"t": 1, "button": "Jump", "state": "pressed"})", "\"state\" must be \"down\", \"up\" or \"tap\", not \"pressed\""},
      {R"({"t": 1, "axis": "Vertical"})", "missing \"value\""},
      {R"({"t": 1, "kitAxis": "Steer", "value": "full"})", "\"value\" must be a number"},
      {R"({"t": 1, "mouse": [1]})", "\"mouse\" must be a pair of numbers [x, y]"},
      {R"({"t": 1, "swipe": [1, 2], "axes": ["Mouse X"]})", "\"axes\" must be two kit axis names"},
      {R"({"t": 1, "padAxis": "LeftZ", "value": 1})", "\"padAxis\" must be 0..7 or a pad axis name"},
      {R"({"t": 1, "padAxis": "LeftY", "value": 1, "pad": 7})", "\"pad\" must be 0..3"},
      {R"({"t": 1, "click": ""})", "\"click\" must be a non-empty text"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(InputScript::Parse(c.text, "s.jsonl", error)) << c.text;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.text << "\n  gave: " << error;
  }
  std::string error;
  EXPECT_FALSE(InputScript::LoadFile("/nonexistent/run.jsonl", error));
  EXPECT_EQ(error, "/nonexistent/run.jsonl: cannot open the input script");
}

TEST(InputScript, NamesTheMapLacksAndMissingWidgetsAreReported) {
  std::string error;
  auto script = InputScript::Parse(
      "{\"t\": 0, \"button\": \"Jump\", \"state\": \"down\"}\n"
      "{\"t\": 0, \"button\": \"Jmup\", \"state\": \"down\"}\n",
      "v.jsonl", error);
  ASSERT_TRUE(script) << error;
  EXPECT_FALSE(script->Validate(ShippedMap(), error));
  EXPECT_EQ(error, "v.jsonl:2: the input map has no button \"Jmup\"");
  auto axis = InputScript::Parse("{\"t\": 0, \"axis\": \"Vertcal\", \"value\": 1}", "v.jsonl", error);
  ASSERT_TRUE(axis) << error;
  EXPECT_FALSE(axis->Validate(ShippedMap(), error));
  EXPECT_EQ(error, "v.jsonl:1: the input map has no axis \"Vertcal\"");

  ScriptRig rig("{\"t\": 0, \"click\": \"Canvas/Nope\"}\n{\"t\": 0, \"axis\": \"Vertical\", \"value\": -0.5}");
  rig.Frame(0, 0.05f);
  EXPECT_EQ(rig.messages, std::vector<std::string>{"test.jsonl:1: no clickable widget at \"Canvas/Nope\""});
  EXPECT_EQ(rig.engine.GetAxis("Vertical"), -0.5f);
  InputState state;
  InputKit kit;
  EXPECT_EQ(ApplyInputEvent(script->Events()[0], "v.jsonl", state, kit, nullptr),
            "v.jsonl:1: the input map has no button \"Jump\"");
  auto click = InputScript::Parse("{\"t\": 0, \"click\": \"Canvas/A\"}", "c.jsonl", error);
  EXPECT_EQ(ApplyInputEvent(click->Events()[0], "c.jsonl", state, kit, nullptr),
            "c.jsonl:1: no user interface to click \"Canvas/A\" on");
}

TEST(InputScript, TheDocumentedExampleIsAValidScript) {
  std::ifstream doc(kRoot + "/docs/input-script.md");
  ASSERT_TRUE(doc) << "docs/input-script.md is missing";
  std::stringstream text;
  text << doc.rdbuf();
  const std::string md = text.str();
  const std::string fence = "```jsonl script\n";
  const size_t start = md.find(fence);
  ASSERT_NE(start, std::string::npos) << "no ```jsonl script example in the doc";
  const size_t end = md.find("```", start + fence.size());
  ASSERT_NE(end, std::string::npos);
  std::string error;
  auto script = InputScript::Parse(md.substr(start + fence.size(), end - start - fence.size()),
                                   "docs/input-script.md example", error);
  ASSERT_TRUE(script) << error;
  EXPECT_TRUE(script->Validate(ShippedMap(), error)) << error;
  EXPECT_GE(script->Events().size(), 5u);
}

}  // namespace
}  // namespace cc
