// The object model and the frame loop: callbacks, their order, activation and destruction.
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/registry.h"

namespace cc {
namespace {

// Null except while a Lifecycle test runs, so recorders in the plain tests below leave no trace.
std::vector<std::string>* gTrace = nullptr;
void Trace(const std::string& s) {
  if (gTrace) gTrace->push_back(s);
}

class Recorder : public Behaviour {
 public:
  std::string tag = "r";
  void Awake() override { Trace(tag + ".Awake"); }
  void OnEnable() override { Trace(tag + ".OnEnable"); }
  void Start() override {
    Trace(tag + ".Start");
    // A delay of zero does not call at once: the call comes after Update in the same frame, as the
    // first test shows.
    Invoke(&Recorder::Scheduled, 0.0f);
    StartSequence(Steps());
  }
  void FixedUpdate() override { Trace(tag + ".FixedUpdate"); }
  void Update() override { Trace(tag + ".Update"); }
  void LateUpdate() override { Trace(tag + ".LateUpdate"); }
  void OnGUI() override { Trace(tag + ".OnGUI"); }
  void OnDisable() override { Trace(tag + ".OnDisable"); }
  void OnDestroy() override { Trace(tag + ".OnDestroy"); }
  void Scheduled() { Trace(tag + ".scheduled"); }
  // Starting the sequence runs it at once up to its first co_await, so its first line is traced
  // during Start; the rest waits for the next frame.
  Sequence Steps() {
    Trace(tag + ".sequence-start");
    co_await NextFrame();
    Trace(tag + ".sequence-resumed");
  }
};

// Touches nothing per frame, so the frame loop should never visit it.
class Quiet : public Component {};

class Lifecycle : public ::testing::Test {
 protected:
  void SetUp() override { gTrace = &trace; }
  // Clearing the pointer here keeps the engine's own teardown, which comes later, from adding to
  // the trace.
  void TearDown() override { gTrace = nullptr; }
  std::vector<std::string> trace;
  Engine engine;
};

TEST_F(Lifecycle, FirstTwoFramesRunInTheDocumentedOrder) {
  GameObject* go = engine.CreateObject("A");
  go->AddComponent<Recorder>();
  // Awake and OnEnable run inside AddComponent, before any frame.
  EXPECT_EQ(trace, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
  trace.clear();
  engine.Frame(0.02f);  // exactly one physics step is due
  // Start comes before the first physics step, so FixedUpdate can rely on what Start set up.
  EXPECT_EQ(trace, (std::vector<std::string>{"r.Start", "r.sequence-start", "r.FixedUpdate", "r.Update",
                                             "r.scheduled", "r.LateUpdate", "r.OnGUI"}));
  trace.clear();
  engine.Frame(0.01f);  // no physics step due; the sequence goes on after Update
  EXPECT_EQ(trace, (std::vector<std::string>{"r.Update", "r.sequence-resumed", "r.LateUpdate", "r.OnGUI"}));
}

TEST_F(Lifecycle, InactiveObjectsGetNoCallbacksUntilActivated) {
  GameObject* parent = engine.CreateObject("Parent");
  GameObject* child = engine.CreateObject("Child", &parent->transform());
  // The parent is switched off before the component is added, which holds back even Awake, not
  // just the callbacks of each frame.
  parent->SetActive(false);
  child->AddComponent<Recorder>();
  engine.RunFrames(3);
  EXPECT_TRUE(trace.empty());
  EXPECT_TRUE(child->activeSelf());
  EXPECT_FALSE(child->activeInHierarchy());

  parent->SetActive(true);
  // Activation calls these directly, without a frame. Start still waits for one, and since the
  // parent is switched off again first, it is never called here.
  EXPECT_EQ(trace, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
  trace.clear();
  parent->SetActive(false);
  EXPECT_EQ(trace, (std::vector<std::string>{"r.OnDisable"}));
}

TEST_F(Lifecycle, DisabledBehaviourSkipsUpdateAndStartWaitsForEnable) {
  GameObject* go = engine.CreateObject("A");
  auto* r = go->AddComponent<Recorder>();
  // Awake and OnEnable ran when the component was added, but Start has not; clearing the trace
  // leaves only what happens while it is disabled.
  r->SetEnabled(false);
  trace.clear();
  engine.RunFrames(2);
  EXPECT_TRUE(trace.empty()) << trace.front();
  r->SetEnabled(true);
  engine.Frame(1.0f / 60);
  // OnEnable comes from SetEnabled itself and Start from the frame after it.
  EXPECT_EQ(trace.at(0), "r.OnEnable");
  EXPECT_EQ(trace.at(1), "r.Start");
}

TEST_F(Lifecycle, DestroyTakesEffectAtEndOfFrameAndClearsRefs) {
  GameObject* parent = engine.CreateObject("Parent");
  GameObject* child = engine.CreateObject("Child", &parent->transform());
  auto* r = child->AddComponent<Recorder>();
  engine.RunFrames(1);
  // The raw pointers dangle once the objects are gone, so the checks after the frame go through
  // these references.
  Ref<GameObject> parentRef = parent;
  Ref<Recorder> recorderRef = r;
  trace.clear();

  Destroy(parent);
  EXPECT_TRUE(parentRef);  // still there until the frame ends
  engine.RunFrames(1);
  EXPECT_FALSE(parentRef);
  EXPECT_FALSE(recorderRef);
  EXPECT_TRUE(recorderRef.IsDestroyed());
  // Looks from the end because the last frame's ordinary callbacks come first in the trace. Only
  // the parent was destroyed by name, yet the child's component gets both calls.
  EXPECT_EQ(trace.back(), "r.OnDestroy");
  EXPECT_EQ(trace[trace.size() - 2], "r.OnDisable");
  EXPECT_TRUE(engine.objects().empty());
  // Using a reference to a destroyed component throws and does not touch freed memory.
  EXPECT_THROW(recorderRef->tag, NullReference);
}

// Destroys another object from its OnDestroy.
class Takes : public Component {
 public:
  Ref<GameObject> along;
  // This runs while the engine is already removing objects, so the removal has to take in work
  // that is added on the way.
  void OnDestroy() override { Destroy(along); }
};

TEST_F(Lifecycle, OnlyWhatWasDestroyedIsGoneAtTheEndOfItsFrame) {
  GameObject* a = engine.CreateObject("A");
  a->AddComponent<Recorder>();
  Ref<Quiet> quiet = a->AddComponent<Quiet>();
  GameObject* b = engine.CreateObject("B");
  GameObject* d = engine.CreateObject("D");
  b->AddComponent<Takes>()->along = d;
  engine.RunFrames(1);

  // Destroys one component and leaves its object alive.
  Destroy(quiet.Get());
  engine.RunFrames(1);
  EXPECT_TRUE(quiet.IsDestroyed());
  EXPECT_EQ(a->GetComponent<Quiet>(), nullptr);
  EXPECT_EQ(a->components().size(), 2u) << "its transform and its recorder stay";
  EXPECT_EQ(engine.objects().size(), 3u);

  engine.RunFrames(10);  // frames in which nothing goes
  EXPECT_EQ(engine.objects().size(), 3u);
  Ref<GameObject> bRef = b, dRef = d;
  Destroy(b);
  engine.RunFrames(1);
  EXPECT_FALSE(bRef);
  EXPECT_FALSE(dRef) << "destroyed on the way, in the same frame";
  // The count is asserted first because the next line indexes the list.
  ASSERT_EQ(engine.objects().size(), 1u);
  EXPECT_EQ(engine.objects()[0].get(), a);
}

TEST_F(Lifecycle, DestroyWithDelayWaitsInGameTime) {
  GameObject* go = engine.CreateObject("A");
  Ref<GameObject> ref = go;
  // The delay is traced in game time: 0.9 s passes and the object stays, five real seconds at
  // scale 0 add nothing, and another 0.2 s makes 1.1 s, past the delay of 1.0 s.
  Destroy(go, 1.0f);
  engine.RunSeconds(0.9f);
  EXPECT_TRUE(ref);
  Time::SetTimeScale(0);
  engine.RunRealSeconds(5);
  EXPECT_TRUE(ref) << "game time stood still";
  Time::SetTimeScale(1);
  engine.RunSeconds(0.2f);
  EXPECT_FALSE(ref);
}

TEST_F(Lifecycle, NullReferenceInOneComponentDoesNotStopTheFrame) {
  struct Faulty : Component {
    // Never set, so each Update throws when it follows the reference.
    Ref<GameObject> target;
    void Update() override { target->SetActive(false); }
  };
  engine.CreateObject("Bad")->AddComponent<Faulty>();
  engine.CreateObject("Good")->AddComponent<Recorder>();
  // The capture has to exist before the frames run in order to see their messages.
  LogCapture log;
  engine.RunFrames(2);
  // Two updates in two frames show that the good component ran in each frame despite the
  // exception.
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "r.Update"), 2);
  ASSERT_FALSE(log.Lines().empty());
  EXPECT_NE(log.Lines()[0].find("NullReferenceException"), std::string::npos);
  EXPECT_NE(log.Lines()[0].find("Update on Bad"), std::string::npos);
}

TEST_F(Lifecycle, ComponentsAddedDuringUpdateStartNextFrame) {
  struct Spawner : Component {
    int frames = 0;
    void Update() override {
      // Adds an object while the engine is going through its updates, and only on the first one,
      // so a single recorder appears.
      if (frames++ == 0) engine().CreateObject("Spawned")->AddComponent<Recorder>();
    }
    // A local struct cannot reach the test's own engine member, so it asks its object for it.
    Engine& engine() { return gameObject().engine(); }
  };
  engine.CreateObject("A")->AddComponent<Spawner>();
  engine.RunFrames(1);
  EXPECT_EQ(trace, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
  engine.RunFrames(1);
  // The trace was not cleared, so index 2 is the first entry after Awake and OnEnable.
  EXPECT_EQ(trace.at(2), "r.Start");
}

TEST_F(Lifecycle, TimeScaleZeroStopsPhysicsStepsAndGameTime) {
  struct Counter : Component {
    int fixed = 0;
    void FixedUpdate() override { ++fixed; }
  };
  auto* c = engine.CreateObject("A")->AddComponent<Counter>();
  engine.RunSeconds(1.0f);
  EXPECT_EQ(c->fixed, 50);  // 0.02 s steps
  Time::SetTimeScale(0);
  engine.RunRealSeconds(1.0f);
  EXPECT_EQ(c->fixed, 50);
  EXPECT_NEAR(Time::time(), 1.0f, 1e-4);
  // The scaled clock stands at 1 s while the unscaled one counted both seconds.
  EXPECT_NEAR(Time::unscaledTime(), 2.0f, 1e-3);
  Time::SetTimeScale(1);
  // A third of a second would need 16 steps of 0.02 s; the cap allows 8, so the count goes from 50
  // to 58.
  engine.Frame(2.0f);  // a long stall: capped at 1/3 s of game time, at most 8 steps
  EXPECT_EQ(c->fixed, 58);
}

TEST_F(Lifecycle, FindAndComponentsInChildren) {
  GameObject* root = engine.CreateObject("Canvas");
  GameObject* panel = engine.CreateObject("PausePanel", &root->transform());
  GameObject* button = engine.CreateObject("Resume", &panel->transform());
  button->tag = "UI";
  auto* r = button->AddComponent<Recorder>();
  EXPECT_EQ(GameObject::Find("Canvas/PausePanel/Resume"), button);
  EXPECT_EQ(GameObject::Find("Resume"), button);
  // A path has to name every level: Resume is a grandchild of Canvas, not a child. A single name,
  // as above, is found at any depth.
  EXPECT_EQ(GameObject::Find("Canvas/Resume"), nullptr);
  EXPECT_EQ(GameObject::FindWithTag("UI"), button);
  EXPECT_EQ(root->GetComponentInChildren<Recorder>(), r);
  EXPECT_EQ(button->GetComponentInParent<Recorder>(), r);
  // Switching the panel off hides the button below it from searches; passing true includes
  // inactive objects.
  panel->SetActive(false);
  EXPECT_EQ(root->GetComponentInChildren<Recorder>(), nullptr);
  EXPECT_EQ(root->GetComponentInChildren<Recorder>(true), r);
  EXPECT_EQ(GameObject::Find("Resume"), nullptr);
  EXPECT_EQ(button->transform().Path(), "Canvas/PausePanel/Resume");
}

// A family of classes for GetComponent: a loud recorder is a recorder; a quiet one is not.
class LoudRecorder : public Recorder {};

TEST(GetComponent, FindsTheFirstComponentOfTheClassOrDerivedFromItEveryTime) {
  Engine engine;
  GameObject* a = engine.CreateObject("A");
  GameObject* b = engine.CreateObject("B");
  // The order of these calls matters: the quiet one comes first to show that it is passed over,
  // and the loud one stands before the plain one, so it must win a search for Recorder.
  Quiet* quiet = a->AddComponent<Quiet>();
  LoudRecorder* loud = a->AddComponent<LoudRecorder>();
  Recorder* plain = a->AddComponent<Recorder>();
  Recorder* onB = b->AddComponent<Recorder>();
  // Asked twice: the second answer comes from what the first one learned of each class.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(a->GetComponent<Recorder>(), loud) << "the first one that is a Recorder";
    EXPECT_EQ(a->GetComponent<LoudRecorder>(), loud);
    EXPECT_EQ(a->GetComponent<Quiet>(), quiet);
    EXPECT_EQ(a->GetComponent<Behaviour>(), loud) << "a Quiet is a Component, not a Behaviour";
    EXPECT_EQ(a->GetComponents<Recorder>(), (std::vector<Recorder*>{loud, plain}));
    EXPECT_EQ(b->GetComponent<Recorder>(), onB);
    EXPECT_EQ(b->GetComponent<LoudRecorder>(), nullptr);
    EXPECT_EQ(b->GetComponent<Quiet>(), nullptr);
    EXPECT_EQ(a->GetComponent<Transform>(), &a->transform());
  }
}

TEST(GetComponent, ObjectsWithFollowsComponentsAddedAndDestroyed) {
  Engine engine;
  GameObject* a = engine.CreateObject("A");
  GameObject* b = engine.CreateObject("B");
  GameObject* c = engine.CreateObject("C");
  b->AddComponent<Quiet>();
  c->AddComponent<LoudRecorder>();
  using Objects = std::vector<GameObject*>;
  EXPECT_EQ(engine.ObjectsWith<Recorder>(), Objects{c});
  // Several types mean any of them, not all: b has only a Quiet and c only a recorder. The extra
  // parentheses keep the macro from splitting at the comma between the types.
  EXPECT_EQ((engine.ObjectsWith<Recorder, Quiet>()), (Objects{b, c}));
  // Inactive objects count; a new component and a destroyed one are seen at once.
  c->SetActive(false);
  Recorder* late = a->AddComponent<Recorder>();
  // The answer follows the order in which the objects were created, so a comes first although its
  // recorder was added last.
  EXPECT_EQ(engine.ObjectsWith<Recorder>(), (Objects{a, c}));
  engine.Destroy(late);
  engine.Destroy(b);
  engine.RunFrames(1);
  EXPECT_EQ(engine.ObjectsWith<Recorder>(), Objects{c});
  EXPECT_EQ((engine.ObjectsWith<Recorder, Quiet>()), Objects{c});
}

TEST(Frame, QuietComponentsAreNotVisited) {
  Engine engine;
  GameObject* go = engine.CreateObject("A");
  go->AddComponent<Quiet>();
  // The callbacks are kept as bits for each type. Quiet overrides none and has zero, which is how
  // the frame loop can tell that there is nothing to call.
  EXPECT_EQ(go->GetComponent<Quiet>()->Type().callbacks, 0u);
  EXPECT_NE(TypeOf<Recorder>().callbacks & kCbUpdate, 0u);
}

}  // namespace
}  // namespace cc
