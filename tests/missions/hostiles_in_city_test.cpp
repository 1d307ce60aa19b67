// The hostiles with the real director: a gunman's ray and an enemy projectile hurting the
// player, a robot's first hit setting it on the character and the sub-objective check after
// the last robot of an objective falls, kill cash from civilians (once), the runner's levels,
// and civilians woken and put to sleep by the player's vehicle.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "city_fixture.h"
#include "engine/core/log.h"
#include "engine/platform/minimap.h"
#include "hostiles/enemy_bullet_mover.h"
#include "hostiles/hostile_rigs.h"
#include "hostiles/spooky_runner.h"
#include "missions/game_manager.h"
#include "missions/tag_detector.h"
#include "missions/ui_manager.h"
#include "player/player_controller.h"

namespace cc::test {
namespace {

// The city's assets live in a temporary folder: the hostiles' controllers and the layer names
// go there too.
class HostilesInCity : public City {
 protected:
  // The base class goes first, since it prepares the folder these files are written into. They
  // keep their relative paths, so a rig asking for "animators/runner.json" finds it under the
  // temporary root just as it would in the real assets.
  void SetUp() override {
    City::SetUp();
    for (const char* name : {"animators/gunman", "animators/robot", "animators/civilian", "animators/runner", "layers"}) {
      const std::string path = std::string(name) + ".json";
      std::ifstream in(std::string(CITYCALL_SOURCE_DIR) + "/assets/" + path);
      std::stringstream text;
      text << in.rdbuf();
      dir.Write(path, text.str());
    }
  }
};

// The placed character gets a body and an aim point, as its prefab has.
GameObject* Hero(City& city, GameManager* gm, Engine& engine) {
  // Call this after BuildInFreeRoam, which puts the character in place.
  GameObject* hero = gm->activePlayer;
  (void)city;
  auto* capsule = hero->AddComponent<CapsuleCollider>();
  // With the centre at 0.9 and a height of 1.8 the capsule runs from the feet at 0 to 1.8, so the
  // aim point at 1.2 lies inside it and a shot aimed there meets the body.
  capsule->center = {0, 0.9f, 0};
  capsule->height = 1.8f;
  Transform* aim = &engine.CreateObject("TargetHitPoint", &hero->transform())->transform();
  aim->SetLocalPosition({0, 1.2f, 0});
  hero->GetComponent<PlayerController>()->targetHitPoint = aim;
  return hero;
}

TEST_F(HostilesInCity, AGunmansRayAndAnEnemyProjectileBothHurtThePlayer) {
  BuildInFreeRoam();
  GameObject* hero = Hero(*this, gm, engine);
  const Vector3 at = hero->transform().position();
  {
    // No target set: he tracks whoever the player controls.
    GunmanRig rig(engine, at + Vector3(0, 0, 12));
    // He stands 12 units ahead on +z, so he is turned half round to face the player.
    rig.body->transform().SetEulerAngles({0, 180, 0});
    // Three shots of 5 in the 3.1 s below take the health from 100 to 85.
    rig.gunman->fireRate = 0.5f;
    rig.gunman->damageValue = 5;
    LogCapture log;
    Run(3.1f);  // shots at about 0.5, 1.5 and 2.5 s
    EXPECT_EQ(log.Count("ShootingNow"), 3);
    EXPECT_EQ(gm->playerHealth, 85);
    // Removed so that no further shot of his disturbs the health counts of the projectile cases.
    Destroy(rig.body);
    Run(0.1f);
  }
  struct Case {
    bool wallBetween;
    float healthAfter;
  };
  // Health carries over between the cases, so their order matters. The wall, halfway along the
  // projectile's path, stops the first one and leaves 85; the second arrives and takes 10, which
  // leaves 75.
  for (const Case& c : std::vector<Case>{{true, 85}, {false, 75}}) {
    GameObject* wall = c.wallBetween ? Block(engine, "Wall", at + Vector3(0, 1, 4), 0, {3, 3, 0.3f}) : nullptr;
    auto tracer = TracerPrefab(3, 40);
    // Held by a Ref, which reads as empty once the object is destroyed; that is how the check
    // below sees that the projectile is gone.
    Ref<GameObject> round =
        Instantiate(*tracer, at + Vector3(0, 1.2f, 8), mathf::LookRotation(Vector3(0, 0, -1)));
    Run(1.0f);
    EXPECT_FALSE(round) << "gone at its first contact";
    EXPECT_EQ(gm->playerHealth, c.healthAfter) << (c.wallBetween ? "wall" : "player");
    if (wall) Destroy(wall);
    Run(0.1f);
  }
}

TEST_F(HostilesInCity, ARobotHitFirstTurnsOnTheCharacterAndItsDeathAdvancesTheObjectiveASecondLater) {
  BuildInFreeRoam();
  GameObject* hero = Hero(*this, gm, engine);
  Floor(engine);
  // The robot is placed under objective 0 before the mission starts, so the objective already
  // contains its enemy when it becomes active. Being the sole robot there, its death is what
  // completes it.
  RobotRig rig(engine, hero->transform().position() + Vector3(0, 0, 30), &Objective(5, 0)->transform());
  StartMission(5);
  ASSERT_EQ(gm->activeObjective.Get(), Objective(5, 0));
  LogCapture log;
  rig.health->ReduceEnemyHealth(5);  // the player's shot, bulletDamage 5
  EXPECT_EQ(log.Count("A"), 1);
  EXPECT_TRUE(rig.brain->isTarget);
  EXPECT_EQ(rig.brain->playerTarget.Get(), hero->GetComponent<PlayerController>()->targetHitPoint.Get());
  EXPECT_EQ(rig.health->enemyHealth, 15);
  // The robot starts with 20 health and the first shot left 15, so shots two to four bring it to
  // 10, 5 and 0.
  for (int shot = 2; shot <= 4; ++shot) rig.health->ReduceEnemyHealth(5);
  EXPECT_TRUE(rig.health->dead);
  // The objective is checked a second after the death: unchanged at 0.9 s, advanced at 1.1 s.
  Run(0.9f);
  EXPECT_EQ(gm->objCount, 0);
  Run(0.2f);
  EXPECT_EQ(gm->objCount, 1);
}

// The same 5 points that wound a robot when the player is on foot do nothing from a vehicle: it
// keeps its full 20 health and does not pick a target.
TEST_F(HostilesInCity, AHitOnARobotWhileThePlayerDrivesIsIgnored) {
  BuildInFreeRoam();
  RobotRig rig(engine, {0, 0, 40});
  Run(0.1f);
  Drive();
  rig.health->ReduceEnemyHealth(5);
  EXPECT_EQ(rig.health->enemyHealth, 20);
  EXPECT_FALSE(rig.brain->isTarget);
}

// The first hit kills and pays 50. Kill cash adds a running total, so a second payment would be
// worth 100 and bring the gain to 150; the unchanged balance rules that out.
TEST_F(HostilesInCity, ACiviliansDeathPaysItsKillCashOnce) {
  BuildInFreeRoam();
  CivilianRig rig(engine, {5, 0, 5});
  Run(0.1f);
  const int before = Pref("CashReward");
  rig.civilian->GetDamage(100);
  EXPECT_EQ(Pref("CashReward"), before + 50);
  rig.civilian->GetDamage(100);
  EXPECT_EQ(Pref("CashReward"), before + 50);
}

// A healthAfter of 100 means that the hit was ignored, and the test stops early on it. Otherwise
// the 40 points landed and 60 remain.
struct RunnerCase {
  int level;
  bool isTheObjective;
  float healthAfter;
  bool runs;
  friend void PrintTo(const RunnerCase& c, std::ostream* os) {
    *os << "level " << c.level << (c.isTheObjective ? ", the objective" : "");
  }
};
class RunnerLevels : public HostilesInCity, public ::testing::WithParamInterface<RunnerCase> {};

TEST_P(RunnerLevels, TheRunnerIsHurtOnlyWhereItIsHunted) {
  const RunnerCase c = GetParam();
  BuildInFreeRoam();
  StartMission(c.level);
  // The runner is matched to the hunt by its name, so it borrows the active objective's name or
  // gets one that cannot match.
  GameObject* runner = engine.CreateObject(c.isTheObjective ? gm->activeObjective->name : "Stranger");
  runner->layer = 17;
  runner->AddComponent<Animator>()->runtimeAnimatorController = ControllerAsset("animators/runner.json");
  runner->AddComponent<MinimapMarker>();
  auto* brain = runner->AddComponent<SpookyRunner>();
  Run(0.1f);
  brain->ReduceEnemyHealth(40);
  EXPECT_EQ(brain->enemyHealth, c.healthAfter);
  EXPECT_EQ(runner->GetComponent<Animator>()->GetBool("RunNow"), c.runs);
  if (c.healthAfter == 100) return;
  // The killing hit finishes the objective and takes the runner off the map; later hits do nothing.
  brain->ReduceEnemyHealth(80);
  EXPECT_TRUE(brain->dead);
  EXPECT_EQ(gm->objCount, 1);
  EXPECT_FALSE(runner->GetComponent<Animator>()->GetBool("RunNow"));
  // A dead runner must ignore hits, or this one would finish the next objective too and move
  // objCount to 2.
  brain->ReduceEnemyHealth(80);
  EXPECT_EQ(gm->objCount, 1);
  Run(0.1f);
  EXPECT_EQ(runner->GetComponent<MinimapMarker>(), nullptr);
}

// Level 3 spares the runner even when it is the objective. Level 6 hurts it under the objective's
// name and spares a stranger. Level 9 hurts a stranger as well, and there the hit also sets it
// running.
INSTANTIATE_TEST_SUITE_P(Levels, RunnerLevels,
                         ::testing::Values(RunnerCase{3, true, 100, false}, RunnerCase{6, true, 60, false},
                                           RunnerCase{6, false, 100, false}, RunnerCase{9, false, 60, true}));

TEST_F(HostilesInCity, CiviliansWalkOnlyWhileInsideThePlayersVehicleVolume) {
  BuildInFreeRoam();
  Floor(engine);
  CivilianRig rig(engine, {30, 0, 30});
  GameObject* car = Drive();
  car->transform().SetPosition({0, 0.5f, 0});
  auto* body = car->AddComponent<Rigidbody>();
  // Kinematic, so gravity and contacts cannot shift the car and it stays where each step puts it.
  body->isKinematic = true;
  auto* volume = car->AddComponent<SphereCollider>();
  volume->isTrigger = true;
  volume->radius = 6;
  car->AddComponent<TagDetector>();
  struct Step {
    Vector3 carAt;
    bool awake;
  };
  // The civilian stands at (30, 0, 30) and the volume's radius is 6. From (27, 0.5, 27) the
  // distance is about 4.3, so he is inside; the origin and (-20, 0.5, 0) are far out. Going in,
  // out and in again shows that he can be woken more than once.
  for (const Step& s : std::vector<Step>{{{0, 0.5f, 0}, false}, {{27, 0.5f, 27}, true}, {{-20, 0.5f, 0}, false},
                                         {{28, 0.5f, 30}, true}}) {
    car->transform().SetPosition(s.carAt);
    // Entering and leaving are noticed while the game runs, so a few frames must pass after the
    // car is moved.
    Run(0.2f);
    EXPECT_EQ(rig.civilian->enabled(), s.awake);
    EXPECT_EQ(rig.agent->enabled(), s.awake);
    EXPECT_EQ(rig.anim->GetBool("walk"), s.awake);
  }
}

}  // namespace
}  // namespace cc::test
