// The hostiles' prefabs as the city and the arena place them: each loads, a gunman's rounds
// fly and vanish, a dropped robot lands and walks, and a hydrant sprays when a car hits it.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/time.h"
#include "hostiles/fire_hydrant_water_particals.h"
#include "hostiles/hostile_rigs.h"
#include "hostiles/spooky_runner.h"

namespace cc {
namespace {

// A failed load is reported with its error text and gives null. EXPECT is used because a gtest
// ASSERT returns without a value and would not compile in a function that returns a pointer.
GameObject* Place(const std::string& path, Vector3 at, float yaw = 0) {
  std::string error;
  auto prefab = Assets::Load<Prefab>(path, error);
  EXPECT_TRUE(prefab) << error;
  return prefab ? Instantiate(*prefab, at, mathf::Euler(0, yaw, 0)) : nullptr;
}

TEST(HostilePrefabs, EachLoadsWithItsParts) {
  struct Case {
    const char* path;
    int layer;
    const char* component;
  };
  // Each row spells out Case because the loop deduces the list's element type from its entries.
  for (const Case& c : {Case{"prefabs/hostiles/gunman.json", 16, "EnemyFireGrounded1"},
                        Case{"prefabs/hostiles/robot.json", 16, "EnemyRobotShooter"},
                        Case{"prefabs/hostiles/robot_parachute.json", 16, "EnemyFireGroundedRobot"},
                        Case{"prefabs/hostiles/civilian.json", 19, "CiviliansAI"},
                        Case{"prefabs/hostiles/civilian_jogger.json", 19, "CiviliansAI"},
                        Case{"prefabs/hostiles/civilian_worker.json", 19, "CiviliansAI"},
                        Case{"prefabs/hostiles/civilian_elder.json", 19, "CiviliansAI"},
                        Case{"prefabs/hostiles/runner.json", 17, "SpookyRunner"},
                        Case{"prefabs/hostiles/hydrant.json", 14, "FireHydrantWaterParticals"},
                        Case{"prefabs/hostiles/enemy_bullet.json", 0, "EnemyBulletMover"}}) {
    Engine engine;
    GameObject* object = Place(c.path, {0, 0, 0});
    // Guards the reads below from a null object; a failure here ends the whole test, so later rows
    // are not tried. No frame is run, so only the parts are checked, not their behaviour.
    ASSERT_TRUE(object) << c.path;
    EXPECT_EQ(object->layer, c.layer) << c.path;
    EXPECT_TRUE(object->GetComponentByTypeName(c.component)) << c.path;
  }
}

TEST(HostilePrefabs, AGunmansRoundsFlyAtThePlayerAndVanish) {
  Engine engine;
  test::Floor(engine);
  GameObject* player = test::PlayerStandIn(engine, {0, 0, 15});
  GameObject* gunman = Place("prefabs/hostiles/gunman.json", {0, 0, 0});
  auto* brain = gunman->GetComponent<EnemyFireGrounded1>();
  brain->target = &player->transform();
  // With all three interruptions off he keeps shooting for as long as the player is in range.
  brain->reLoad = brain->hide = brain->walk = false;
  int rounds = 0;
  float nearest = 1e9f;
  for (int frame = 0; frame < 60 * 4; ++frame) {
    engine.RunFrames(1);
    for (auto& object : engine.objects())
      if (object->name == "EnemyBullet") {
        // Adds one for each live round in each frame, not for each shot: a round that flies for 20
        // frames counts 20. Only its being above zero matters.
        ++rounds;
        // The player's position is at its feet, so even a hit reads well above 0: a round 1.2 up
        // and 0.35 short of it is 1.25 away, within the 1.5 allowed below.
        nearest = std::min(nearest, glm::distance(object->transform().position(), player->transform().position()));
      }
  }
  EXPECT_GT(rounds, 0);
  EXPECT_LT(nearest, 1.5f);  // they reached the player before going
  engine.RunSeconds(3.5f);
  for (auto& object : engine.objects()) EXPECT_NE(object->name, "EnemyBullet");
}

TEST(HostilePrefabs, ADroppedRobotLandsOnTheGroundAndStartsPatrolling) {
  Engine engine;
  test::Floor(engine);
  GameObject* robot = Place("prefabs/hostiles/robot_parachute.json", {0, 25, 0});
  auto* brain = robot->GetComponent<EnemyRobotShooter>();
  auto* points = robot->GetComponent<WayPoints>();
  // Both points lie 40 from the landing spot, beyond the 25 units at which a patrol picks another
  // point, so the robot has a long walk ahead.
  for (Vector3 p : {Vector3(0, 0, 40), Vector3(40, 0, 0)}) {
    Transform* point = &engine.CreateObject("Point")->transform();
    point->SetPosition(p);
    points->wP.push_back(point);
  }
  GameObject* canopy = &robot->transform().Find("Parachute")->gameObject();
  engine.RunSeconds(3);
  EXPECT_FALSE(brain->isOnGround);
  EXPECT_TRUE(canopy->activeSelf());
  EXPECT_GT(robot->transform().position().y, 2);  // drifting down under the canopy
  while (!brain->isOnGround && Time::time() < 30) engine.RunFrames(1);
  // The loop above also ends at 30 s, so this tells a landing from a timeout.
  ASSERT_TRUE(brain->isOnGround);
  EXPECT_FALSE(canopy->activeSelf());
  // Taken after touchdown, so that the fall does not count towards the distance walked.
  const Vector3 landed = robot->transform().position();
  engine.RunSeconds(4);
  EXPECT_GT(glm::distance(robot->transform().position(), landed), 2.0f);
  EXPECT_TRUE(robot->GetComponent<Animator>()->GetBool("StartWalk"));
}

TEST(HostilePrefabs, AHydrantSpraysWhenACarKnocksIntoIt) {
  Engine engine;
  GameObject* hydrant = Place("prefabs/hostiles/hydrant.json", {0, 0, 0});
  // Relies on the spray being the prefab's first child.
  GameObject* spray = &hydrant->transform().GetChild(0)->gameObject();
  GameObject* car = engine.CreateObject("Car");
  car->tag = "Vehicle";
  // The box is 4 long, so its front starts at z = -2; at 8 units a second it covers those 2 units
  // in a quarter of a second, well inside the 1 s run below. With no floor here, gravity is off to
  // keep the car level.
  car->transform().SetPosition({0, 0.6f, -4});
  auto* body = car->AddComponent<Rigidbody>();
  body->useGravity = false;
  body->mass = 1200;
  car->AddComponent<BoxCollider>()->size = {1.8f, 1.2f, 4};
  engine.RunFrames(2);
  // Checked before the car moves, so that a spray already on at the start cannot pass for one set
  // off by the hit.
  EXPECT_FALSE(spray->activeSelf());
  body->SetVelocity({0, 0, 8});
  engine.RunSeconds(1);
  EXPECT_TRUE(spray->activeSelf());
}

}  // namespace
}  // namespace cc
