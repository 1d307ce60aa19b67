// Fights in the real city scene, played by input scripts: the player shoots a robot of the
// running mission's objective until it falls and the objective moves on; a gunman's shots
// wear the player's health down; a car driven at speed knocks a civilian down and the cash
// goes up by its kill reward.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/time.h"
#include "engine/input/input_system.h"
#include "engine/ui/ui_system.h"
#include "hostiles/hostile_rigs.h"
#include "missions/game_manager.h"
#include "missions/level_stats.h"
#include "missions/ui_manager.h"
#include "support/city_scene.h"
#include "support/temp_dir.h"

namespace cc::test {
namespace {

class CityFight : public CityScene {
 protected:
  // Where the character looks, along the ground.
  Vector3 Ahead(GameManager* gm, float distance) {
    Vector3 forward = gm->activePlayer->transform().forward();
    forward.y = 0;
    return gm->activePlayer->transform().position() + glm::normalize(forward) * distance;
  }
};

TEST_F(CityFight, ThePlayerShootsARobotDownAndTheMissionsObjectiveMovesOn) {
  GameManager* gm = Start(R"({"t": 5.0, "kitButton": "ShowShootingMode", "state": "tap"})" "\n"
                          R"({"t": 5.5, "kitButton": "FireBullet", "state": "down"})" "\n"
                          R"({"t": 9.5, "kitButton": "FireBullet", "state": "up"})" "\n");
  ASSERT_TRUE(gm);
  Floor(*engine);  // a walkable surface for the robot's agent
  // The camera looks down over the character's shoulder: a robot close ahead is in the line.
  // The chapter's first objective is a robot to beat; the mission then goes on as written.
  GameObject* mission = &gm->mainLevels->transform().GetChild(0)->gameObject();
  auto* stats = mission->GetComponent<LevelStats>();
  GameObject* objective = engine->CreateObject("RobotObjective", &mission->transform());
  objective->SetActive(false);
  stats->mainObjectives.insert(stats->mainObjectives.begin(), objective);
  stats->objectiveInstructions.insert(stats->objectiveInstructions.begin(), "Take the robot down");
  gm->SetLevelData(0);
  gm->StartLevel();
  ASSERT_EQ(gm->activeObjective.Get(), objective);
  std::string error;
  auto prefab = Assets::Load<Prefab>("prefabs/hostiles/robot.json", error);
  ASSERT_TRUE(prefab) << error;
  Ref<GameObject> robot = Instantiate(*prefab, Ahead(gm, 4.5f), mathf::Euler(0, 180, 0) * gm->activePlayer->transform().rotation(),
                                      &objective->transform());
  auto* health = robot->GetComponent<EnemyFireGroundedRobot>();
  float diedAt = -1;
  RunTo(10.0, [&] {
    if (diedAt < 0 && health->dead) diedAt = Time::time();
  });
  ASSERT_GT(diedAt, 0) << "four shots of 5 for its 20 health";
  EXPECT_LE(health->enemyHealth, 0);
  RunTo(engine->time().unscaledTime + 0.5);
  EXPECT_GE(gm->objCount, 1) << "the objective moved on a second after the robot fell";
  EXPECT_NE(gm->activeObjective.Get(), objective);
}

TEST_F(CityFight, AGunmansShotsWearThePlayersHealthDown) {
  GameManager* gm = Start("");
  ASSERT_TRUE(gm);
  std::string error;
  auto prefab = Assets::Load<Prefab>("prefabs/hostiles/gunman.json", error);
  ASSERT_TRUE(prefab) << error;
  GameObject* gunman = Instantiate(*prefab, Ahead(gm, 12), Quaternion(1, 0, 0, 0));
  LogCapture log;
  const float before = gm->playerHealth;
  RunTo(engine->time().unscaledTime + 6);
  EXPECT_GT(log.Count("ShootingNow"), 0);
  EXPECT_LT(gm->playerHealth, before);
  EXPECT_TRUE(gunman->GetComponent<EnemyFireGrounded1>()->startFire() || gm->playerHealth <= 0 ||
              gunman->GetComponent<Animator>()->GetBool("Reload") || gunman->GetComponent<Animator>()->GetBool("Hide") ||
              gunman->GetComponent<Animator>()->GetBool("Walk") || gunman->GetComponent<Animator>()->GetBool("Look"));
}

TEST_F(CityFight, ACarAtSpeedKnocksACivilianDownAndPaysItsKillCash) {
  GameManager* gm = Start(
      "# walk to the parked car's driver door, hold F to get in, then full throttle straight on\n"
      R"({"t": 3.0, "key": "W", "state": "down"})" "\n"
      R"({"t": 3.0, "key": "D", "state": "down"})" "\n"
      R"({"t": 4.5, "key": "F", "state": "down"})" "\n"
      R"({"t": 6.0, "key": "F", "state": "up"})" "\n"
      R"({"t": 6.0, "key": "W", "state": "up"})" "\n"
      R"({"t": 6.0, "key": "D", "state": "up"})" "\n"
      R"({"t": 12.0, "key": "W", "state": "down"})" "\n"
      R"({"t": 17.0, "key": "W", "state": "up"})" "\n");
  ASSERT_TRUE(gm);
  GameObject* car = GameObject::Find("ParkedCar");
  ASSERT_TRUE(car);
  RunTo(11.5);
  ASSERT_EQ(gm->activePlayer.Get(), car) << "seated in the car";
  std::string error;
  auto prefab = Assets::Load<Prefab>("prefabs/hostiles/civilian.json", error);
  ASSERT_TRUE(prefab) << error;
  Vector3 ahead = car->transform().forward();
  ahead.y = 0;
  Vector3 at = car->transform().position() + glm::normalize(ahead) * 22.0f;
  at.y = 0;
  GameObject* civilian = Instantiate(*prefab, at, Quaternion(1, 0, 0, 0));
  auto* brain = civilian->GetComponent<CiviliansAI>();
  const int cashBefore = PlayerPrefs::GetInt("CashReward");
  bool dead = false;
  RunTo(17.0, [&] { dead = dead || brain->isDead(); });
  EXPECT_TRUE(dead) << "run down";
  EXPECT_EQ(PlayerPrefs::GetInt("CashReward"), cashBefore + 50);
}

}  // namespace
}  // namespace cc::test
