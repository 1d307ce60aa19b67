// The spawner: the 200–250 ring of node colliders, one cycle serving every qualifying node,
// the timers that make a kind wait a cycle after spawning (also when the count is full), the
// free-spot and ground tests, the direction and lane a new car gets on one-way and two-way
// roads, and pedestrians on the walkable surface.
#include <gtest/gtest.h>

#include "engine/core/random.h"
#include "engine/nav/nav_mesh_source.h"
#include "network_fixture.h"
#include "traffic/ai_vehicle.h"
#include "traffic/create_ai.h"

namespace cc {
namespace {

using test::Network;

std::shared_ptr<Prefab> Template(nlohmann::json root) {
  auto prefab = std::make_shared<Prefab>();
  prefab->path = "test";
  prefab->root = std::move(root);
  return prefab;
}

std::shared_ptr<Prefab> CarTemplate() {
  return Template({{"name", "TrafficCar"},
                   {"tag", "Vehicle"},
                   {"layer", 10},
                   {"components",
                    {{{"type", "BoxCollider"}, {"size", {1.8, 1.2, 4.2}}}, {{"type", "AIVehicle"}, {"vehicleStatus", "AI"}}}}});
}

struct Spawning {
  Spawning() {
    net.manager->vehiclesPrefabs = {CarTemplate()};
    spawnerObject = net.engine.CreateObject("Spawner");
    spawnerObject->transform().SetPosition({0, 1, 0});  // level with the nodes
    spawner = spawnerObject->AddComponent<CreateAI>();
    spawner->createHumans = false;
    spawner->nodeMask.value = 1u << test::kNodeLayer;
  }
  // A road whose middle node is at `at`, a unit above the ground (the spawner finds the road
  // by a ray down from the node), running across the line from the spawner or along it; its
  // other nodes lie well outside the ring.
  VehiclePath* RoadAt(Vector3 at, const std::string& mode = "OneWay", bool radial = true) {
    const Vector3 along = radial ? mathf::Normalized(at) : mathf::Normalized(mathf::Cross(Vector3(0, 1, 0), at));
    at.y = 1;
    VehiclePath* road = net.Road("Road" + std::to_string(roads++), {at - along * 150.0f, at, at + along * 150.0f});
    Network::At(road, 1)->mode = mode;
    return road;
  }
  std::vector<GameObject*> Cars() const {
    std::vector<GameObject*> cars;
    for (auto& object : net.engine.objects())
      if (object->name == "AIVehicle" && !object->transform().parent()) cars.push_back(object.get());
    return cars;
  }

  Network net;
  GameObject* spawnerObject;
  CreateAI* spawner;
  int roads = 0;
};

TEST(Spawner, PlacesCarsOnlyStrictlyInsideTheRing) {
  Spawning s;
  const Node* middle = Network::At(s.RoadAt({0, 0, 225}), 2);
  s.RoadAt({200, 0, 0});
  s.RoadAt({-250, 0, 0});
  s.RoadAt({0, 0, -150});
  s.net.Wake();
  s.net.engine.RunSeconds(2.1f);  // the first cycle
  std::vector<GameObject*> cars = s.Cars();
  ASSERT_EQ(cars.size(), 1u);
  EXPECT_EQ(s.net.manager->currentVehicles, 1);
  EXPECT_LT(mathf::Distance(cars[0]->transform().position(), middle->transform().position()), 5);
  EXPECT_EQ(s.spawner->vehicleTimerValue(), 2);
}

TEST(Spawner, OneCycleServesEveryQualifyingNodeUpToTheLimit) {
  Spawning s;
  s.net.manager->maxVehicles = 2;
  s.RoadAt({0, 0, 210});
  s.RoadAt({0, 0, -240});
  s.RoadAt({230, 0, 0});
  s.net.Wake();
  s.net.engine.RunSeconds(2.1f);
  EXPECT_EQ(s.Cars().size(), 2u);
  EXPECT_EQ(s.net.manager->currentVehicles, 2);
}

TEST(Spawner, AFullCountCreatesNothingButStillResetsTheTimer) {
  Spawning s;
  s.net.manager->currentVehicles = s.net.manager->maxVehicles;
  s.RoadAt({0, 0, 225});
  s.net.Wake();
  s.net.engine.RunSeconds(2.1f);
  EXPECT_TRUE(s.Cars().empty());
  EXPECT_EQ(s.net.manager->currentVehicles, 8);
  EXPECT_EQ(s.spawner->vehicleTimerValue(), 2);
}

TEST(Spawner, AKindThatSpawnedWaitsOneCycleAndThenSpawnsAgain) {
  Spawning s;
  s.RoadAt({0, 0, 225});
  s.net.Wake();
  s.net.engine.RunSeconds(2.1f);  // cycle 1 at 2 s: a car
  ASSERT_EQ(s.Cars().size(), 1u);
  Destroy(s.Cars()[0]);
  s.net.manager->currentVehicles = 0;
  s.net.engine.RunSeconds(5);  // cycle 2 at 7 s: the timer runs down
  EXPECT_TRUE(s.Cars().empty());
  EXPECT_EQ(s.spawner->vehicleTimerValue(), 0);
  s.net.engine.RunSeconds(5);  // cycle 3 at 12 s: a car again
  EXPECT_EQ(s.Cars().size(), 1u);
  EXPECT_EQ(s.spawner->vehicleTimerValue(), 2);
}

TEST(Spawner, ATakenSpotOrNoGroundCreatesNothing) {
  {
    Spawning s;
    s.RoadAt({0, 0, 225});
    GameObject* parked = s.net.engine.CreateObject("Parked");
    parked->tag = "Vehicle";
    parked->transform().SetPosition({20, 0, 240});  // within 25 of the node
    parked->AddComponent<BoxCollider>();
    s.net.Wake();
    s.net.engine.RunSeconds(2.1f);
    EXPECT_TRUE(s.Cars().empty());
    EXPECT_EQ(s.spawner->vehicleTimerValue(), 2);
  }
  {
    Spawning s;
    s.RoadAt({0, 0, 225});
    Destroy(s.net.ground);
    s.net.Wake();
    s.net.engine.RunSeconds(2.1f);
    EXPECT_TRUE(s.Cars().empty());
    EXPECT_EQ(s.net.manager->currentVehicles, 0);
  }
}

TEST(Spawner, DirectionAndLaneOfANewCarFollowTheRoadsMark) {
  struct Seen {
    bool backwards = false, forwards = false;
  };
  for (const char* mode : {"TwoWay", "OneWay", "OnWay"}) {
    SCOPED_TRACE(mode);
    Seen seen;
    for (uint64_t seed = 1; seed <= 12; ++seed) {
      Spawning s;
      Random::InitState(seed);
      VehiclePath* road = s.RoadAt({0, 0, 225}, mode, /*radial=*/false);  // runs along -x to +x
      Node* node = Network::At(road, 2);
      node->widthDistance = 6;
      s.net.Wake();
      // The first node's mark spreads along the road.
      ASSERT_EQ(node->mode, mode);
      s.net.engine.RunSeconds(2.1f);
      ASSERT_EQ(s.Cars().size(), 1u);
      const Transform& car = s.Cars()[0]->transform();
      auto* driver = car.gameObject().GetComponent<AIVehicle>();
      EXPECT_EQ(driver->currentNode.Get(), &node->transform());
      const float side = car.position().z - 225;  // across the road; the road runs along x
      if (std::string(mode) == "TwoWay" && driver->wayMove == WayMove::Left) {
        seen.backwards = true;
        EXPECT_EQ(driver->myStatue, "NextPoint");
        EXPECT_LT(car.forward().x, -0.99f);  // facing the node before
        EXPECT_NEAR(side, 6, 0.2f);          // a full width to its right
      } else {
        seen.forwards = true;
        EXPECT_EQ(driver->wayMove, WayMove::Right);
        EXPECT_EQ(driver->myStatue, "PreviousPoint");
        EXPECT_GT(car.forward().x, 0.99f);
        if (std::string(mode) == "TwoWay")
          EXPECT_NEAR(side, -6, 0.2f);
        else
          EXPECT_LE(std::fabs(side), 3 + 0.2f);  // up to half the width either side
      }
      EXPECT_NEAR(car.position().y, 0.5f, 0.1f);  // half a unit above the ground, level
      EXPECT_NEAR(car.up().y, 1, 1e-4f);
    }
    EXPECT_TRUE(seen.forwards);
    EXPECT_EQ(seen.backwards, std::string(mode) == "TwoWay");
  }
}

TEST(Spawner, PedestriansAppearOnTheWalkableSurfaceUpToTheLimit) {
  Spawning s;
  s.spawner->createVehicles = false;
  s.spawner->createHumans = true;
  s.spawner->InstantiateTime = 0;  // every cycle
  s.net.manager->maxHumans = 2;
  s.net.manager->humansPrefabs = {Template({{"name", "Walker"},
                                            {"tag", "Human"},
                                            {"components", {{{"type", "CapsuleCollider"}, {"height", 1.8}}}}})};
  GameObject* pavement = s.net.engine.CreateObject("Pavement");
  pavement->SetActive(false);
  pavement->transform().SetPosition({0, -0.5f, 0});
  pavement->AddComponent<NavMeshSource>()->size = {500, 1, 500};
  pavement->SetActive(true);
  s.net.Wake();
  s.net.engine.RunSeconds(2 + 5 * 20);  // 21 cycles
  std::vector<GameObject*> walkers;
  for (auto& object : s.net.engine.objects())
    if (object->name == "Walker(Clone)" || object->name == "Walker") walkers.push_back(object.get());
  EXPECT_EQ(s.net.manager->currentHumans, 2);
  ASSERT_EQ(walkers.size(), 2u);
  for (GameObject* w : walkers) {
    EXPECT_NEAR(w->transform().position().y, 0, 0.3f);
    EXPECT_LE(mathf::Distance(w->transform().position(), Vector3(0.0f)), 200 + 1);
  }
  EXPECT_GT(mathf::Distance(walkers[0]->transform().position(), walkers[1]->transform().position()), 25);
}

}  // namespace
}  // namespace cc
