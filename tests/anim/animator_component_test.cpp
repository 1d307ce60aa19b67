// The Animator component in a headless engine: scene files naming controllers, the update in
// the frame, root motion on the transform or through OnAnimatorMove, and animation events
// arriving as method calls.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/scene_file.h"
#include "support/temp_dir.h"

namespace cc {
namespace {

// Answers the text of a file in the source tree, or an empty string when it cannot be opened, as
// nothing here checks the stream. A wrong path therefore shows up later, when the controller is
// loaded from the copy.
std::string ReadSource(const std::string& relative) {
  std::ifstream in(std::string(CITYCALL_SOURCE_DIR) + "/" + relative);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Hears the walker's footstep events and a test event with a text argument.
class Footsteps : public Behaviour {
 public:
  std::vector<std::string> heard;
  void LeftFoot() { heard.push_back("left"); }
  void RightFoot() { heard.push_back("right"); }
  void Say(std::string text) { heard.push_back("say " + text); }
};
// Binds the method names that animation events use to the methods themselves. The registration
// runs during static initialization, so the names are known before any test starts an engine.
const auto kFootsteps = Register<Footsteps>("Footsteps")
                            .Method("LeftFoot", &Footsteps::LeftFoot)
                            .Method("RightFoot", &Footsteps::RightFoot)
                            .Method("Say", &Footsteps::Say);

// Takes the root motion itself, as the locomotion component does.
class RootTaker : public Behaviour {
 public:
  int calls = 0;
  Vector3 received{0.0f};
  void OnAnimatorMove() override {
    ++calls;
    // Sums the motion of each call, so the total can be compared with a whole walk: 60 calls of
    // 1.5 / 60 units add up to 1.5.
    received += GetComponent<Animator>()->deltaPosition();
  }
};

// Reads the base layer's time in Update and in LateUpdate.
class TimeReader : public Behaviour {
 public:
  // Starts at a value no check expects, so a hook that never ran cannot pass for an animation
  // standing at time 0.
  float inUpdate = -1.0f;
  float inLateUpdate = -1.0f;
  void Update() override { inUpdate = GetComponent<Animator>()->GetCurrentAnimatorStateInfo(0).normalizedTime; }
  void LateUpdate() override {
    inLateUpdate = GetComponent<Animator>()->GetCurrentAnimatorStateInfo(0).normalizedTime;
  }
};

// Each test gets its own assets folder holding a copy of the shipped walker controller, so it can
// write scenes and broken controllers beside it without touching the source tree.
class AnimatorInEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLogToStderr(false);  // walkers without footstep listeners say so; keep the test output readable
    // The assets root is static and outlives the test, so the old one is kept here and put back in
    // TearDown. Without that, later tests would look for assets in this test's folder.
    previousRoot_ = Assets::Root();
    Assets::SetRoot(dir.path());
    dir.Write("animators/walker.json", ReadSource("assets/animators/walker.json"));
  }
  void TearDown() override {
    Assets::SetRoot(previousRoot_);
    SetLogToStderr(true);
  }

  // A character with the walker controller, its Animator set up by the caller.
  Animator* Character(const std::string& name = "Hero") {
    GameObject* go = engine.CreateObject(name);
    auto* anim = go->AddComponent<Animator>();
    anim->runtimeAnimatorController = Assets::Load<AnimatorController>("animators/walker.json");
    // This check does not stop the test: if the load gives null, the Animator is still handed
    // back, without a controller.
    EXPECT_NE(anim->runtimeAnimatorController, nullptr);
    return anim;
  }

  // Declared before the engine, so it is destroyed after it and outlives every object the engine
  // holds.
  test::TempDir dir;
  Engine engine;

 private:
  std::filesystem::path previousRoot_;
};

TEST_F(AnimatorInEngine, SceneFileNamesTheController) {
  dir.Write("scene.json", R"({"objects": [{"id": "hero", "name": "Hero", "components": [
      {"type": "Animator", "runtimeAnimatorController": "animators/walker.json", "applyRootMotion": true,
       "speed": 1.5, "updateMode": "AnimatePhysics"}]}]})");
  SceneFile::Load(engine, "scene.json");
  GameObject* hero = GameObject::Find("Hero");
  ASSERT_NE(hero, nullptr);
  Animator* anim = hero->GetComponent<Animator>();
  ASSERT_NE(anim, nullptr);
  ASSERT_NE(anim->runtimeAnimatorController, nullptr);
  EXPECT_TRUE(anim->applyRootMotion);
  EXPECT_FLOAT_EQ(anim->speed, 1.5f);
  EXPECT_EQ(anim->updateMode, AnimatorUpdateMode::AnimatePhysics);
  // The state can be read straight after loading, before any frame has run. IsName takes the name
  // with its layer in front, as here, and also the bare state name, as the later tests use it.
  EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo(0).IsName("Base Layer.Grounded"));
  EXPECT_EQ(anim->GetLayerIndex("Phone"), 1);
  // Every scene that names the file shares the one controller.
  EXPECT_EQ(anim->runtimeAnimatorController, Assets::Load<AnimatorController>("animators/walker.json"));
}

TEST_F(AnimatorInEngine, BadControllerStopsTheSceneWithOneLine) {
  dir.Write("animators/broken.json",
            R"({"layers": [{"name": "Base", "states": [{"name": "Walk", "length": -1}]}]})");
  // Pairs of a controller path and the whole expected message. The message leads from the outside
  // in: scene file, object, component and field, asset, and then the fault, such as the state
  // length of -1 in the first case.
  const std::string cases[][2] = {
      {"animators/broken.json",
       "scene.json: Hero: Animator.runtimeAnimatorController: asset \"animators/broken.json\": layer \"Base\", "
       "state \"Walk\": length: must be more than 0 seconds"},
      {"animators/missing.json",
       "scene.json: Hero: Animator.runtimeAnimatorController: asset \"animators/missing.json\": cannot read asset "
       "\"animators/missing.json\""},
      {"../outside.json",
       "scene.json: Hero: Animator.runtimeAnimatorController: asset \"../outside.json\": asset path "
       "\"../outside.json\" must stay inside the assets folder"},
  };
  for (const auto& [path, message] : cases) {
    dir.Write("scene.json", R"({"objects": [{"name": "Hero", "components": [
        {"type": "Animator", "runtimeAnimatorController": ")" + path + R"("}]}]})");
    try {
      SceneFile::Load(engine, "scene.json");
      // Records the failure without leaving the loop, so the remaining paths are still tried. An
      // exception of another type is not caught here and fails the test.
      ADD_FAILURE() << path << " loaded";
    } catch (const ContentError& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
    EXPECT_EQ(GameObject::Find("Hero"), nullptr) << "nothing of a failed scene stays";
  }
}

TEST_F(AnimatorInEngine, UpdatesInTheAnimationPhaseOfEnabledActiveAnimators) {
  Animator* anim = Character();
  auto* reader = anim->gameObject().AddComponent<TimeReader>();
  // A frame is 1/60 s, so 30 frames give 0.5 of the one-second loop. In the last frame Update
  // still reads the time after 29 steps, about 0.483, and LateUpdate reads the new one.
  engine.RunFrames(30);
  EXPECT_NEAR(reader->inLateUpdate, 0.5f, 1e-4) << "after 30 frames of a one-second loop";
  EXPECT_NEAR(reader->inUpdate, 0.5f - 1.0f / 60.0f, 1e-4) << "Update sees the time before the animation phase";

  anim->SetEnabled(false);
  engine.RunFrames(30);
  EXPECT_NEAR(anim->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f, 1e-4) << "a disabled Animator stands";
  // Enabled again and made inactive with no frame in between, so the time is still 0.5 and the
  // next check tests the inactive object alone.
  anim->SetEnabled(true);
  anim->gameObject().SetActive(false);
  engine.RunFrames(30);
  EXPECT_NEAR(anim->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f, 1e-4) << "so does one on an inactive object";
  anim->gameObject().SetActive(true);

  // Frames keep running at scale 0, but each adds no game time. The scale must go back to 1 before
  // the speed check below, or nothing would advance.
  Time::SetTimeScale(0.0f);
  engine.RunFrames(30);
  EXPECT_NEAR(anim->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f, 1e-4) << "game time stopped";
  Time::SetTimeScale(1.0f);
  anim->speed = 2.0f;
  // 15 frames are 0.25 s, doubled by the speed to 0.5, which takes the time from 0.5 to 1.0. The
  // time is not wrapped at the end of a loop: a full pass reads 1, not 0.
  engine.RunFrames(15);
  EXPECT_NEAR(anim->GetCurrentAnimatorStateInfo(0).normalizedTime, 1.0f, 1e-4);
}

TEST_F(AnimatorInEngine, PhysicsModeAdvancesWithThePhysicsSteps) {
  Animator* perFrame = Character("PerFrame");
  Animator* perStep = Character("PerStep");
  perStep->updateMode = AnimatorUpdateMode::AnimatePhysics;
  engine.Frame(0.01f);  // no physics step is due yet
  EXPECT_NEAR(perFrame->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.01f, 1e-5);
  EXPECT_FLOAT_EQ(perStep->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.0f);
  // The 0.01 s left from the first frame counts: 0.01 + 0.03 = 0.04 s, which is two steps of 0.02
  // s.
  engine.Frame(0.03f);  // two steps of 0.02 s are due
  EXPECT_NEAR(perFrame->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.04f, 1e-5);
  EXPECT_NEAR(perStep->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.04f, 1e-5);
}

TEST_F(AnimatorInEngine, RootMotionMovesTheTransformUnlessSomeoneTakesIt) {
  // A character turned to face world +X walks at 1.5 units a second (Forward 0.5).
  Animator* walker = Character("Walker");
  walker->applyRootMotion = true;
  // A yaw of 90 degrees turns the walk from the object's own +Z to world +X, so motion applied
  // without the rotation would show up in z instead.
  walker->transform().SetEulerAngles({0, 90, 0});
  walker->SetFloat("Forward", 0.5f);

  Animator* still = Character("Still");  // root motion off: reported, not applied
  still->SetFloat("Forward", 0.5f);

  Animator* taken = Character("Taken");  // an OnAnimatorMove component takes it
  taken->applyRootMotion = true;
  taken->SetFloat("Forward", 0.5f);
  auto* taker = taken->gameObject().AddComponent<RootTaker>();

  engine.RunFrames(60);
  const Vector3 walked = walker->transform().position();
  EXPECT_NEAR(walked.x, 1.5f, 1e-3);
  EXPECT_NEAR(walked.z, 0.0f, 1e-3);
  EXPECT_NEAR(walker->deltaPosition().x, 1.5f / 60.0f, 1e-5) << "deltaPosition is in world space";
  EXPECT_EQ(still->transform().position(), Vector3(0.0f));
  // This character was never turned, so its reported motion lies along +Z. The value covers the
  // last frame only, not the whole second.
  EXPECT_NEAR(still->deltaPosition().z, 1.5f / 60.0f, 1e-5);
  EXPECT_EQ(taken->transform().position(), Vector3(0.0f));
  EXPECT_EQ(taker->calls, 60);
  EXPECT_NEAR(taker->received.z, 1.5f, 1e-3);

  // A disabled OnAnimatorMove component is not called, and the motion still stays off the
  // transform: a seated character must not drift.
  taker->SetEnabled(false);
  engine.RunFrames(10);
  EXPECT_EQ(taker->calls, 60);
  EXPECT_EQ(taken->transform().position(), Vector3(0.0f));

  // Turning is applied about the object's own up axis; a smaller object takes smaller steps.
  walker->SetFloat("Forward", 0.0f);
  walker->SetFloat("Turn", 0.5f);  // 90 degrees a second
  // One second at 90 degrees a second is added to the starting yaw of 90, giving 180.
  engine.RunFrames(60);
  EXPECT_NEAR(walker->transform().eulerAngles().y, 180.0f, 0.05f);
  walker->SetFloat("Turn", 0.0f);
  walker->SetFloat("Forward", 0.5f);
  walker->transform().SetLocalScale(Vector3(0.8f));
  // Measured from here because the walker also moved during the 10 frames run for the disabled
  // taker. One second at 1.5 units a second and scale 0.8 gives 1.2 units.
  const Vector3 before = walker->transform().position();
  engine.RunFrames(60);
  const Vector3 step = walker->transform().position() - before;
  EXPECT_NEAR(step.z, -1.2f, 1e-3) << "facing world -Z now, at 0.8 scale";
  EXPECT_NEAR(step.x, 0.0f, 1e-3);
}

TEST_F(AnimatorInEngine, AnimationEventsCallTheBoundMethods) {
  Animator* anim = Character();
  auto* ears = anim->gameObject().AddComponent<Footsteps>();
  anim->SetFloat("Forward", 0.5f);
  engine.RunFrames(120);  // two passes of the walk
  // Comparing the whole list checks the order too, and catches an event lost or doubled where the
  // loop starts over.
  EXPECT_EQ(ears->heard, (std::vector<std::string>{"left", "right", "left", "right"}));

  // A disabled listener hears nothing; with nobody to hear it, one line says so.
  ears->heard.clear();
  ears->SetEnabled(false);
  LogCapture log;
  engine.RunFrames(120);
  EXPECT_TRUE(ears->heard.empty());
  // The 120 frames pass each event twice, yet one line per event name is expected: the warning is
  // not repeated.
  EXPECT_EQ(log.Count("Animator on \"Hero\": animation event \"LeftFoot\" has no receiver"), 1);
  EXPECT_EQ(log.Count("Animator on \"Hero\": animation event \"RightFoot\" has no receiver"), 1);
}

TEST_F(AnimatorInEngine, EventArgumentsReachTheMethod) {
  dir.Write("animators/talker.json", R"({"layers": [{"name": "Base", "states": [{"name": "Talk", "length": 1,
      "events": [{"time": 0.5, "function": "Say", "argument": "hello"}, {"time": 0.6, "function": "Say"}]}]}]})");
  GameObject* go = engine.CreateObject("Talker");
  auto* ears = go->AddComponent<Footsteps>();
  go->AddComponent<Animator>()->runtimeAnimatorController = Assets::Load<AnimatorController>("animators/talker.json");
  engine.RunFrames(60);
  // The second event names no argument, so the method receives empty text and the entry ends after
  // "say ".
  EXPECT_EQ(ears->heard, (std::vector<std::string>{"say hello", "say "}));
}

TEST_F(AnimatorInEngine, ParameterApiAndMistakesAreLoggedOnce) {
  Animator* anim = Character();
  anim->SetBool("AttendCall", true);
  // Layer 1 is the "Phone" layer, which holds the "Call" state. The 30 frames leave its crossfade
  // time to finish, hence no transition below.
  anim->SetLayerWeight(1, 1.0f);
  engine.RunFrames(30);
  EXPECT_TRUE(anim->GetBool("AttendCall"));
  EXPECT_FLOAT_EQ(anim->GetLayerWeight(1), 1.0f);
  EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo(1).IsName("Call"));
  EXPECT_FALSE(anim->IsInTransition(1));

  anim->SetTrigger("Punch");
  engine.RunFrames(1);
  // During a crossfade the target is the next state, as seen below, so Punch being current after
  // one frame means it was entered without a lasting blend.
  EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo(0).IsName("Punch"));
  // Puts the layer's time back to 0 at once, without waiting for a frame, so the 36 frames (0.6 s)
  // that follow count from the start of the punch.
  anim->Play("", 0, 0.0f);
  EXPECT_FLOAT_EQ(anim->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.0f);
  engine.RunFrames(36);  // the punch ends; the crossfade back has begun
  EXPECT_TRUE(anim->IsInTransition(0));
  EXPECT_TRUE(anim->GetNextAnimatorStateInfo(0).IsName("Grounded"));

  LogCapture log;
  // Three rounds make each mistake three times, but the log must hold four lines in the order of
  // the first round. "Forward" exists as a float, so setting it as an integer counts as a missing
  // int parameter.
  for (int i = 0; i < 3; ++i) {
    anim->SetFloat("Froward", 1.0f);
    anim->SetInteger("Forward", 1);
    anim->GetLayerWeight(7);
    anim->Play("Fly");
  }
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{
                             "Animator on \"Hero\": no float parameter \"Froward\"",
                             "Animator on \"Hero\": no int parameter \"Forward\"",
                             "Animator on \"Hero\": no layer 7 (GetLayerWeight)",
                             "Animator on \"Hero\": no state \"Fly\" to play",
                         }));

  GameObject* bare = engine.CreateObject("Bare");
  // An Animator without a controller must survive calls and a frame: the trigger is ignored with a
  // line in the log, and reading a bool answers false.
  auto* empty = bare->AddComponent<Animator>();
  empty->SetTrigger("Punch");
  EXPECT_FALSE(empty->GetBool("Punch"));
  engine.RunFrames(1);
  EXPECT_TRUE(log.Contains("Animator on \"Bare\" has no controller (SetTrigger ignored)"));
}

}  // namespace
}  // namespace cc
