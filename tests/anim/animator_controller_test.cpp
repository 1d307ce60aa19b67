// Reading animator controller files: what a good file turns into, and the one-line message
// that each kind of broken file gets.

#include "engine/anim/animator_controller.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace cc {
namespace {

// Checks the loader against the shipped walker controller, so an edit to that asset can fail here
// as well as a change to the loader. The runtime tests play the same file and rely on the numbers
// pinned below.
TEST(AnimatorControllerLoad, ExampleControllerReadsAsWritten) {
  // Wrapping the macro in std::string makes + a string concatenation, which two plain literals
  // would not allow.
  auto load = AnimatorController::LoadFile(std::string(CITYCALL_SOURCE_DIR) + "/assets/animators/walker.json");
  // ASSERT rather than EXPECT: the next line dereferences the controller, so a failed load has to
  // end the test here and print the loader's message.
  ASSERT_TRUE(load) << load.error;
  // The reference points into the object that load owns, so load must stay in scope while c is
  // used.
  const AnimatorController& c = *load.controller;

  ASSERT_EQ(c.parameters.size(), 5u);
  // Parameters are looked up by name, so reordering them in the file does not break these checks.
  EXPECT_EQ(c.parameters[c.ParameterIndex("OnGround")].type, AnimatorParameterType::Bool);
  EXPECT_TRUE(c.parameters[c.ParameterIndex("OnGround")].defaultBool);
  EXPECT_EQ(c.parameters[c.ParameterIndex("Punch")].type, AnimatorParameterType::Trigger);

  ASSERT_EQ(c.layers.size(), 2u);
  const AnimatorLayer& base = c.layers[0];
  // defaultState is stored as an index into the layer's states, not as a name, so it is compared
  // with the result of StateIndex.
  EXPECT_EQ(base.defaultState, base.StateIndex("Grounded"));
  const AnimatorState& grounded = base.states[base.StateIndex("Grounded")];
  EXPECT_TRUE(grounded.loop);
  // The velocity table keeps the index of the parameter that drives it. Evaluate takes that
  // parameter's value as its argument and does not read a runtime.
  EXPECT_EQ(grounded.rootVelocity.parameter, c.ParameterIndex("Forward"));
  // The table is linear between points: 0.75 is half way from 0.5 to 1, so z is 1.5 + 0.5 x (5 -
  // 1.5) = 3.25.
  EXPECT_FLOAT_EQ(grounded.rootVelocity.Evaluate(0.75f).z, 3.25f);  // between 1.5 and 5
  EXPECT_FLOAT_EQ(grounded.rootVelocity.Evaluate(2.0f).z, 5.0f);    // the table's end holds
  // Turning has a table of its own, in degrees per second, separate from the one for velocity.
  EXPECT_FLOAT_EQ(grounded.rootAngularVelocity.Evaluate(0.5f), 90.0f);
  ASSERT_EQ(grounded.transitions.size(), 2u);
  // The position in the list matters, because the runtime takes the first transition whose
  // conditions hold. Leaving the ground is therefore expected ahead of the other way out of
  // Grounded.
  EXPECT_EQ(grounded.transitions[0].to, base.StateIndex("Airborne"));
  EXPECT_EQ(grounded.transitions[0].conditions[0].mode, AnimatorConditionMode::IfNot);
  EXPECT_FLOAT_EQ(grounded.transitions[0].duration, 0.1f);

  const AnimatorState& punch = base.states[base.StateIndex("Punch")];
  EXPECT_FALSE(punch.loop);
  // A state without root motion has an empty table, which is different from a table that evaluates
  // to zero velocity.
  EXPECT_TRUE(punch.rootVelocity.Empty());
  EXPECT_TRUE(punch.transitions[0].hasExitTime);

  // The second layer starts at weight 0, so it has no effect until game code raises the weight.
  EXPECT_FLOAT_EQ(c.layers[1].defaultWeight, 0.0f);
  EXPECT_EQ(c.LayerIndex("Phone"), 1);
}

// Covers the inline forms that the walker test does not check: constant root motion, a speed
// parameter, and one event for each kind of argument. The events are written out of time order on
// purpose, to show that loading sorts them.
TEST(AnimatorControllerLoad, FixedMotionEventArgumentsAndSortedEvents) {
  auto load = AnimatorController::Parse(R"({
      "parameters": [{"name": "Mult", "type": "float", "default": 1.5}, {"name": "N", "type": "int", "default": -3}],
      "layers": [{"name": "L", "states": [{
        "name": "S", "length": 2, "speed": 0.5, "speedParameter": "Mult",
        "rootMotion": {"velocity": [0, 0, 2], "angularVelocity": 45},
        "events": [{"time": 0.9, "function": "Text", "argument": "hi"},
                   {"time": 0.1, "function": "Whole", "argument": 3},
                   {"time": 0.5, "function": "Real", "argument": 2.5},
                   {"time": 0.7, "function": "Flag", "argument": true},
                   {"time": 0.8, "function": "Plain"}]}]}]})",
                                        "inline.json");
  ASSERT_TRUE(load) << load.error;
  const AnimatorController& c = *load.controller;
  EXPECT_FLOAT_EQ(c.parameters[0].defaultFloat, 1.5f);
  EXPECT_EQ(c.parameters[1].defaultInt, -3);
  const AnimatorState& s = c.layers[0].states[0];
  // "Mult" is the first declared parameter, so the name has been resolved to index 0 at load time.
  EXPECT_EQ(s.speedParameter, 0);
  // An index of -1 marks a constant velocity. Evaluate then ignores its argument, so even 123
  // gives the written z of 2.
  EXPECT_EQ(s.rootVelocity.parameter, -1);
  EXPECT_FLOAT_EQ(s.rootVelocity.Evaluate(123.0f).z, 2.0f);
  EXPECT_FLOAT_EQ(s.rootAngularVelocity.Evaluate(0.0f), 45.0f);
  ASSERT_EQ(s.events.size(), 5u);
  // Sorted by time the order is Whole (0.1), Real (0.5), Flag (0.7), Plain (0.8), Text (0.9),
  // although Text is written first. The runtime tests expect events in time order too.
  EXPECT_EQ(s.events[0].function, "Whole");
  // std::get throws when the variant holds another type, so these lines check the type as well as
  // the value: 3 is stored as an int, 2.5 as a float.
  EXPECT_EQ(std::get<int>(s.events[0].argument), 3);
  EXPECT_FLOAT_EQ(std::get<float>(s.events[1].argument), 2.5f);
  EXPECT_EQ(std::get<bool>(s.events[2].argument), true);
  // An event without an argument holds std::monostate, so it can be told apart from one whose
  // argument is 0, false or an empty text.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(s.events[3].argument));
  EXPECT_EQ(std::get<std::string>(s.events[4].argument), "hi");
}

TEST(AnimatorControllerLoad, MissingFileIsReported) {
  // The path is used as the prefix of the message exactly as it was passed in, in the same place
  // where Parse puts its second argument.
  auto load = AnimatorController::LoadFile("/nonexistent/dir/hero.json");
  EXPECT_FALSE(load);
  EXPECT_EQ(load.error, "/nonexistent/dir/hero.json: no such animator controller file");
}

// A one-layer controller around a state body, to keep the rows short.
std::string OneState(const std::string& params, const std::string& stateBody, const std::string& more = "") {
  // The body is pasted inside the braces of "Idle" right after its name, so it must be a
  // comma-separated list of fields with no braces and no leading comma. "Run" follows as a valid
  // second state, which gives transitions a real target. The text in more lands after Run's
  // closing brace, still inside the list of states, so it would have to start with a comma.
  return R"({"parameters": [)" + params + R"(], "layers": [{"name": "Base", "states": [{"name": "Idle", )" + stateBody +
         R"(}, {"name": "Run", "length": 1})" + more + "]}]}";
}

// Compares whole messages, not fragments, so rewording a loader message means changing its row
// here. The messages share one shape: file name, then layer and state by name once those are
// known, then the path to the field with list positions counted from 0, as in
// transitions[0].conditions[0].mode.
TEST(AnimatorControllerLoad, BrokenControllersGetOneClearLine) {
  // One parameter of each type, so a row can pair a condition mode with a type it does not fit.
  // The first literal ends in a comma and a space because the two are joined into one JSON list.
  const std::string P = R"({"name": "Fwd", "type": "float"}, {"name": "Go", "type": "bool"}, )"
                        R"({"name": "Hit", "type": "trigger"}, {"name": "Gear", "type": "int"})";
  // Some rows hold more than one mistake and so also fix the order of the checks. The rows with a
  // bad parameter have an empty layer list too, yet the parameter is reported, so parameters are
  // checked before layers. The row with "layer" reports the unknown field, not the missing
  // "layers". Limits are tested on the boundary where there is one: a length of 0, an event at
  // exactly 1 on a looping state, and points at 0, 1, 1, where the repeated 1 is refused at
  // points[2][0] because values must strictly increase.
  const std::string cases[][2] = {
      {"[]", "bad.json: the file must hold one JSON object"},
      {R"({"layers": []})", "bad.json: layers: must be a non-empty list of layers"},
      {R"({"parameters": []})", "bad.json: layers: missing (a controller needs at least one layer)"},
      {R"({"layer": []})", "bad.json: layer: unknown field (expected one of: parameters, layers)"},
      {R"({"parameters": [{"name": "A", "type": "double"}], "layers": []})",
       "bad.json: parameters[0].type: must be one of: float, int, bool, trigger"},
      {R"({"parameters": [{"name": "A", "type": "int"}, {"name": "A", "type": "bool"}], "layers": []})",
       "bad.json: parameters[1].name: parameter \"A\" is declared twice"},
      {R"({"parameters": [{"name": "A", "type": "trigger", "default": false}], "layers": []})",
       "bad.json: parameters[0].default: a trigger has no default (it always starts clear)"},
      {R"({"parameters": [{"name": "A", "type": "int", "default": 1.5}], "layers": []})",
       "bad.json: parameters[0].default: must be a whole number"},
      {R"({"parameters": [{"name": "", "type": "int"}], "layers": []})",
       "bad.json: parameters[0].name: must be a non-empty text"},
      {R"({"layers": [{"name": "Base", "states": []}]})",
       "bad.json: layer \"Base\": states: must be a non-empty list of states"},
      {R"({"layers": [{"name": "Base", "states": [{"name": "A", "length": 1}, {"name": "A", "length": 1}]}]})",
       "bad.json: layer \"Base\": states[1].name: state \"A\" is declared twice"},
      {R"({"layers": [{"name": "Base", "weight": 0.5, "states": [{"name": "A", "length": 1}]}]})",
       "bad.json: layer \"Base\": weight: the first layer always plays at full weight (leave it out or write 1)"},
      {R"({"layers": [{"name": "Base", "defaultState": "Walk", "states": [{"name": "A", "length": 1}]}]})",
       "bad.json: layer \"Base\": defaultState: no state named \"Walk\" in this layer"},
      {OneState(P, R"("loop": true)"), "bad.json: layer \"Base\", state \"Idle\": length: missing"},
      {OneState(P, R"("length": 0)"), "bad.json: layer \"Base\", state \"Idle\": length: must be more than 0 seconds"},
      {OneState(P, R"("length": "long")"), "bad.json: layer \"Base\", state \"Idle\": length: must be a number"},
      {OneState(P, R"("length": 1, "lenght": 2)"),
       "bad.json: layer \"Base\", state \"Idle\": lenght: unknown field (expected one of: name, length, loop, "
       "speed, speedParameter, rootMotion, events, transitions)"},
      {OneState(P, R"("length": 1, "speed": -1)"),
       "bad.json: layer \"Base\", state \"Idle\": speed: must be 0 or more"},
      {OneState(P, R"("length": 1, "speedParameter": "Go")"),
       "bad.json: layer \"Base\", state \"Idle\": speedParameter: parameter \"Go\" is a bool, expected float"},
      {OneState(P, R"("length": 1, "transitions": [{"to": "Walk", "hasExitTime": true}])"),
       "bad.json: layer \"Base\", state \"Idle\": transitions[0].to: no state named \"Walk\" in this layer"},
      {OneState(P, R"("length": 1, "transitions": [{"to": "Run"}])"),
       "bad.json: layer \"Base\", state \"Idle\": transitions[0]: a transition needs conditions or "
       "\"hasExitTime\": true, or it could never be taken"},
      {OneState(P, R"("length": 1, "transitions": [{"to": "Run", "exitTime": 0.5,
            "conditions": [{"parameter": "Go", "mode": "if"}]}])"),
       "bad.json: layer \"Base\", state \"Idle\": transitions[0].exitTime: given without \"hasExitTime\": true"},
      {OneState(P, R"("length": 1, "transitions": [{"to": "Run", "hasExitTime": true, "duration": -0.1}])"),
       "bad.json: layer \"Base\", state \"Idle\": transitions[0].duration: must be 0 or more seconds"},
      {OneState(P, R"("length": 1, "transitions": [{"to": "Run", "hasExitTime": true, "canTransitionToSelf": true}])"),
       "bad.json: layer \"Base\", state \"Idle\": transitions[0].canTransitionToSelf: unknown field (expected one "
       "of: to, conditions, hasExitTime, exitTime, duration, offset)"},
      {OneState(P, R"("length": 1, "transitions": [{"to": "Run",
            "conditions": [{"parameter": "Fwd", "mode": "greter", "value": 1}]}])"),
       "bad.json: layer \"Base\", state \"Idle\": transitions[0].conditions[0].mode: must be one of: if, ifNot, "
       "greater, less, equals, notEqual"},
      {OneState(P, R"("length": 1, "transitions": [{"to": "Run",
            "conditions": [{"parameter": "Speed", "mode": "greater", "value": 1}]}])"),
       "bad.json: layer \"Base\", state \"Idle\": transitions[0].conditions[0].parameter: no parameter named "
       "\"Speed\""},
      {OneState(P, R"("length": 1, "transitions": [{"to": "Run",
            "conditions": [{"parameter": "Fwd", "mode": "if"}]}])"),
       "bad.json: layer \"Base\", state \"Idle\": transitions[0].conditions[0].mode: \"if\" does not apply to "
       "float parameter \"Fwd\" (compare it with a value)"},
      {OneState(P, R"("length": 1, "transitions": [{"to": "Run",
            "conditions": [{"parameter": "Go", "mode": "equals", "value": 1}]}])"),
       "bad.json: layer \"Base\", state \"Idle\": transitions[0].conditions[0].mode: \"equals\" does not apply to "
       "bool parameter \"Go\" (use if or ifNot)"},
      {OneState(P, R"("length": 1, "transitions": [{"to": "Run",
            "conditions": [{"parameter": "Hit", "mode": "ifNot"}]}])"),
       "bad.json: layer \"Base\", state \"Idle\": transitions[0].conditions[0].mode: a trigger can only be tested "
       "with \"if\""},
      {OneState(P, R"("length": 1, "transitions": [{"to": "Run",
            "conditions": [{"parameter": "Fwd", "mode": "less"}]}])"),
       "bad.json: layer \"Base\", state \"Idle\": transitions[0].conditions[0].value: missing (\"less\" compares "
       "with a value)"},
      {OneState(P, R"("length": 1, "transitions": [{"to": "Run",
            "conditions": [{"parameter": "Gear", "mode": "equals", "value": 2.5}]}])"),
       "bad.json: layer \"Base\", state \"Idle\": transitions[0].conditions[0].value: must be a whole number"},
      {OneState(P, R"("length": 1, "transitions": [{"to": "Run",
            "conditions": [{"parameter": "Go", "mode": "if", "value": true}]}])"),
       "bad.json: layer \"Base\", state \"Idle\": transitions[0].conditions[0].value: \"if\" takes no value"},
      {OneState(P, R"("length": 1, "rootMotion": {"velocity": [0, 1]})"),
       "bad.json: layer \"Base\", state \"Idle\": rootMotion.velocity: must be a list of three numbers [x, y, z]"},
      {OneState(P, R"("length": 1, "rootMotion": "fast")"),
       "bad.json: layer \"Base\", state \"Idle\": rootMotion: must be \"none\" or an object"},
      {OneState(P, R"("length": 1, "rootMotion": {"velocity": {"parameter": "Fwd",
            "points": [[0, [0, 0, 0]], [1, [0, 0, 2]], [1, [0, 0, 5]]]}})"),
       "bad.json: layer \"Base\", state \"Idle\": rootMotion.velocity.points[2][0]: parameter values must "
       "increase from point to point"},
      {OneState(P, R"("length": 1, "rootMotion": {"angularVelocity": {"parameter": "Hit", "points": [[0, 1]]}})"),
       "bad.json: layer \"Base\", state \"Idle\": rootMotion.angularVelocity.parameter: parameter \"Hit\" is a "
       "trigger, expected float or int"},
      {OneState(P, R"("length": 1, "loop": true, "events": [{"time": 1, "function": "Step"}])"),
       "bad.json: layer \"Base\", state \"Idle\": events[0].time: must be from 0 up to (not including) 1 on a "
       "looping state"},
      {OneState(P, R"("length": 1, "events": [{"time": 0.5, "function": "Left Foot"}])"),
       "bad.json: layer \"Base\", state \"Idle\": events[0].function: must be a method name (letters, digits, _)"},
      {OneState(P, R"("length": 1, "events": [{"time": 0.5, "function": "Step", "argument": [1]}])"),
       "bad.json: layer \"Base\", state \"Idle\": events[0].argument: must be a whole number, a number, "
       "true/false or a text"},
      {R"({"layers": [{"name": "Base", "states": [{"name": "A", "length": 1}]},
            {"name": "Upper", "states": [{"name": "B", "length": 1, "rootMotion": {"velocity": [0, 0, 1]}}]}]})",
       "bad.json: layer \"Upper\", state \"B\": rootMotion: only states of the first layer move the character"},
      {R"({"layers": [{"name": "Base", "states": [{"name": "A", "length": 1}],
            "anyState": [{"to": "B", "hasExitTime": true}]}]})",
       "bad.json: layer \"Base\": anyState[0].to: no state named \"B\" in this layer"},
  };
  // One broken controller per row and the exact line it must produce.
  for (const auto& [text, message] : cases) {
    // The name given here is not opened as a file; it appears as the prefix of the error.
    auto load = AnimatorController::Parse(text, "bad.json");
    // EXPECT keeps the loop going after a failure, and printing the text shows which row it was,
    // since the rows have no labels.
    EXPECT_FALSE(load) << text;
    EXPECT_EQ(load.error, message) << text;
  }
}

TEST(AnimatorControllerLoad, InvalidJsonNamesTheFile) {
  // The raw string ends before the list and the object are closed, so the JSON parser itself fails
  // and none of the controller checks are reached.
  auto load = AnimatorController::Parse(R"({"layers": [)", "broken.json");
  EXPECT_FALSE(load);
  // rfind with position 0 can match only at the start, which makes this a "starts with" test. The
  // byte offset and whatever follows it are left open, so the test does not depend on the JSON
  // parser's wording.
  EXPECT_EQ(load.error.rfind("broken.json: not valid JSON at byte ", 0), 0u) << load.error;
}

}  // namespace
}  // namespace cc
