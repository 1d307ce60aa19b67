// The road network: node checks and direction marks at start-up, the one-way/two-way mark a
// road takes from its first node (which a junction may have written), a junction's light
// cycle (phases, amber, restart, zero green time, frozen when far) and the light posts.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "network_fixture.h"

namespace cc {
namespace {

using test::Network;

TEST(RoadNetwork, NodesReportMissingLinksAndMarkTheNodeBeforeAJunction) {
  Network net;
  LogCapture log;
  VehiclePath* road = net.Road("Main", {{0, 0, 0}, {20, 0, 0}, {40, 0, 0}});
  WaysControl* junction = net.Junction("Cross", {60, 0, 0});
  Network::At(road, 3)->nextNode = &junction->transform();
  net.Wake();
  EXPECT_TRUE(log.Contains("previousNode is missing on : Main Node 1"));
  EXPECT_FALSE(log.Contains("NextNode is missing on : Main Node 3"));
  EXPECT_EQ(Network::At(road, 1)->nodeState, "PreviousPoint");
  EXPECT_EQ(Network::At(road, 2)->nodeState, "PreviousPoint");
  EXPECT_EQ(Network::At(road, 3)->nodeState, "NextPoint");

  Network bare;
  LogCapture bareLog;
  VehiclePath* open = bare.Road("Lane", {{0, 0, 0}, {20, 0, 0}});
  bare.Wake();
  EXPECT_TRUE(bareLog.Contains("NextNode is missing on : Lane Node 2"));
  EXPECT_EQ(Network::At(open, 2)->nodeState, "");
}

TEST(RoadNetwork, ARoadTakesTheMarkOfItsFirstNode) {
  struct Case {
    const char* what;
    int firstEndMode;     // mode of the junction end at the road's first node; -1: no junction there
    const char* ownMark;  // the first node's own mark when no junction writes one
    int lastEndMode;      // mode of a junction end at the road's last node; -1: none
    const char* expected;
  } cases[] = {
      {"two-way end at the first node", 1, "OneWay", -1, "TwoWay"},
      {"one-way end at the first node", 0, "OneWay", -1, "OnWay"},
      {"odd end mode counts as not two-way", 5, "OneWay", -1, "OnWay"},
      {"no junction: the first node's own mark", -1, "TwoWay", -1, "TwoWay"},
      {"a junction at the last node is overwritten", -1, "OneWay", 1, "OneWay"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Network net;
    VehiclePath* road = net.Road("R", {{0, 0, 0}, {20, 0, 0}, {40, 0, 0}, {60, 0, 0}});
    Network::At(road, 1)->mode = c.ownMark;
    if (c.firstEndMode >= 0) {
      WaysControl* j = net.Junction("A", {-20, 0, 0});
      j->ways = 1;
      j->way1 = &Network::At(road, 1)->transform();
      j->way1Mode = c.firstEndMode;
    }
    if (c.lastEndMode >= 0) {
      WaysControl* j = net.Junction("B", {80, 0, 0});
      j->ways = 2;
      j->way2 = &Network::At(road, 4)->transform();
      j->way2Mode = c.lastEndMode;
    }
    net.Wake();
    for (int n = 1; n <= 4; ++n) EXPECT_EQ(Network::At(road, n)->mode, c.expected) << "node " << n;
  }
}

TEST(RoadNetwork, AJunctionMarksOnlyTheRoadEndsItUses) {
  Network net;
  VehiclePath* a = net.Road("A", {{0, 0, 10}});
  VehiclePath* b = net.Road("B", {{0, 0, 20}});
  WaysControl* j = net.Junction("J", {0, 0, 0});
  j->ways = 1;  // way2 is set but not in use
  j->way1 = &Network::At(a, 1)->transform();
  j->way2 = &Network::At(b, 1)->transform();
  j->way1Mode = 1;
  j->way2Mode = 1;
  net.Wake();
  EXPECT_EQ(Network::At(a, 1)->mode, "TwoWay");
  EXPECT_EQ(Network::At(b, 1)->mode, "OneWay");
}

// A junction with two road ends, road end 1 in phase 1 and road end 2 in phase 2.
struct TwoPhase {
  explicit TwoPhase(float greenTime, bool cycling = true) {
    ends[0] = Network::At(net.Road("North", {{0, 0, 15}}), 1);
    ends[1] = Network::At(net.Road("South", {{0, 0, -15}}), 1);
    junction = net.Junction("Light", {0, 0, 0});
    junction->ways = 2;
    junction->way1 = &ends[0]->transform();
    junction->way2 = &ends[1]->transform();
    junction->TCActive = cycling;
    junction->TrafficTime = greenTime;
    junction->trafficNumbers = {1, 2, 0};
    net.Wake();
  }
  std::pair<TrafficMode, TrafficMode> States() const { return {ends[0]->trafficMode, ends[1]->trafficMode}; }

  Network net;
  Node* ends[2];
  WaysControl* junction;
};

TEST(JunctionLights, TwoPhasesAlternateWithAmberBetweenAndStartOverAtOne) {
  using enum TrafficMode;
  TwoPhase light(10);
  EXPECT_TRUE(light.ends[0]->trafficNode);
  struct Step {
    float at;  // game seconds since the first frame
    TrafficMode first, second;
    int phase;
  } steps[] = {
      {0.5f, Go, Stop, 1},  {9.8f, Go, Stop, 1},  {10.3f, Wait, Wait, 1}, {12.8f, Wait, Wait, 1},
      {13.3f, Stop, Go, 2}, {22.8f, Stop, Go, 2}, {23.5f, Wait, Wait, 2}, {26.5f, Go, Stop, 1},
  };
  float now = 0;
  for (const Step& s : steps) {
    light.net.engine.RunSeconds(s.at - now);
    now = s.at;
    SCOPED_TRACE(s.at);
    EXPECT_EQ(light.States(), std::make_pair(s.first, s.second));
    EXPECT_EQ(light.junction->TrafficNumber, s.phase);
  }
}

TEST(JunctionLights, WithNoGreenTimeTheEndsShowAmberExceptAtPhaseChanges) {
  TwoPhase light(0);
  int amber = 0, other = 0;
  for (int frame = 0; frame < 600; ++frame) {
    light.net.engine.RunFrames(1);
    (light.States() == std::make_pair(TrafficMode::Wait, TrafficMode::Wait) ? amber : other) += 1;
  }
  // A phase change every 3 s: one frame in 180 shows the new phase.
  EXPECT_EQ(other, 3);
  EXPECT_EQ(amber, 597);
}

TEST(JunctionLights, APhaseNumberPastTheLastStartsOverAtOne) {
  TwoPhase light(1);
  light.junction->TrafficNumber = 5;
  light.net.engine.RunSeconds(4.5f);
  EXPECT_EQ(light.junction->TrafficNumber, 1);
  EXPECT_EQ(light.States(), std::make_pair(TrafficMode::Go, TrafficMode::Stop));
}

TEST(JunctionLights, WithoutACycleEveryEndStaysGo) {
  TwoPhase light(2, /*cycling=*/false);
  light.net.engine.RunSeconds(20);
  EXPECT_EQ(light.States(), std::make_pair(TrafficMode::Go, TrafficMode::Go));
  EXPECT_FALSE(light.ends[0]->trafficNode);
  EXPECT_FALSE(light.ends[1]->trafficNode);
}

TEST(JunctionLights, FarFromTheReferencePointTheCycleStandsStill) {
  TwoPhase light(5);
  light.net.reference->SetPosition({300.5f, 0, 0});
  light.net.engine.RunSeconds(30);
  EXPECT_EQ(light.States(), std::make_pair(TrafficMode::Go, TrafficMode::Stop));
  EXPECT_NEAR(light.junction->TrafficTimer, 5 - 1.0f / 60, 1e-4f);  // only the first frame ran
  light.net.reference->SetPosition({300, 0, 0});
  light.net.engine.RunSeconds(5.5f);
  EXPECT_EQ(light.States(), std::make_pair(TrafficMode::Wait, TrafficMode::Wait));
}

TEST(LightPosts, ShowTheirNodeStateAndGoDarkFarAway) {
  TwoPhase light(10);
  GameObject* post = light.net.engine.CreateObject("Post");
  auto* lamps = post->AddComponent<TrafficLight>();
  GameObject* lamp[3];
  const char* names[3] = {"Red", "Yellow", "Green"};
  for (int i = 0; i < 3; ++i) lamp[i] = light.net.engine.CreateObject(names[i], &post->transform());
  lamps->redLight = lamp[0];
  lamps->yellowLight = lamp[1];
  lamps->greenLight = lamp[2];
  lamps->currentNode = &light.ends[1]->transform();  // at (0, 0, -15)
  auto shown = [&] {
    return std::array<bool, 3>{lamp[0]->activeSelf(), lamp[1]->activeSelf(), lamp[2]->activeSelf()};
  };
  using Lamps = std::array<bool, 3>;
  light.net.engine.RunFrames(1);
  EXPECT_EQ(shown(), (Lamps{true, false, false}));  // phase 1: this end is Stop
  light.net.engine.RunSeconds(10.5f);
  EXPECT_EQ(shown(), (Lamps{false, true, false}));
  light.net.engine.RunSeconds(3);
  EXPECT_EQ(shown(), (Lamps{false, false, true}));

  light.net.reference->SetPosition({0, 0, 185});  // 200 from the node: still lit
  light.net.engine.RunFrames(1);
  EXPECT_EQ(shown(), (Lamps{false, false, true}));
  light.net.reference->SetPosition({0, 0, 186});  // 201
  light.net.engine.RunFrames(1);
  EXPECT_EQ(shown(), (Lamps{false, false, false}));
}

}  // namespace
}  // namespace cc
