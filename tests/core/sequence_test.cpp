// Timed sequences and scheduled calls.
#include <gtest/gtest.h>

#include "engine/core/engine.h"

namespace cc {
namespace {

// Each coroutine here suspends at least once before it records anything, so the order of names in
// events is the order in which the sequences finished. The bodies use this after resuming, so the
// component has to outlive their frames.
struct Clocked : Component {
  std::vector<std::string> events;
  bool gate = false;
  int ticks = 0;
  // Forever has no normal exit, so this destructor runs only when its coroutine frame is
  // destroyed. A false flag therefore proves the frame is gone, not merely that it stopped being
  // resumed.
  struct Guard {
    bool* alive;
    ~Guard() { *alive = false; }
  };
  bool localAlive = false;

  Sequence GameWait() {
    co_await Wait(1.0f);
    events.push_back("game");
  }
  Sequence RealWait() {
    co_await WaitRealtime(1.0f);
    events.push_back("real");
  }
  Sequence Gated() {
    co_await Until([this] { return gate; });
    events.push_back("gate");
  }
  Sequence Child() {
    co_await Wait(0.5f);
    events.push_back("child");
  }
  Sequence Parent() {
    co_await Child();
    events.push_back("parent");
  }
  Sequence Forever() {
    Guard g{&localAlive};
    localAlive = true;
    for (;;) co_await NextFrame();
  }
  Sequence ZeroWait() {
    co_await Wait(0);
    events.push_back("zero");
  }
  void Tick() { ++ticks; }
  void Say() { events.push_back("said"); }
};

class Sequences : public ::testing::Test {
 protected:
  Engine engine;
  // Declared after engine because members initialise in declaration order. The pointer doesn't own
  // the component, so it dangles once a test destroys object A.
  Clocked* c = engine.CreateObject("A")->AddComponent<Clocked>();
};

TEST_F(Sequences, GameTimeWaitsStandStillWhilePausedButRealTimeWaitsGoOn) {
  c->StartSequence(c->GameWait());
  c->StartSequence(c->RealWait());
  Time::SetTimeScale(0);
  engine.RunRealSeconds(1.1f);
  EXPECT_EQ(c->events, (std::vector<std::string>{"real"}));
  Time::SetTimeScale(1);
  // The pause added no game time, so the wait still needs its full second: 0.95 falls short, and
  // the next 0.1 brings it to 1.05.
  engine.RunSeconds(0.95f);
  EXPECT_EQ(c->events.size(), 1u);
  engine.RunSeconds(0.1f);
  EXPECT_EQ(c->events, (std::vector<std::string>{"real", "game"}));
}

TEST_F(Sequences, UntilAndNestedSequences) {
  c->StartSequence(c->Gated());
  c->StartSequence(c->Parent());
  engine.RunSeconds(0.3f);
  EXPECT_TRUE(c->events.empty());
  c->gate = true;
  // The gate is already open at 0.3 s, while the child wakes at 0.5 s and its parent resumes after
  // it, which fixes the order below.
  engine.RunSeconds(0.5f);
  EXPECT_EQ(c->events, (std::vector<std::string>{"gate", "child", "parent"}));
}

TEST_F(Sequences, ZeroWaitStillYieldsAFrame) {
  c->StartSequence(c->ZeroWait());
  EXPECT_TRUE(c->events.empty());
  engine.RunFrames(1);
  EXPECT_EQ(c->events, (std::vector<std::string>{"zero"}));
}

TEST_F(Sequences, EndWithTheirObjectOrWhenStopped) {
  c->StartSequence(c->Forever());
  engine.RunFrames(3);
  EXPECT_TRUE(c->localAlive);
  c->gameObject().SetActive(false);  // deactivating ends them too
  // No frame runs in between, so the coroutine frame must be destroyed inside SetActive itself.
  EXPECT_FALSE(c->localAlive);
  c->gameObject().SetActive(true);

  auto* other = engine.CreateObject("B")->AddComponent<Clocked>();
  SequenceId id = other->StartSequence(other->Forever());
  EXPECT_TRUE(other->localAlive);
  other->StopSequence(id);
  EXPECT_FALSE(other->localAlive);
  other->StartSequence(other->Forever());
  Destroy(&other->gameObject());
  engine.RunFrames(2);
  EXPECT_EQ(engine.objects().size(), 1u);
}

TEST_F(Sequences, StartOnInactiveObjectIsRefusedWithALogLine) {
  c->gameObject().SetActive(false);
  LogCapture log;
  EXPECT_FALSE(c->StartSequence(c->GameWait()));
  EXPECT_EQ(log.Lines().size(), 1u);
}

TEST_F(Sequences, ScheduledCallsRunOncePerSchedulingAndStopOnCancel) {
  c->Invoke(&Clocked::Tick, 0.5f);
  c->Invoke(&Clocked::Tick, 0.5f);  // twice means twice
  EXPECT_TRUE(c->IsInvoking(&Clocked::Tick));
  engine.RunSeconds(0.4f);
  EXPECT_EQ(c->ticks, 0);
  engine.RunSeconds(0.2f);
  EXPECT_EQ(c->ticks, 2);
  EXPECT_FALSE(c->IsInvoking());

  c->InvokeRepeating(&Clocked::Tick, 1.0f, 0.5f);
  c->Invoke(&Clocked::Say, 1.0f);
  // The extra 0.01 keeps rounding from losing the call at 2.0. Three repeats on top of the earlier
  // 2 ticks give 5.
  engine.RunSeconds(2.01f);  // at 1.0, 1.5, 2.0
  EXPECT_EQ(c->ticks, 5);
  c->CancelInvoke(&Clocked::Tick);
  EXPECT_FALSE(c->IsInvoking(&Clocked::Tick));
  engine.RunSeconds(1.0f);
  EXPECT_EQ(c->ticks, 5);
  EXPECT_EQ(c->events, (std::vector<std::string>{"said"}));

  c->Invoke(&Clocked::Tick, 0.1f);
  Time::SetTimeScale(0);
  engine.RunRealSeconds(1.0f);
  EXPECT_EQ(c->ticks, 5) << "scheduled calls wait in game time";
  Time::SetTimeScale(1);
  c->CancelInvoke();
  // Time runs again here, so a call that survived CancelInvoke would raise ticks to 6.
  engine.RunSeconds(1.0f);
  EXPECT_EQ(c->ticks, 5);
}

TEST_F(Sequences, ScheduledCallsEndWithTheirObject) {
  c->InvokeRepeating(&Clocked::Tick, 0.1f, 0.1f);
  // Calls fall at 0.1 and 0.2, and stopping midway to 0.3 keeps the count clear of rounding.
  engine.RunSeconds(0.25f);
  EXPECT_EQ(c->ticks, 2);
  Destroy(&c->gameObject());
  engine.RunSeconds(1.0f);  // would crash or count on if the call outlived its object
  EXPECT_TRUE(engine.objects().empty());
}

}  // namespace
}  // namespace cc
