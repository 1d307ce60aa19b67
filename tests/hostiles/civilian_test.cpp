// Civilians: what a vehicle contact does by layer and speed, running when hurt (each hit with
// its own end of the run), death once, and the hydrant that sprays when a vehicle hits it.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "hostiles/fire_hydrant_water_particals.h"
#include "hostiles/hostile_rigs.h"
#include "vehicles/bike_control.h"
#include "vehicles/vehicle_control.h"

namespace cc {
namespace {

using test::CivilianRig;

TEST(Civilian, AVehicleFasterThanTenKillsOnContactAndOnlyOnItsLayers) {
  enum Kind { kCar, kBike, kNone };
  struct Case {
    int layer;
    Kind kind;
    float speed;
    float healthAfter;
  };
  const std::vector<Case> cases = {
      {10, kCar, 10.0f, 100}, {10, kCar, 10.1f, 0}, {0, kCar, 60, -0}, {11, kBike, 12, 0},
      {11, kBike, 9, 100},    {10, kNone, 80, 100}, {12, kCar, 60, 100},
  };
  for (const Case& c : cases) {
    Engine engine;
    CivilianRig rig(engine);
    // The vehicle's controller is only read for its speed; an inactive holder keeps it still.
    GameObject* vehicle = engine.CreateObject("Vehicle");
    vehicle->SetActive(false);
    vehicle->layer = c.layer;
    if (c.kind == kCar) vehicle->AddComponent<VehicleControl>()->speed = c.speed;
    if (c.kind == kBike) vehicle->AddComponent<BikeControl>()->speed = c.speed;
    engine.RunFrames(1);
    LogCapture log;
    Collision contact;
    contact.gameObject = vehicle;
    contact.transform = &vehicle->transform();
    rig.civilian->OnCollisionEnter(contact);
    SCOPED_TRACE("layer " + std::to_string(c.layer) + " speed " + std::to_string(c.speed));
    EXPECT_TRUE(log.Contains(std::to_string(c.layer)));  // every contact names the layer
    EXPECT_EQ(rig.civilian->health, c.healthAfter);
    EXPECT_EQ(rig.civilian->isDead(), c.healthAfter <= 0);
  }
}

TEST(Civilian, ShotsMakeItRunUntilTheTenthKillsIt) {
  Engine engine;
  CivilianRig rig(engine);
  Ref<GameObject> body = rig.body;
  engine.RunFrames(1);
  for (int shot = 0; shot < 3; ++shot) rig.civilian->GetDamage(10);
  EXPECT_EQ(rig.civilian->health, 70);
  EXPECT_TRUE(rig.anim->GetBool("isRun"));
  EXPECT_FALSE(rig.civilian->isDead());
  LogCapture log;
  for (int shot = 3; shot < 10; ++shot) rig.civilian->GetDamage(10);
  EXPECT_TRUE(rig.civilian->isDead());
  EXPECT_FALSE(rig.anim->GetBool("isRun"));
  EXPECT_EQ(log.Count("Coming here for death "), 1);
  rig.civilian->GetDamage(10);  // on the dead: the count drops, nothing else happens
  EXPECT_EQ(rig.civilian->health, -10);
  EXPECT_EQ(log.Count("Coming here for death "), 1);
  EXPECT_EQ(rig.civilian->target(), nullptr);
  engine.RunSeconds(2.4f);
  EXPECT_TRUE(body);
  engine.RunSeconds(0.2f);
  EXPECT_FALSE(body);
}

TEST(Civilian, EachHitEndsItsOwnRunSixSecondsLater) {
  Engine engine;
  test::Floor(engine);
  CivilianRig rig(engine);
  // Woken by the player's vehicle: component and agent on.
  rig.civilian->SetEnabled(true);
  rig.agent->SetEnabled(true);
  engine.RunFrames(2);
  const float firstHit = Time::time();
  auto at = [&](float t) { engine.RunSeconds(firstHit + t - Time::time()); };
  rig.civilian->GetDamage(10);
  EXPECT_TRUE(rig.agent->isStopped());  // frozen by the shock for 0.8 s
  at(0.85f);
  EXPECT_FALSE(rig.agent->isStopped());
  EXPECT_EQ(rig.agent->speed, 0.8f);
  at(2.0f);
  rig.civilian->GetDamage(10);
  struct Sample {
    float t;  // since the first hit
    bool running, stopped;
    float agentSpeed;
  };
  // The first hit's end comes at 6 s even though a second hit came at 2 s; the second's at 8 s.
  for (const Sample& s : std::vector<Sample>{{2.5f, true, true, 0.8f}, {2.9f, true, false, 0.8f},
                                             {5.9f, true, false, 0.8f}, {6.1f, false, false, 0.1f},
                                             {8.1f, false, false, 0.1f}}) {
    at(s.t);
    EXPECT_EQ(rig.anim->GetBool("isRun"), s.running) << s.t;
    EXPECT_EQ(rig.agent->isStopped(), s.stopped) << s.t;
    EXPECT_EQ(rig.agent->speed, s.agentSpeed) << s.t;
  }
  EXPECT_EQ(rig.civilian->health, 80);
}

TEST(Hydrant, SpraysOnceAVehicleHitsItAndNeverStops) {
  struct Case {
    const char* tag;
    bool sprays;
  };
  for (const Case& c : std::vector<Case>{{"Vehicle", true}, {"BikeVehicle", true}, {"AIVehicle", true},
                                         {"Player", false}, {"Untagged", false}}) {
    Engine engine;
    GameObject* hydrant = engine.CreateObject("Hydrant");
    hydrant->AddComponent<BoxCollider>()->size = {0.5f, 1, 0.5f};
    GameObject* spray = engine.CreateObject("Spray", &hydrant->transform());
    hydrant->AddComponent<FireHydrantWaterParticals>();
    GameObject* car = engine.CreateObject("Car");
    car->tag = c.tag;
    car->transform().SetPosition({0, 0.5f, -3});
    auto* body = car->AddComponent<Rigidbody>();
    body->useGravity = false;
    car->AddComponent<BoxCollider>()->size = {1.5f, 1, 2};
    engine.RunFrames(2);
    EXPECT_FALSE(spray->activeSelf());
    body->SetVelocity({0, 0, 6});
    engine.RunSeconds(1.5f);
    EXPECT_EQ(spray->activeSelf(), c.sprays) << c.tag;
  }
}

}  // namespace
}  // namespace cc
