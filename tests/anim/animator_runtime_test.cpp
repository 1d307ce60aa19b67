// The run-time state of one animated character: transitions, triggers, exit times, restarts,
// layer weights, root motion, damping and events.

#include "engine/anim/animator_runtime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace cc {
namespace {

// The step of a 60 Hz frame. It has no exact float value, so tests that need times to land exactly
// on a limit use steps such as 0.125 or 0.25 instead.
constexpr float kFrame = 1.0f / 60.0f;

// Parses inline JSON for the tests below. It uses EXPECT because gtest's ASSERT macros cannot be
// used in a function that returns a value; a bad controller is therefore reported here, but the
// caller still goes on.
std::shared_ptr<const AnimatorController> Load(const std::string& json) {
  auto load = AnimatorController::Parse(json, "test.json");
  EXPECT_TRUE(load) << load.error;
  return load.controller;
}

// The shipped controller that the loader test checks, for tests that need realistic states,
// crossfades and footstep events.
std::shared_ptr<const AnimatorController> Walker() {
  auto load = AnimatorController::LoadFile(std::string(CITYCALL_SOURCE_DIR) + "/assets/animators/walker.json");
  EXPECT_TRUE(load) << load.error;
  return load.controller;
}

// Plays a stretch of time in equal updates. Rounding matters: 0.2 s divided by 1/60 may come out
// slightly under 12 in float, and cutting it off would lose a whole update. Events and root motion
// belong to a single update, so after Step just those of the last one can be read; tests that need
// them all loop by themselves.
void Step(AnimatorRuntime& anim, float seconds, float dt = kFrame) {
  for (int i = 0, n = static_cast<int>(std::lround(seconds / dt)); i < n; ++i) anim.Update(dt);
}

// Copies the names of the events fired by the latest update, so the result stays usable after the
// next Update replaces that list.
std::vector<std::string> EventNames(const AnimatorRuntime& anim) {
  std::vector<std::string> names;
  for (const FiredAnimationEvent& e : anim.FiredEvents()) names.push_back(e.event->function);
  return names;
}

TEST(AnimatorRuntime, TriggerFiresOneTransitionAndIsConsumed) {
  AnimatorRuntime anim(Walker());
  // The default state is current as soon as the runtime is built, before the first Update.
  ASSERT_TRUE(anim.CurrentStateInfo(0).IsName("Grounded"));
  ASSERT_TRUE(anim.SetTrigger("Punch"));
  // GetBool also reads triggers, which lets the test see whether one is still waiting.
  EXPECT_TRUE(anim.GetBool("Punch"));
  anim.Update(kFrame);
  // A single update is enough to make Punch the current state. Later checks lean on this when one
  // update without a punch is taken as proof that no trigger was waiting.
  EXPECT_TRUE(anim.CurrentStateInfo(0).IsName("Punch"));
  EXPECT_FALSE(anim.GetBool("Punch")) << "a trigger that fired a transition is used up";

  Step(anim, 0.6f + 0.15f + 0.1f);  // the punch ends and fades back
  EXPECT_TRUE(anim.CurrentStateInfo(0).IsName("Grounded"));
  // One more second gives a trigger that had wrongly survived plenty of updates in which to start
  // a second punch.
  Step(anim, 1.0f);
  EXPECT_TRUE(anim.CurrentStateInfo(0).IsName("Grounded")) << "no second punch from the same trigger";

  // A trigger that no transition can take yet waits until one can.
  anim.SetBool("OnGround", false);
  // Twelve updates, enough to take the transition and finish its 0.1 s crossfade into Airborne.
  Step(anim, 0.2f);
  ASSERT_TRUE(anim.CurrentStateInfo(0).IsName("Airborne"));
  anim.SetTrigger("Punch");
  // Thirty updates in Airborne pass without using the trigger, and time alone does not clear it.
  Step(anim, 0.5f);
  EXPECT_TRUE(anim.GetBool("Punch"));
  anim.SetBool("OnGround", true);
  // Eight updates leave room for the landing to be noticed, for the fade back to Grounded, and for
  // Grounded to take the waiting trigger.
  Step(anim, 0.1f + 2 * kFrame);
  EXPECT_TRUE(anim.CurrentStateInfo(0).IsName("Punch"));
  EXPECT_FALSE(anim.GetBool("Punch"));

  // ResetTrigger withdraws a trigger before it is used.
  Step(anim, 1.0f);
  anim.SetTrigger("Punch");
  // The full second above brought the character back to Grounded, where a trigger would be taken
  // in the very next update. Staying in Grounded after one update shows that the reset worked.
  anim.ResetTrigger("Punch");
  anim.Update(kFrame);
  EXPECT_TRUE(anim.CurrentStateInfo(0).IsName("Grounded"));
}

// Both layers wait for the same trigger. It has to be cleared after the layers have chosen their
// transitions; if the first layer cleared it on the spot, Upper would stay in Aim.
TEST(AnimatorRuntime, OneTriggerReachesEveryLayerInTheSameUpdate) {
  AnimatorRuntime anim(Load(R"({
      "parameters": [{"name": "Hit", "type": "trigger"}],
      "layers": [
        {"name": "Base", "states": [{"name": "Idle", "length": 1, "loop": true,
           "transitions": [{"to": "Flinch", "conditions": [{"parameter": "Hit", "mode": "if"}]}]},
          {"name": "Flinch", "length": 1}]},
        {"name": "Upper", "states": [{"name": "Aim", "length": 1, "loop": true,
           "transitions": [{"to": "Drop", "conditions": [{"parameter": "Hit", "mode": "if"}]}]},
          {"name": "Drop", "length": 1}]}]})"));
  anim.SetTrigger("Hit");
  anim.Update(kFrame);
  EXPECT_TRUE(anim.CurrentStateInfo(0).IsName("Flinch"));
  EXPECT_TRUE(anim.CurrentStateInfo(1).IsName("Drop"));
  EXPECT_FALSE(anim.GetBool("Hit"));
}

// Each row sets parameters on a fresh runtime and names the state the first update lands in.
TEST(AnimatorRuntime, ConditionsChooseTheFirstTransitionThatHolds) {
  // The defaults are picked so that nothing fires by itself: Gear starts at 1, which fails its
  // notEqual 1 condition, and Speed starts at 0, which is neither above 0.5 nor below -0.1. The
  // transitions have no duration, so the target is already current after one update.
  const std::string json = R"({
      "parameters": [{"name": "Speed", "type": "float"}, {"name": "Gear", "type": "int", "default": 1},
                     {"name": "Armed", "type": "bool"}, {"name": "Dead", "type": "trigger"}],
      "layers": [{"name": "Base", "defaultState": "Idle",
        "anyState": [{"to": "Die", "conditions": [{"parameter": "Dead", "mode": "if"}]}],
        "states": [
          {"name": "Idle", "length": 1, "loop": true, "transitions": [
            {"to": "Run", "conditions": [{"parameter": "Speed", "mode": "greater", "value": 0.5}]},
            {"to": "Back", "conditions": [{"parameter": "Speed", "mode": "less", "value": -0.1}]},
            {"to": "Third", "conditions": [{"parameter": "Gear", "mode": "equals", "value": 3}]},
            {"to": "Shift", "conditions": [{"parameter": "Gear", "mode": "notEqual", "value": 1},
                                           {"parameter": "Armed", "mode": "ifNot"}]},
            {"to": "Aim", "conditions": [{"parameter": "Armed", "mode": "if"},
                                         {"parameter": "Speed", "mode": "less", "value": 0.5}]}]},
          {"name": "Run", "length": 1}, {"name": "Back", "length": 1}, {"name": "Third", "length": 1},
          {"name": "Shift", "length": 1}, {"name": "Aim", "length": 1}, {"name": "Die", "length": 1}]}]})";
  // A function rather than a single value, because some rows have to set two parameters together.
  struct Row {
    const char* what;
    std::function<void(AnimatorRuntime&)> set;
    const char* expected;
  };
  // Some rows make several transitions possible at once to test the order. With Gear at 3 both
  // Third and Shift hold, and Third wins because it is listed earlier.
  const Row rows[] = {
      {"nothing set", [](AnimatorRuntime&) {}, "Idle"},
      {"greater: just above", [](AnimatorRuntime& a) { a.SetFloat("Speed", 0.51f); }, "Run"},
      {"greater: equal is not greater", [](AnimatorRuntime& a) { a.SetFloat("Speed", 0.5f); }, "Idle"},
      {"less", [](AnimatorRuntime& a) { a.SetFloat("Speed", -0.2f); }, "Back"},
      {"int equals", [](AnimatorRuntime& a) { a.SetInteger("Gear", 3); }, "Third"},
      {"notEqual with ifNot", [](AnimatorRuntime& a) { a.SetInteger("Gear", 2); }, "Shift"},
      {"notEqual blocked by its second condition",
       [](AnimatorRuntime& a) {
         // Shift passes its first condition (2 is not 1) but fails ifNot on Armed, which shows
         // that conditions are joined by "and". The search then goes on to Aim, which holds
         // because Armed is set and Speed 0 is below 0.5.
         a.SetInteger("Gear", 2);
         a.SetBool("Armed", true);
       },
       "Aim"},
      {"bool if", [](AnimatorRuntime& a) { a.SetBool("Armed", true); }, "Aim"},
      {"earlier transition wins",
       [](AnimatorRuntime& a) {
         // Run, Third and Shift would all hold here; Run is first in the list.
         a.SetFloat("Speed", 1);
         a.SetInteger("Gear", 3);
       },
       "Run"},
      {"any-state comes first",
       [](AnimatorRuntime& a) {
         // Idle's own transition to Run holds as well, so ending in Die shows that the any-state
         // list is searched before the state's own.
         a.SetFloat("Speed", 1);
         a.SetTrigger("Dead");
       },
       "Die"},
  };
  for (const Row& row : rows) {
    // A new runtime for each row, so no parameter, trigger or state carries over from the row
    // before.
    AnimatorRuntime anim(Load(json));
    row.set(anim);
    anim.Update(kFrame);
    EXPECT_EQ(anim.CurrentStateInfo(0).name, row.expected) << row.what;
  }
}

// Down is a bool and is not used up, so the any-state condition holds in every update while the
// character falls. That makes the setting visible: without it the fall plays on, with it the state
// is restarted again and again.
TEST(AnimatorRuntime, AnyStateDoesNotRestartItsOwnTargetUnlessAllowed) {
  const char* json = R"({
      "parameters": [{"name": "Down", "type": "bool"}],
      "layers": [{"name": "Base",
        "anyState": [{"to": "Fall", "conditions": [{"parameter": "Down", "mode": "if"}], "canTransitionToSelf": %s}],
        "states": [{"name": "Stand", "length": 1}, {"name": "Fall", "length": 1, "loop": true}]}]})";
  for (const bool self : {false, true}) {
    std::string text(json);
    // The 2 is the length of the "%s" being replaced.
    text.replace(text.find("%s"), 2, self ? "true" : "false");
    AnimatorRuntime anim(Load(text));
    anim.SetBool("Down", true);
    anim.Update(kFrame);
    ASSERT_TRUE(anim.CurrentStateInfo(0).IsName("Fall"));
    Step(anim, 0.5f);
    // After 0.5 s of a one-second state the time is 0.5. When the state may restart itself, each
    // update ends by entering it anew, so the time is back at 0. The tolerance covers the rounding
    // of thirty added steps.
    EXPECT_NEAR(anim.CurrentStateInfo(0).normalizedTime, self ? 0.0f : 0.5f, 1e-4) << "self " << self;
  }
}

// All steps are 0.125 s, which float holds exactly, so exit times are reached exactly and "one
// update earlier" is a sharp test.
TEST(AnimatorRuntime, ExitTimeOnOneShotAndOnLoopingStates) {
  AnimatorRuntime anim(Load(R"({
      "parameters": [{"name": "Stop", "type": "bool"}],
      "layers": [{"name": "Base", "states": [
        {"name": "Swing", "length": 0.5, "transitions": [{"to": "Walk", "hasExitTime": true, "exitTime": 1}]},
        {"name": "Walk", "length": 1, "loop": true, "transitions": [
          {"to": "Halt", "hasExitTime": true, "exitTime": 0.5, "conditions": [{"parameter": "Stop", "mode": "if"}]}]},
        {"name": "Halt", "length": 1, "transitions": [
          {"to": "Swing", "hasExitTime": true, "exitTime": 2.5}]}]}]})"));
  // A one-shot state leaves in the update that reaches its exit time, not before.
  Step(anim, 0.25f, 0.125f);
  // Swing lasts 0.5 s, so each step adds 0.25: two steps above reach 0.5, this one 0.75, and the
  // next one the exit time of 1.
  Step(anim, 0.125f, 0.125f);
  EXPECT_TRUE(anim.CurrentStateInfo(0).IsName("Swing"));
  EXPECT_FLOAT_EQ(anim.CurrentStateInfo(0).normalizedTime, 0.75f);
  anim.Update(0.125f);
  EXPECT_TRUE(anim.CurrentStateInfo(0).IsName("Walk"));
  // Walk begins at 0, and its own time starts to run in the update after the change.
  EXPECT_FLOAT_EQ(anim.CurrentStateInfo(0).normalizedTime, 0.0f);

  // On a looping state the exit time comes round once per pass: set just after 0.5, the
  // condition waits for 1.5.
  Step(anim, 0.625f, 0.125f);
  // Five steps have brought Walk to 0.625, past the exit time of 0.5 for this pass, so the
  // condition alone is not enough to leave.
  anim.SetBool("Stop", true);
  // Six more steps: 0.625 + 0.75 = 1.375, one step short of 1.5.
  Step(anim, 0.75f, 0.125f);
  EXPECT_TRUE(anim.CurrentStateInfo(0).IsName("Walk"));
  EXPECT_FLOAT_EQ(anim.CurrentStateInfo(0).normalizedTime, 1.375f);
  anim.Update(0.125f);
  EXPECT_TRUE(anim.CurrentStateInfo(0).IsName("Halt"));

  // An exit time past 1 waits for that many passes.
  Step(anim, 2.375f, 0.125f);
  EXPECT_TRUE(anim.CurrentStateInfo(0).IsName("Halt"));
  // Nineteen steps brought the one-second Halt state to 2.375; this one reaches 2.5. Halt does not
  // loop, so its time must keep counting past its end for such an exit time to work.
  anim.Update(0.125f);
  EXPECT_TRUE(anim.CurrentStateInfo(0).IsName("Swing"));
}

TEST(AnimatorRuntime, NormalizedTimeGrowsAndPlayRestarts) {
  AnimatorRuntime anim(Load(R"({
      "parameters": [{"name": "Status", "type": "float"}],
      "layers": [{"name": "Base Layer", "states": [
          {"name": "Idle", "length": 2, "loop": true},
          {"name": "Drive Car", "length": 0.5}]},
        {"name": "Phone", "weight": 0, "states": [{"name": "Off", "length": 1}, {"name": "Talk", "length": 1}]}]})"));
  Step(anim, 5.0f, 0.25f);
  AnimatorStateInfo info = anim.CurrentStateInfo(0);
  EXPECT_TRUE(info.IsName("Idle"));
  // IsName takes the bare state name or the name with its layer in front. With the wrong layer
  // name it does not match, even if the state name is right.
  EXPECT_TRUE(info.IsName("Base Layer.Idle"));
  EXPECT_FALSE(info.IsName("Phone.Idle"));
  // Five seconds of a two-second loop give 2.5. The value is not wrapped: the whole part counts
  // finished passes and the fraction is the place in the current one.
  EXPECT_FLOAT_EQ(info.normalizedTime, 2.5f);
  EXPECT_FLOAT_EQ(info.length, 2.0f);

  // Play takes effect at once, so the checks below need no Update. It also replaces the state
  // directly instead of waiting for a transition; these states have none.
  ASSERT_TRUE(anim.Play("Drive Car", 0, 0.0f));
  EXPECT_TRUE(anim.CurrentStateInfo(0).IsName("Drive Car"));
  EXPECT_FLOAT_EQ(anim.CurrentStateInfo(0).normalizedTime, 0.0f);
  Step(anim, 0.75f, 0.25f);
  EXPECT_FLOAT_EQ(anim.CurrentStateInfo(0).normalizedTime, 1.5f) << "a one-shot state keeps counting past 1";

  ASSERT_TRUE(anim.Play("", 0, 0.0f));  // restart whatever plays
  EXPECT_TRUE(anim.CurrentStateInfo(0).IsName("Drive Car"));
  // A quarter second of a state that lasts half a second.
  anim.Update(0.25f);
  EXPECT_FLOAT_EQ(anim.CurrentStateInfo(0).normalizedTime, 0.5f);

  // The third argument is in normalized time, not seconds: 0.5 is one second into the two-second
  // Idle.
  ASSERT_TRUE(anim.Play("Idle", 0, 0.5f));
  EXPECT_FLOAT_EQ(anim.CurrentStateInfo(0).normalizedTime, 0.5f);

  ASSERT_TRUE(anim.Play("Talk"));  // found on whichever layer has it
  EXPECT_TRUE(anim.CurrentStateInfo(1).IsName("Phone.Talk"));
  // Refused because layer 0 has no state of that name. The two calls after it fail for a name that
  // exists nowhere and for a layer index out of range.
  EXPECT_FALSE(anim.Play("Talk", 0));
  EXPECT_FALSE(anim.Play("Nowhere"));
  EXPECT_FALSE(anim.Play("Idle", 5));
}

TEST(AnimatorRuntime, LayerWeightsAndQuietLayers) {
  AnimatorRuntime anim(Load(R"({
      "layers": [{"name": "Base", "states": [{"name": "Idle", "length": 1, "loop": true}]},
        {"name": "Upper", "weight": 0.25, "states": [{"name": "Wave", "length": 1, "loop": true,
           "events": [{"time": 0.5, "function": "Hello"}]}]}]})"));
  EXPECT_FLOAT_EQ(anim.GetLayerWeight(0), 1.0f);
  EXPECT_FLOAT_EQ(anim.GetLayerWeight(1), 0.25f);
  // The first layer refuses a new weight and says so through the return value, which matches the
  // loader's refusal of a first-layer weight other than 1.
  EXPECT_FALSE(anim.SetLayerWeight(0, 0.0f));
  EXPECT_FLOAT_EQ(anim.GetLayerWeight(0), 1.0f) << "the first layer always plays at full weight";
  // Too large a weight is accepted but limited to 1, whereas a layer that does not exist is
  // refused.
  EXPECT_TRUE(anim.SetLayerWeight(1, 3.0f));
  EXPECT_FLOAT_EQ(anim.GetLayerWeight(1), 1.0f);
  EXPECT_FALSE(anim.SetLayerWeight(2, 1.0f));

  // A layer at weight 0 keeps time but its events are not heard.
  anim.SetLayerWeight(1, 0.0f);
  Step(anim, 1.0f, 0.25f);
  EXPECT_FLOAT_EQ(anim.CurrentStateInfo(1).normalizedTime, 1.0f);
  // The silent second passed the event at 0.5 once. The next four updates make exactly one more
  // pass, so hearing a single "Hello" shows that the muted one was neither kept nor delivered
  // late.
  anim.SetLayerWeight(1, 0.5f);
  std::vector<std::string> heard;
  for (int i = 0; i < 4; ++i) {
    anim.Update(0.25f);
    for (auto& n : EventNames(anim)) heard.push_back(n);
  }
  EXPECT_EQ(heard, std::vector<std::string>{"Hello"});
}

// Root motion is reported as the movement of one update, so the caller has to add it up or apply
// it after each Update. The parts below change one thing at a time: playback speed, turning, then
// the crossfade into a state that does not move.
TEST(AnimatorRuntime, BlendedWalkRunRootMotion) {
  AnimatorRuntime anim(Walker());
  // Forward 0.75 lies between the walk (1.5 at 0.5) and the run (5 at 1): 3.25 units a second.
  anim.SetFloat("Forward", 0.75f);
  glm::vec3 travelled(0.0f);
  for (int i = 0; i < 60; ++i) {
    anim.Update(kFrame);
    travelled += anim.DeltaPosition();
  }
  EXPECT_NEAR(travelled.z, 3.25f, 1e-3);
  EXPECT_NEAR(travelled.x, 0.0f, 1e-6);
  EXPECT_FLOAT_EQ(anim.DeltaYawDegrees(), 0.0f);

  // Playback speed moves the root as fast as it plays the clip.
  anim.SetSpeed(2.0f);
  // Half a second at double speed counts as a full second of the clip, so the distance is again
  // 3.25.
  anim.Update(0.5f);
  EXPECT_NEAR(anim.DeltaPosition().z, 3.25f, 1e-4);

  // Turning: 90 degrees a second at Turn 0.5; the step bends with the turn.
  anim.SetSpeed(1.0f);
  anim.SetFloat("Forward", 0.5f);
  anim.SetFloat("Turn", 0.5f);
  // One update of a whole second at Forward 0.5 covers 1.5 units and turns 90 degrees.
  anim.Update(1.0f);
  EXPECT_FLOAT_EQ(anim.DeltaYawDegrees(), 90.0f);
  const glm::vec3 forward = anim.DeltaRotation() * glm::vec3(0, 0, 1);
  EXPECT_NEAR(forward.x, 1.0f, 1e-5) << "a positive turn faces right";
  // The full 1.5 units are laid along the heading half way through the turn. That is 45 degrees,
  // so x and z each get 1.5 x 0.7071, about 1.06.
  EXPECT_NEAR(anim.DeltaPosition().x, 1.5f * std::sqrt(0.5f), 1e-4);
  EXPECT_NEAR(anim.DeltaPosition().z, 1.5f * std::sqrt(0.5f), 1e-4);

  // During the crossfade into a state without root motion the walk fades out with it.
  anim.SetFloat("Turn", 0.0f);
  anim.SetFloat("Forward", 1.0f);
  anim.SetBool("OnGround", false);
  anim.Update(kFrame);  // the transition is taken at the end of this update
  ASSERT_TRUE(anim.IsInTransition(0));
  EXPECT_EQ(anim.NextStateInfo(0).name, "Airborne");
  anim.Update(0.05f);  // halfway through the 0.1 s crossfade
  EXPECT_NEAR(anim.TransitionProgress(0), 0.5f, 1e-5);
  // Running covers 5 x 0.05 = 0.25 units, and the fade weight reached at the end of this update
  // halves that to 0.125. Airborne has no root motion and adds nothing.
  EXPECT_NEAR(anim.DeltaPosition().z, 5.0f * 0.05f * 0.5f, 1e-5);
  anim.Update(0.05f);
  EXPECT_FALSE(anim.IsInTransition(0));
  EXPECT_TRUE(anim.CurrentStateInfo(0).IsName("Airborne"));
  // With no transition under way there is no next state, which shows as an empty name.
  EXPECT_TRUE(anim.NextStateInfo(0).name.empty());
  anim.Update(kFrame);
  EXPECT_EQ(anim.DeltaPosition(), glm::vec3(0.0f));
}

TEST(AnimatorRuntime, SpeedParameterAndFrozenAnimator) {
  AnimatorRuntime anim(Load(R"({
      "parameters": [{"name": "Pace", "type": "float", "default": 2}],
      "layers": [{"name": "Base", "states": [{"name": "Jog", "length": 1, "loop": true, "speed": 0.5,
        "speedParameter": "Pace", "rootMotion": {"velocity": [0, 0, 4]}}]}]})"));
  anim.Update(0.5f);
  // The state's own speed is multiplied by the parameter: 0.5 x 2 = 1, so half a second moves the
  // one-second state to 0.5 and the root by 4 x 0.5 = 2 units.
  EXPECT_FLOAT_EQ(anim.CurrentStateInfo(0).normalizedTime, 0.5f);  // 0.5 x 2
  EXPECT_FLOAT_EQ(anim.DeltaPosition().z, 2.0f);
  anim.SetFloat("Pace", 4.0f);
  anim.Update(0.5f);
  // With Pace at 4 the speed is 0.5 x 4 = 2, so half a second adds 1.0 to the earlier 0.5.
  EXPECT_FLOAT_EQ(anim.CurrentStateInfo(0).normalizedTime, 1.5f);
  EXPECT_FLOAT_EQ(anim.CurrentStateInfo(0).speed, 2.0f);
  // Speed 0 holds both the state time and the root in place, although Update is still called.
  anim.SetSpeed(0.0f);
  anim.Update(0.5f);
  EXPECT_FLOAT_EQ(anim.CurrentStateInfo(0).normalizedTime, 1.5f);
  EXPECT_EQ(anim.DeltaPosition(), glm::vec3(0.0f));
}

TEST(AnimatorRuntime, DampedFloatSettlesWithoutOvershoot) {
  AnimatorRuntime anim(Walker());
  float previous = 0.0f;
  for (int i = 0; i < 60; ++i) {
    // The four-argument form moves the value part of the way towards the target. It takes the
    // damping time and the length of the step and has to be called once per frame; Update plays no
    // part in it, so the loop leaves it out.
    anim.SetFloat("Forward", 1.0f, 0.1f, kFrame);
    const float now = anim.GetFloat("Forward");
    // Checked in each frame, since a value that overshot and came back would still pass the test
    // on the final value.
    EXPECT_GE(now, previous) << "frame " << i;
    EXPECT_LE(now, 1.0f) << "frame " << i;
    if (i == 0) {
      EXPECT_GT(now, 0.0f);
      EXPECT_LT(now, 0.5f) << "the first frame only starts the move";
    }
    previous = now;
  }
  // Sixty frames are one second, ten times the damping time of 0.1 s.
  EXPECT_NEAR(previous, 1.0f, 1e-3) << "settled well within a second";

  // Damping over a bigger step covers more ground; no damping jumps straight there.
  AnimatorRuntime slow(Walker()), fast(Walker());
  slow.SetFloat("Forward", 1.0f, 0.1f, kFrame);
  fast.SetFloat("Forward", 1.0f, 0.1f, 4 * kFrame);
  EXPECT_GT(fast.GetFloat("Forward"), slow.GetFloat("Forward"));
  // Without damping arguments the value is set at once, with no smoothing left over from the
  // damped calls before it.
  anim.SetFloat("Forward", -1.0f);
  EXPECT_FLOAT_EQ(anim.GetFloat("Forward"), -1.0f);
  anim.SetFloat("Forward", -1.0f, 0.0f, kFrame);
  EXPECT_FLOAT_EQ(anim.GetFloat("Forward"), -1.0f);
}

TEST(AnimatorRuntime, EventsFireOncePerPassInOrder) {
  AnimatorRuntime anim(Walker());
  anim.SetFloat("Forward", 0.5f);
  std::vector<std::string> heard;
  for (int i = 0; i < 180; ++i) {  // three passes of the one-second walk
    anim.Update(kFrame);
    for (auto& n : EventNames(anim)) heard.push_back(n);
  }
  const std::vector<std::string> expected = {"LeftFoot", "RightFoot", "LeftFoot", "RightFoot", "LeftFoot", "RightFoot"};
  // Comparing the whole list catches a step heard twice or lost where one pass ends and the next
  // begins, as well as a wrong order.
  EXPECT_EQ(heard, expected);

  // One long update over two passes hands out each pass's events in order.
  anim.Play("Grounded", 0, 0.0f);
  // Events are found by the stretch of time an update covers, not by where it ends, so a long
  // frame does not drop footsteps.
  anim.Update(2.0f);
  EXPECT_EQ(EventNames(anim), (std::vector<std::string>{"LeftFoot", "RightFoot", "LeftFoot", "RightFoot"}));

  // A one-shot state's event at its end is heard in the update that reaches it.
  AnimatorRuntime shot(Load(R"({"layers": [{"name": "Base", "states": [
        {"name": "Hit", "length": 1, "events": [{"time": 0, "function": "Begin"}, {"time": 1, "function": "End"}],
         "transitions": [{"to": "Rest", "hasExitTime": true}]}, {"name": "Rest", "length": 1}]}]})"));
  // An event at time 0 belongs to the first update of the state, which here covers 0 to 0.5.
  shot.Update(0.5f);
  EXPECT_EQ(EventNames(shot), std::vector<std::string>{"Begin"});
  // This update reaches the end and also leaves the state, since a transition with hasExitTime but
  // no exitTime waits for the end. The event at 1 must be collected before the change or it would
  // be lost.
  shot.Update(0.5f);
  EXPECT_EQ(EventNames(shot), std::vector<std::string>{"End"});
  // A fired event carries the index of the state it came from, here Hit, even though the current
  // state is already Rest.
  EXPECT_EQ(shot.FiredEvents()[0].state, 0);
  EXPECT_TRUE(shot.CurrentStateInfo(0).IsName("Rest"));
}

TEST(AnimatorRuntime, UnknownOrMistypedParametersChangeNothing) {
  AnimatorRuntime anim(Walker());
  // A misspelled name, then three setters that do not fit the declared type. None of them
  // converts: even a whole number is refused for a float parameter.
  EXPECT_FALSE(anim.SetFloat("Froward", 1.0f));
  EXPECT_FALSE(anim.SetBool("Forward", true));
  EXPECT_FALSE(anim.SetTrigger("OnGround"));
  EXPECT_FALSE(anim.SetInteger("Forward", 2));
  // Starts as true, so the check below proves that GetFloat wrote false into it.
  bool found = true;
  EXPECT_FLOAT_EQ(anim.GetFloat("Froward", &found), 0.0f);
  EXPECT_FALSE(found);
  EXPECT_TRUE(anim.GetBool("OnGround", &found));
  EXPECT_TRUE(found);
  // Reads Forward after the refused SetBool and SetInteger, to show that they left the value
  // alone.
  EXPECT_FLOAT_EQ(anim.GetFloat("Forward"), 0.0f);
  anim.Update(-1.0f);  // a negative step is no step
  EXPECT_FLOAT_EQ(anim.CurrentStateInfo(0).normalizedTime, 0.0f);
}

}  // namespace
}  // namespace cc
