// The traffic driver: the six probes' reaches, what a hit on each does (slowing, steering
// away, waiting with the horn, braking, backing up until a second passes clear), the brake
// near the reference point, the lights by direction of travel, the junction choice, the lane
// offsets, where a road runs out, and a vehicle that is not traffic keeping its outputs.
#include <gtest/gtest.h>

#include <map>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/assets.h"
#include "engine/core/random.h"
#include "network_fixture.h"
#include "traffic/ai_vehicle.h"

namespace cc {
namespace {

using test::Network;

constexpr int kCarLayer = 10;

// A traffic car standing at the origin facing +z: a static 1.8 × 1.2 × 4.2 body and its probe
// frame 0.2 ahead of the front bumper. Nothing drives it, so it stays put while the test sets
// its speed figure.
struct StandingCar {
  explicit StandingCar(Network& net, VehicleStatus status = VehicleStatus::AI) : net(net) {
    GameObject* car = net.engine.CreateObject("Car");
    car->layer = kCarLayer;
    car->tag = "Vehicle";
    car->SetActive(false);
    car->AddComponent<BoxCollider>()->size = {1.8f, 1.2f, 4.2f};
    GameObject* point = net.engine.CreateObject("RaycastPoint", &car->transform());
    point->transform().SetLocalPosition({0, 0, 2.3f});
    GameObject* hornObject = net.engine.CreateObject("Horn", &car->transform());
    auto* hornSource = hornObject->AddComponent<AudioSource>();
    hornSource->playOnAwake = false;
    hornSource->clip = Assets::Load<AudioClip>("gen:horn:freq=400,length=0.6");
    driver = car->AddComponent<AIVehicle>();
    driver->vehicleStatus = status;
    driver->raycastPoint = &point->transform();
    driver->layerMask.value = 1u << kCarLayer;
    driver->forwardSpeed = 30;
    driver->horn = hornSource;
    // Something to drive to, far ahead, so the probes' steering shows in the aim.
    GameObject* ahead = net.engine.CreateObject("FarAhead");
    ahead->transform().SetPosition({0, 0, 1000});
    driver->nextNode = &ahead->transform();
    car->SetActive(true);
    net.reference->SetPosition({500, 0, 500});
  }
  // A small box on the probe layer whose near face is `distance` along the ray from `origin`.
  GameObject* Obstacle(Vector3 origin, Vector3 direction, float distance, float size = 0.2f) {
    GameObject* box = net.engine.CreateObject("Obstacle");
    box->SetActive(false);  // joins the world at its size
    box->layer = kCarLayer;
    const Vector3 along = mathf::Normalized(direction);
    box->transform().SetPositionAndRotation(origin + along * (distance + size / 2), mathf::LookRotation(along));
    box->AddComponent<BoxCollider>()->size = Vector3(size);
    box->SetActive(true);
    return box;
  }
  // Physics steps at the fixed 0.02 s, with the speed figure a drive model would report.
  void Steps(int n, float speed = 0) {
    for (int i = 0; i < n; ++i) {
      driver->vehicleSpeed = speed;
      net.engine.RunSeconds(0.02f, 0.02f);
    }
  }

  Network& net;
  AIVehicle* driver = nullptr;
};

TEST(TrafficProbes, ReachWithTheDefaultScales) {
  struct Probe {
    const char* what;
    float x;          // origin along the probe frame's right
    Vector3 along;    // direction in the probe frame
    float reach;
  } probes[] = {
      {"left", -1, {-1, 0, 7}, 7},  {"centre", 0, {0, 0, 1}, 10}, {"right", 1, {1, 0, 7}, 7},
      {"wide left", -1, {-3, 0, 6}, 6}, {"back", 0, {0, 0, -1}, 1}, {"wide right", 1, {3, 0, 6}, 6},
  };
  for (const Probe& p : probes) {
    for (float margin : {-0.05f, 0.05f}) {
      SCOPED_TRACE(std::string(p.what) + (margin < 0 ? " just inside" : " just beyond"));
      Network net;
      StandingCar car(net);
      car.Obstacle({p.x, 0, 2.3f}, p.along, p.reach + margin);
      car.Steps(5, /*speed=*/1);
      const bool hit = margin < 0;
      if (std::string(p.what) == "back") {
        EXPECT_EQ(car.driver->AIBrake, hit);  // something behind while moving: brake
      } else if (p.x > 0) {
        EXPECT_EQ(car.driver->raycastSteer < 0, hit);  // a right obstacle steers left
      } else {
        EXPECT_EQ(car.driver->raycastSteer > 0, hit);  // left or ahead steers right
      }
      EXPECT_FALSE(car.driver->RearGear);
    }
  }
}

TEST(TrafficProbes, SomethingCloseAheadMeansHornWaitBrakeThenBackUpUntilASecondClear) {
  Network net;
  StandingCar car(net);
  GameObject* obstacle = car.Obstacle({0, 0, 2.3f}, {0, 0, 1}, 4.9f, 0.5f);
  car.Steps(1);
  AIVehicle& d = *car.driver;
  ASSERT_TRUE(d.RearGear);
  EXPECT_GE(d.waitingTime, 5 - 0.02f);
  EXPECT_LE(d.waitingTime, 10);
  EXPECT_TRUE(d.horn->isPlaying());
  const float wait = d.waitingTime;

  // Waiting: no throttle, no brake, and the horn sounds only the once.
  car.Steps(static_cast<int>(wait / 0.02f) - 2);
  EXPECT_GT(d.waitingTime, 0);
  EXPECT_EQ(d.AIAccel, 0);
  EXPECT_FALSE(d.AIBrake);
  EXPECT_FALSE(d.horn->isPlaying());
  car.Steps(3);
  EXPECT_EQ(d.waitingTime, 0);

  // Still blocked: brake for 3 s ...
  car.Steps(100);
  EXPECT_TRUE(d.AIBrake);
  EXPECT_EQ(d.AIAccel, 0);
  EXPECT_GT(d.stopTimer, 1.9f);
  EXPECT_LT(d.stopTimer, 3);
  car.Steps(60);
  // ... then back up at half the cruising figure, the steering reversed.
  EXPECT_EQ(d.stopTimer, 3);
  EXPECT_FALSE(d.AIBrake);
  EXPECT_FLOAT_EQ(d.AIAccel, -30.0f / 100);
  EXPECT_GT(d.targetAngle, 0);
  EXPECT_LT(d.AISteer, 0);

  // The way clears: a whole second without a hit ends the block.
  Destroy(obstacle);  // gone at the end of the next frame
  car.Steps(49);
  EXPECT_TRUE(d.RearGear);
  car.Steps(3);
  EXPECT_FALSE(d.RearGear);
  EXPECT_EQ(d.stopTimer, 0);
  EXPECT_FLOAT_EQ(d.AIAccel, 30.0f / 50);
  EXPECT_FALSE(d.horn->isPlaying());
}

TEST(TrafficProbes, SomethingFartherAheadOnlySteersRight) {
  Network net;
  StandingCar car(net);
  car.Obstacle({0, 0, 2.3f}, {0, 0, 1}, 6, 0.5f);
  car.Steps(20);
  EXPECT_FALSE(car.driver->RearGear);
  EXPECT_EQ(car.driver->waitingTime, 0);
  EXPECT_GT(car.driver->raycastSteer, 0);
  EXPECT_GT(car.driver->AISteer, 0);
  EXPECT_FLOAT_EQ(car.driver->AIAccel, 30.0f / 50);
}

TEST(TrafficProbes, SideHitsSlowTheCarOnlyAboveSpeedTen) {
  for (float speed : {10.0f, 10.5f}) {
    SCOPED_TRACE(speed);
    Network net;
    StandingCar car(net);
    car.Obstacle({-1, 0, 2.3f}, {-1, 0, 7}, 3);
    car.Obstacle({1, 0, 2.3f}, {1, 0, 7}, 3);
    car.Obstacle({-1, 0, 2.3f}, {-3, 0, 6}, 3);
    car.Obstacle({1, 0, 2.3f}, {3, 0, 6}, 3);
    car.Steps(3, speed);
    EXPECT_FLOAT_EQ(car.driver->AIAccel, (speed > 10 ? 30.0f - 4 : 30.0f) / 50);
    EXPECT_FALSE(car.driver->RearGear);
  }
}

TEST(TrafficProbes, ASideHitAtHalfAUnitBlocks) {
  Network net;
  StandingCar car(net);
  car.Obstacle({1, 0, 2.3f}, {3, 0, 6}, 0.4f);
  car.Steps(1);
  EXPECT_TRUE(car.driver->RearGear);
  EXPECT_GE(car.driver->waitingTime, 2.5f - 0.02f);
  EXPECT_LE(car.driver->waitingTime, 5);
}

TEST(TrafficDriver, BrakesWithinFiveUnitsOfTheReferencePoint) {
  for (float distance : {4.0f, 5.0f}) {
    Network net;
    StandingCar car(net);
    net.reference->SetPosition({0, 0, 2.3f + distance});
    car.Steps(2);
    EXPECT_EQ(car.driver->AIBrake, distance < 5) << distance;
  }
}

TEST(TrafficDriver, ACarThatIsNotTrafficKeepsItsOutputs) {
  for (VehicleStatus status : {VehicleStatus::Player, VehicleStatus::EmptyOn, VehicleStatus::EmptyOff}) {
    Network net;
    StandingCar car(net, status);
    car.driver->AIAccel = 0.25f;
    car.driver->AISteer = -0.5f;
    car.driver->AIBrake = true;
    car.Obstacle({0, 0, 2.3f}, {0, 0, 1}, 2, 0.5f);
    car.Steps(30, 20);
    EXPECT_FALSE(car.driver->AIActive);
    EXPECT_EQ(car.driver->AIAccel, 0.25f);
    EXPECT_EQ(car.driver->AISteer, -0.5f);
    EXPECT_TRUE(car.driver->AIBrake);
    EXPECT_FALSE(car.driver->RearGear);
  }
}

// A road along +z, its last node before a junction: the light applies to traffic heading
// for the junction, whichever way the road is numbered.
TEST(TrafficDriver, LightsHoldOnlyTheTrafficHeadingForTheJunction) {
  using enum TrafficMode;
  struct Case {
    const char* myStatue;
    int node;  // 3: the node before the junction ("NextPoint"); 2: an inner node ("PreviousPoint")
    TrafficMode light;
    bool held;
  } cases[] = {
      {"PreviousPoint", 3, Stop, true},  {"PreviousPoint", 3, Wait, true}, {"PreviousPoint", 3, Go, false},
      {"NextPoint", 3, Stop, false},     {"NextPoint", 2, Stop, true},     {"PreviousPoint", 2, Stop, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.myStatue) + " at node " + std::to_string(c.node));
    Network net;
    VehiclePath* road = net.Road("Road", {{0, 0, -40}, {0, 0, -20}, {0, 0, 0}});
    WaysControl* junction = net.Junction("J", {0, 0, 20});
    Network::At(road, 3)->nextNode = &junction->transform();
    Node* node = Network::At(road, c.node);
    node->trafficMode = c.light;
    StandingCar car(net);
    car.driver->myStatue = c.myStatue;
    car.driver->wayMove = std::string(c.myStatue) == "PreviousPoint" ? WayMove::Right : WayMove::Left;
    car.driver->nextNode = &node->transform();
    car.driver->transform().SetPosition(node->transform().position() - Vector3(0, 0, 2.3f));
    net.Wake();
    car.Steps(2);
    EXPECT_EQ(car.driver->currentNode.Get(), &node->transform());
    EXPECT_EQ(car.driver->trafficStop, c.held);
    EXPECT_EQ(car.driver->AIBrake, c.held);
    if (!c.held) continue;
    node->trafficMode = Go;
    car.Steps(1);
    EXPECT_FALSE(car.driver->trafficStop);
    EXPECT_FALSE(car.driver->AIBrake);
  }
}

// A junction with three road ends; the car has just come off the road that ends at way2.
struct ThreeWays {
  ThreeWays() : car(net) {
    junction = net.Junction("J", {0, 0, 0});
    ends[0] = Network::At(net.Road("East", {{12, 0, 0}, {30, 0, 0}}), 1);             // "1"
    ends[1] = Network::At(net.Road("West", {{-30, 0, 0}, {-12, 0, 0}}), 2);           // "2"
    VehiclePath* north = net.Road("North", std::vector<Vector3>(12, Vector3(0, 0, 0)));
    for (int n = 1; n <= 12; ++n) Network::At(north, n)->transform().SetPosition({0, 0, 12.0f * (13 - n)});
    ends[2] = Network::At(north, 12);                                                 // "12"
    ends[1]->nextNode = ends[2]->nextNode = &junction->transform();
    ends[0]->previousNode = &junction->transform();
    junction->ways = 3;
    junction->way1 = &ends[0]->transform();
    junction->way2 = &ends[1]->transform();
    junction->way3 = &ends[2]->transform();
    junction->way1Mode = 1;
    junction->way3Mode = 0;
    net.Wake();
    car.driver->currentNode = &junction->transform();
    car.driver->lastNode = &ends[1]->transform();
    car.driver->AIControl();  // takes in the junction
  }
  Network net;
  StandingCar car;
  WaysControl* junction;
  Node* ends[3];
};

TEST(JunctionChoice, NeverTakesTheRoadItCameFromAndDrawsTheOthersEvenly) {
  ThreeWays j;
  Random::InitState(7);
  std::map<Transform*, int> taken;
  for (int i = 0; i < 600; ++i) {
    j.car.driver->lastNode = &j.ends[1]->transform();
    taken[j.car.driver->RandomWay(&j.junction->transform(), 3)] += 1;
  }
  EXPECT_EQ(taken.count(&j.ends[1]->transform()), 0u);
  EXPECT_NEAR(taken[&j.ends[0]->transform()], 300, 45);
  EXPECT_NEAR(taken[&j.ends[2]->transform()], 300, 45);
}

TEST(JunctionChoice, TheRoadEndsNameAndModeSetDirectionStatusAndLaneRule) {
  ThreeWays j;
  AIVehicle& d = *j.car.driver;
  for (int i = 0; i < 40; ++i) {
    d.lastNode = &j.ends[1]->transform();
    Transform* end = d.RandomWay(&j.junction->transform(), 3);
    if (end == &j.ends[0]->transform()) {  // "1", first node: forwards, two-way
      EXPECT_EQ(d.wayMove, WayMove::Right);
      EXPECT_EQ(d.myStatue, "PreviousPoint");
      EXPECT_FALSE(d.oneWay);
      EXPECT_EQ(d.randomWays, 1);
    } else {  // "12", last node: backwards, one-way
      ASSERT_EQ(end, &j.ends[2]->transform());
      EXPECT_EQ(d.wayMove, WayMove::Left);
      EXPECT_EQ(d.myStatue, "NextPoint");
      EXPECT_TRUE(d.oneWay);
      EXPECT_EQ(d.randomWays, 3);
    }
  }
}

TEST(JunctionChoice, AJunctionWithNoOtherRoadHoldsTheCarOnIt) {
  struct Case {
    const char* what;
    int ways;
    bool clearWay3;
  } cases[] = {{"one road end", 1, false}, {"the other ends unset", 3, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ThreeWays j;
    j.junction->ways = c.ways;
    if (c.clearWay3) {
      j.junction->way1 = nullptr;
      j.junction->way3 = nullptr;
    }
    AIVehicle& d = *j.car.driver;
    d.lastNode = &j.ends[1]->transform();
    d.waysActive = false;
    d.nextNode = &j.junction->transform();
    j.car.Steps(5);
    EXPECT_EQ(d.nextNode.Get(), &j.junction->transform());
    EXPECT_TRUE(d.AIBrake);
    EXPECT_EQ(d.AIAccel, 0);
  }
}

TEST(TrafficDriver, WhereTheRoadRunsOutTheCarHoldsAtItsLastNode) {
  Network net;
  VehiclePath* road = net.Road("Road", {{0, 0, 0}, {0, 0, 20}, {0, 0, 40}});
  net.Wake();  // node 3 has no nextNode
  StandingCar car(net);
  car.driver->wayMove = WayMove::Right;
  car.driver->currentNode = &Network::At(road, 3)->transform();
  car.driver->AISteer = 0.8f;
  car.Steps(100, 12);
  EXPECT_FALSE(car.driver->nextNode);
  EXPECT_TRUE(car.driver->AIBrake);
  EXPECT_EQ(car.driver->AIAccel, 0);
  EXPECT_EQ(car.driver->targetAngle, 0);
  EXPECT_NEAR(car.driver->AISteer, 0, 1e-3f);
}

TEST(TrafficDriver, AimsWithinSixtyFiveDegrees) {
  Network net;
  VehiclePath* road = net.Road("Road", {{0, 0, -30}, {0, 0, -60}});
  net.Wake();
  StandingCar car(net);
  car.driver->wayMove = WayMove::Right;
  car.driver->currentNode = &Network::At(road, 1)->transform();
  car.Steps(3);  // the next node lies straight behind
  EXPECT_EQ(std::fabs(car.driver->targetAngle), 65);
}

TEST(LaneOffsets, TwoWayWithinThreeAndTheClampedWidthOneWayEitherSide) {
  struct Case {
    bool oneWay;
    float width;
    float lo, hi;
  } cases[] = {{false, 25, 3, 20}, {false, 10, 3, 10}, {false, 2, 3, 3}, {true, 5, -5, 5}};
  Network net;
  StandingCar car(net);
  AIVehicle& d = *car.driver;
  GameObject* nodeObject = net.engine.CreateObject("Node");
  auto* node = nodeObject->AddComponent<Node>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    d.oneWay = c.oneWay;
    node->widthDistance = c.width;
    float lowest = 1e9f, highest = -1e9f;
    for (int i = 0; i < 200; ++i) {
      d.maxWidthDistance = -1;  // as after a junction: the next refresh draws anew
      d.widthDistanceRefrash(node);
      lowest = std::min(lowest, d.widthDistance);
      highest = std::max(highest, d.widthDistance);
    }
    EXPECT_GE(lowest, c.lo);
    EXPECT_LE(highest, c.hi);
    if (c.hi - c.lo > 5) EXPECT_GT(highest - lowest, (c.hi - c.lo) * 0.8f);
    // The same width again draws nothing new.
    const float kept = d.widthDistance;
    d.widthDistanceRefrash(node);
    EXPECT_EQ(d.widthDistance, kept);
  }
}

}  // namespace
}  // namespace cc
