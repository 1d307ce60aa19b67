// Input scripts: a script drives the engine input and the kit frame by frame, lines with
// mistakes are refused with their line number, and clicks reach the widget handler.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "engine/input/input_kit.h"
#include "engine/input/input_map.h"
#include "engine/input/input_script.h"
#include "engine/input/input_state.h"
#include "support/temp_dir.h"

namespace cc {
namespace {

// Both the shipped map and the documented example are found from this root.
const std::string kRoot = CITYCALL_SOURCE_DIR;

// A failed load is recorded with EXPECT, because ASSERT cannot be used in a function that returns
// a value. The caller then gets an empty map, so later checks fail in the normal way instead of
// dereferencing nothing.
InputMap ShippedMap() {
  std::string error;
  auto map = InputMap::LoadFile(kRoot + "/assets/input.json", error);
  EXPECT_TRUE(map) << error;
  return map.value_or(InputMap{});
}

// The engine's input poll in miniature: events due by the frame's time, then the polls.
struct ScriptRig {
  // The kit is given a pointer to this member and reads through it later, so a copy of the rig
  // would have a kit that still points at the first rig's engine.
  InputState engine{ShippedMap()};
  InputKit kit;
  InputScriptPlayer player;
  // Holds every path passed to the click handler, whether or not the handler accepted it.
  std::vector<std::string> clicks;
  std::vector<std::string> messages;

  explicit ScriptRig(const std::string& text) {
    std::string error;
    auto script = InputScript::Parse(text, "test.jsonl", error);
    EXPECT_TRUE(script) << error;
    // The test of script comes first so that a failed parse is not dereferenced.
    EXPECT_TRUE(script && script->Validate(engine.Map(), error)) << error;
    // The player takes over the script. After a failed parse it gets an empty one and simply has
    // nothing to play.
    player = InputScriptPlayer(std::move(script).value_or(InputScript{}));
    kit.Configure(engine.Map());
    kit.SetEngineInput(&engine);
  }
  // The order matters: button edges are worked out in the polls, so an event applied after them
  // would show one frame late. The engine is polled before the kit, which reads through to it.
  void Frame(double now, float dt) {
    for (const InputEvent& e : player.Due(now)) {
      const std::string message = ApplyInputEvent(e, "test.jsonl", engine, kit, [&](const std::string& path) {
        clicks.push_back(path);
        // The return value says whether a widget was there to click. Only this one path counts as
        // a widget, so any other click must produce a message.
        return path == "Canvas/PausePanel/Resume";
      });
      // An empty message means that the event was applied.
      if (!message.empty()) messages.push_back(message);
    }
    engine.BeginFrame(dt);
    kit.BeginFrame(dt);
  }
};

// The script is played at 20 frames a second, and each row of the table gives the full state after
// one frame. A change in easing, in edges or in which source wins shows up in the frame where it
// happens.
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
  // "Vertical" moves by 3 * 0.05 = 0.15 a frame: up to 0.45 in three frames with W held, then back
  // to 0 in three. At 0.25 the mouse gives the engine 30 * 0.1 = 3.0 while the kit reads the
  // swipe, 0.4, and both are gone a frame later. The stick stays at -0.5 because no later line
  // moves it.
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
    // The time is multiplied out, not summed, so rounding errors do not build up and each event
    // falls in its intended frame.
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
  // The last events are due at 0.30. The extra frame at 0.35 is there to show that the edges of
  // the tap and the look motion do not linger.
  EXPECT_TRUE(rig.player.Finished());
  EXPECT_EQ(rig.clicks, std::vector<std::string>{"Canvas/PausePanel/Resume"});
  EXPECT_TRUE(rig.messages.empty());
}

// The lines are out of order on purpose. Letters tell the events apart, and the line number joined
// to each shows that sorting by time keeps every event tied to its own line.
TEST(InputScript, EventsComeOutInTimeOrderOnceEach) {
  std::string error;
  auto script = InputScript::Parse(
      "{\"t\": 2, \"click\": \"B\"}\n{\"t\": 1, \"click\": \"A\"}\n{\"t\": 2, \"click\": \"C\"}\n"
      "{\"t\": 0.1, \"click\": \"D\"}",
      "order.jsonl", error);
  ASSERT_TRUE(script) << error;
  InputScriptPlayer player(std::move(*script));
  // Joins the events due into one text such as "B1C3", so a single comparison checks which came
  // out, in what order and from which line. Nothing due gives an empty text.
  auto names = [](std::span<const InputEvent> due) {
    std::string s;
    for (const InputEvent& e : due) s += e.name + std::to_string(e.line);
    return s;
  };
  EXPECT_EQ(names(player.Due(0.0)), "");
  EXPECT_EQ(names(player.Due(6 * (1.0f / 60.0f))), "D4");  // 0.1 reached by six frames' sum
  EXPECT_EQ(names(player.Due(1.5)), "A2");
  // Asking again for the same time gives nothing, since an event is handed out once.
  EXPECT_EQ(names(player.Due(1.5)), "");
  EXPECT_FALSE(player.Finished());
  // A jump in time skips nothing: every event still waiting comes out in one call.
  EXPECT_EQ(names(player.Due(10)), "B1C3");  // same time: the order of the lines
  EXPECT_TRUE(player.Finished());
}

TEST(InputScript, BadLinesAreRefusedWithTheirLineNumber) {
  struct Case {
    const char* text;
    const char* message;
  };
  // Blank lines count, so the broken third line is reported as 3 although it is only the second
  // event. The fields allowed depend on the kind of event: "value" is refused on a "key" line but
  // required on an "axis" line.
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
    // Only a fragment has to match, so rows may leave out the file and line once an earlier row
    // has covered them.
    EXPECT_NE(error.find(c.message), std::string::npos) << c.text << "\n  gave: " << error;
  }
  std::string error;
  EXPECT_FALSE(InputScript::LoadFile("/nonexistent/run.jsonl", error));
  EXPECT_EQ(error, "/nonexistent/run.jsonl: cannot open the input script");
}

// Parse has no map, so a misspelt button gets through it. Validate compares the names with a map,
// and ApplyInputEvent reports what it cannot carry out at the moment of playing.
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

  // Both lines are due in the same frame, which shows that a failed click is reported and does not
  // stop the events after it.
  ScriptRig rig("{\"t\": 0, \"click\": \"Canvas/Nope\"}\n{\"t\": 0, \"axis\": \"Vertical\", \"value\": -0.5}");
  rig.Frame(0, 0.05f);
  EXPECT_EQ(rig.messages, std::vector<std::string>{"test.jsonl:1: no clickable widget at \"Canvas/Nope\""});
  // A scripted axis value is read at once, without easing: at sensitivity 3, one frame of 0.05 s
  // could have moved the axis by only 0.15.
  EXPECT_EQ(rig.engine.GetAxis("Vertical"), -0.5f);
  // This state has no map loaded, so even "Jump", which the shipped map has, is unknown to it.
  InputState state;
  InputKit kit;
  EXPECT_EQ(ApplyInputEvent(script->Events()[0], "v.jsonl", state, kit, nullptr),
            "v.jsonl:1: the input map has no button \"Jump\"");
  // With no click handler at all the event gives a message of its own, different from the one for
  // a path that matches no widget.
  auto click = InputScript::Parse("{\"t\": 0, \"click\": \"Canvas/A\"}", "c.jsonl", error);
  EXPECT_EQ(ApplyInputEvent(click->Events()[0], "c.jsonl", state, kit, nullptr),
            "c.jsonl:1: no user interface to click \"Canvas/A\" on");
}

// A script in parts: the first counts from the start, each part after an "afterLoad" line
// from the load of its scene that follows the moment the line is due; "play" reads another
// script in, its times shifted and its "play" names read from its own folder.
TEST(InputScript, PartsCountFromTheLoadOfTheirSceneAndPlayedScriptsJoinTheirPart) {
  test::TempDir dir;
  dir.Write("walk.jsonl", "{\"t\": 0.5, \"click\": \"W\"}\n{\"t\": 1.0, \"play\": \"inner/jump.jsonl\"}\n");
  dir.Write("inner/jump.jsonl", "# from its own folder\n{\"t\": 0.25, \"click\": \"J\"}\n");
  std::string error;
  // The text comes from memory and so has no folder; dir.path() is passed as the place where its
  // "play" names are looked up.
  auto script = InputScript::Parse(R"({"t": 1, "click": "A"}
{"t": 2, "afterLoad": "City"}
{"t": 0, "play": "walk.jsonl"}
{"t": 0.5, "click": "B"}
{"t": 3, "afterLoad": "Menu"}
{"t": 0, "click": "C"}
)",
                                   "top.jsonl", error, dir.path());
  ASSERT_TRUE(script) << error;
  // The opening part and the two "afterLoad" lines make three. A played script joins the part that
  // plays it and adds none.
  ASSERT_EQ(script->Parts().size(), 3u);
  InputScriptPlayer player(std::move(*script));
  auto names = [&](double now) {
    std::string s;
    for (const InputEvent& e : player.Due(now)) s += e.name;
    return s;
  };
  EXPECT_EQ(names(1.0), "A");
  player.SceneLoaded("City", 1.5);  // before the line's time: not the load it waits for
  EXPECT_EQ(names(2.0), "");
  player.SceneLoaded("Menu", 2.0);  // another scene
  // This load comes after the wait began at 2, so it starts the second part, and the times of that
  // part now count from 2.5.
  player.SceneLoaded("City", 2.5);
  EXPECT_EQ(names(2.9), "");
  // W is due at 2.5 + 0 + 0.5 and B at 2.5 + 0.5, both 3.0. W comes first because its "play" line
  // stands before B.
  EXPECT_EQ(names(3.0), "WB") << "at the same time, in the order the lines were read";
  // Shifts add up through nested scripts: 0 for walk.jsonl, 1.0 for jump.jsonl and 0.25 for the
  // click, so J is due at 2.5 + 1.25 = 3.75.
  EXPECT_EQ(names(3.75), "J");
  // Nothing is due now, but a part still waiting for its scene keeps the player from being
  // finished.
  EXPECT_FALSE(player.Finished());
  EXPECT_EQ(names(5.4), "");
  player.SceneLoaded("Menu", 5.45);  // 2.95 s into its part: too early
  EXPECT_EQ(names(5.5), "");
  // 5.6 is 3.1 s into the second part, past the 3 s of the "afterLoad" line, so this load starts
  // the last part.
  player.SceneLoaded("Menu", 5.6);
  EXPECT_FALSE(player.Finished());
  EXPECT_EQ(names(5.6 + 1.0 / 60), "C");
  EXPECT_TRUE(player.Finished());

  const auto& events = player.Script().Events();
  const auto j = std::find_if(events.begin(), events.end(), [](const InputEvent& e) { return e.name == "J"; });
  ASSERT_NE(j, events.end());
  // Each event remembers the file it was read from, so a message about it can name the played
  // script and not the one that played it. The line number is that of its own file, with the
  // comment line counted.
  EXPECT_EQ(player.Script().SourceOf(*j), (dir.path() / "inner/jump.jsonl").string());
  EXPECT_EQ(j->line, 2);
}

TEST(InputScript, PlayAndAfterLoadLinesAreCheckedWhereTheyStand) {
  test::TempDir dir;
  // Some messages carry the full path of a played file, so the expected text needs the temporary
  // folder in front.
  const std::string d = dir.path().string() + "/";
  dir.Write("self.jsonl", R"({"t": 0, "play": "self.jsonl"})");
  dir.Write("a.jsonl", R"({"t": 0, "play": "b.jsonl"})");
  dir.Write("b.jsonl", "\n{\"t\": 0, \"play\": \"a.jsonl\"}");
  // Builds a chain from d0 to d10 that does come to an end, so only the depth limit can refuse it.
  // d0 is the first level and d7 the eighth, so the line in d7 that plays d8 is the one reported.
  for (int i = 0; i < 10; ++i)
    dir.Write("d" + std::to_string(i) + ".jsonl", "{\"t\": 0, \"play\": \"d" + std::to_string(i + 1) + ".jsonl\"}");
  dir.Write("d10.jsonl", "");
  dir.Write("waits.jsonl", R"({"t": 0, "afterLoad": "GamePlay"})");
  dir.Write("bad.jsonl", "{\"t\": 0, \"key\": \"W\", \"state\": \"down\"}\n{\"t\": 1, \"key\": \"Wx\", \"state\": \"up\"}");
  dir.Write("empty.jsonl", "");
  std::string many;
  for (int i = 0; i <= InputScript::kMaxPlays; ++i) many += R"({"t": 0, "play": "empty.jsonl"})" "\n";
  dir.Write("many.jsonl", many);
  struct Case {
    // These are std::string and not plain pointers because one message is put together from the
    // temporary path at run time.
    std::string text, message;
  };
  // Errors are found where they stand: the file and line of the mistake come first, then "played
  // from" with the line that led there. The leading newline in the bad.jsonl row moves that line
  // to 2, which shows that both numbers are counted separately.
  const Case cases[] = {
      {R"({"t": 0, "play": "self.jsonl"})", "self.jsonl:1: \"self.jsonl\" is already playing here, so it would play itself for ever (played from top.jsonl:1)"},
      {R"({"t": 0, "play": "a.jsonl"})", "b.jsonl:2: \"a.jsonl\" is already playing here"},
      {R"({"t": 0, "play": "d0.jsonl"})", "d7.jsonl:1: scripts play scripts more than 8 deep"},
      {R"({"t": 0, "play": "many.jsonl"})", "many.jsonl:1000: the script plays more than 1000 scripts in all"},
      {R"({"t": 0, "play": "none.jsonl"})", "top.jsonl:1: \"play\": " + d + "none.jsonl: cannot open the input script"},
      {R"({"t": 0, "play": "waits.jsonl"})", "waits.jsonl:1: \"afterLoad\" lines belong in the script the run plays"},
      {"\n" R"({"t": 3, "play": "bad.jsonl"})", "bad.jsonl:2: unknown key \"Wx\" (played from top.jsonl:2)"},
      {R"({"t": 0, "play": "empty.jsonl", "state": "down"})", "top.jsonl:1: unknown field \"state\" for a \"play\" line"},
      {R"({"t": 0, "play": ""})", "top.jsonl:1: \"play\" must be a non-empty text"},
      {R"({"t": 0, "afterLoad": 4})", "top.jsonl:1: \"afterLoad\" must be a non-empty text"},
      {R"({"afterLoad": "GamePlay"})", "top.jsonl:1: every line needs a time"},
      {R"({"t": 0, "afterLoad": "GamePlay", "click": "A"})", "unknown field \"click\" for a \"afterLoad\" line"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(InputScript::Parse(c.text, "top.jsonl", error, dir.path())) << c.text;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.text << "\n  gave: " << error;
  }

  // A played script's times are shifted by its line's; the scene names are checked against the build.
  std::string error;
  auto script = InputScript::Parse("{\"t\": 0.5, \"play\": \"bad.jsonl\"}\n{\"t\": 1, \"afterLoad\": \"Nowhere\"}",
                                   "top.jsonl", error, dir.path());
  ASSERT_FALSE(script) << "the bad key is found first";
  dir.Write("good.jsonl", "{\"t\": 0.25, \"button\": \"Jmup\", \"state\": \"tap\"}");
  script = InputScript::Parse("{\"t\": 0.5, \"play\": \"good.jsonl\"}\n{\"t\": 1, \"afterLoad\": \"Nowhere\"}",
                              "top.jsonl", error, dir.path());
  ASSERT_TRUE(script) << error;
  // The event sits at 0.5 + 0.25 = 0.75. Using at() makes an empty list throw instead of reading
  // past its end.
  EXPECT_DOUBLE_EQ(script->Events().at(0).time, 0.75);
  EXPECT_FALSE(script->Validate(ShippedMap(), error));
  EXPECT_EQ(error, d + "good.jsonl:1: the input map has no button \"Jmup\"");
  EXPECT_FALSE(script->CheckScenes([](const std::string& name) { return name == "GamePlay"; }, error));
  EXPECT_EQ(error, "top.jsonl:2: no scene named \"Nowhere\" in the build list");
}

// Takes the example out of the document and runs it through the same checks as a real script, so
// changing the format or a name in the map without updating the document fails here.
TEST(InputScript, TheDocumentedExampleIsAValidScript) {
  std::ifstream doc(kRoot + "/docs/input-script.md");
  ASSERT_TRUE(doc) << "docs/input-script.md is missing";
  std::stringstream text;
  text << doc.rdbuf();
  const std::string md = text.str();
  // The opening fence must match to the letter, newline included. Renaming the example in the
  // document means changing this text too.
  const std::string fence = "```jsonl script walk.jsonl\n";
  const size_t start = md.find(fence);
  ASSERT_NE(start, std::string::npos) << "no ```jsonl script example in the doc";
  // The search starts behind the opening fence, which itself begins with three backticks and would
  // otherwise be found again.
  const size_t end = md.find("```", start + fence.size());
  ASSERT_NE(end, std::string::npos);
  std::string error;
  // The length leaves out the fence, which is 27 characters long: with start at 100 and end at 200
  // the script begins at 127 and is 73 long.
  auto script = InputScript::Parse(md.substr(start + fence.size(), end - start - fence.size()),
                                   "docs/input-script.md example", error);
  ASSERT_TRUE(script) << error;
  EXPECT_TRUE(script->Validate(ShippedMap(), error)) << error;
  // An example cut down to almost nothing would still parse, so a minimum number of events is
  // required.
  EXPECT_GE(script->Events().size(), 5u);
}

}  // namespace
}  // namespace cc
