// The robot: patrol re-draws at 25 units, the chase / hold / stop-and-shoot bands around the
// stopping distance, the high-target rule, the reload cycle, hits before and after it noticed
// anyone, death, the parachute drop, a single patrol point and the idle drift.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "hostiles/hostile_rigs.h"

namespace cc {
namespace {

using test::Floor;
using test::RobotRig;

class Robot : public ::testing::Test {
 protected:
  void SetUp() override { Floor(engine); }
  // Patrol points under one holder, as the director keeps them.
  void Points(RobotRig& rig, const std::vector<Vector3>& at) {
    GameObject* holder = engine.CreateObject("WayPoints");
    for (Vector3 p : at) {
      GameObject* point = engine.CreateObject("Point", &holder->transform());
      point->transform().SetPosition(p);
      rig.points->wP.push_back(&point->transform());
    }
  }
  Transform* Target(Vector3 at) {
    Transform* t = &engine.CreateObject("Aim")->transform();
    t->SetPosition(at);
    return t;
  }

  Engine engine;
};

TEST_F(Robot, PatrolKeepsItsPointBeyond25UnitsAndPicksAnotherOneNearer) {
  struct Case {
    float distance;
    bool redraws;
  };
  for (const Case& c : std::vector<Case>{{26, false}, {24, true}}) {
    RobotRig rig(engine, {0, 0, 0});
    Points(rig, {{0, 0, c.distance}, {40, 0, 40}, {-40, 0, 40}});
    engine.RunFrames(3);
    ASSERT_TRUE(rig.agent->isOnNavMesh());
    rig.brain->WalkingWayPoints();
    EXPECT_TRUE(rig.anim->GetBool("StartWalk"));
    EXPECT_EQ(rig.brain->patrolIndex() != 0, c.redraws) << c.distance;
    const Vector3 goal = rig.points->wP[static_cast<size_t>(rig.brain->patrolIndex())]->position();
    EXPECT_LT(glm::distance(rig.agent->destination(), goal), 0.5f) << c.distance;
    Destroy(rig.body);
    engine.RunFrames(1);
  }
}

TEST_F(Robot, EveryReDrawTakesADifferentPoint) {
  RobotRig rig(engine, {0, 0, 0});
  Points(rig, {{0, 0, 5}, {3, 0, 3}, {-3, 0, 3}});  // all within 25 units
  engine.RunFrames(3);
  int last = rig.brain->patrolIndex();
  for (int i = 0; i < 30; ++i) {
    rig.brain->WalkingWayPoints();
    EXPECT_NE(rig.brain->patrolIndex(), last);
    last = rig.brain->patrolIndex();
  }
}

TEST_F(Robot, WithOnePatrolPointItWalksThereAndStands) {
  RobotRig rig(engine, {0, 0, 0});
  Points(rig, {{0, 0, 8}});
  engine.RunSeconds(12);  // patrol steps from 2 s on, every 0.5 s
  EXPECT_EQ(rig.brain->patrolIndex(), 0);
  EXPECT_LT(glm::distance(rig.body->transform().position(), Vector3(0, 0, 8)), 2.6f);
  EXPECT_FALSE(rig.anim->GetBool("StartWalk"));
}

TEST_F(Robot, ChasesFarStopsAndShootsNearAndHoldsItsWayInBetween) {
  RobotRig rig(engine, {0, 0, 0});
  engine.RunFrames(3);
  rig.brain->isTarget = true;
  struct Step {
    float distance;
    bool chasing, shooting;
  };
  // Stopping distance 2: chase beyond 7, shoot within 6.5, between them keep what it did.
  for (const Step& s : std::vector<Step>{{8, true, false}, {6.7f, true, false}, {6.4f, false, true},
                                         {6.7f, false, true}, {7.1f, true, false}, {3, false, true}}) {
    rig.brain->playerTarget = Target({0, 0, s.distance});
    rig.brain->AttackPlayer();
    SCOPED_TRACE(s.distance);
    EXPECT_EQ(rig.anim->GetBool("StartWalk"), s.chasing);
    EXPECT_EQ(rig.anim->GetFloat("Move"), s.chasing ? 1 : 0);
    EXPECT_EQ(rig.anim->GetBool("Shoot"), s.shooting);
    EXPECT_EQ(rig.sphere->enabled(), s.chasing);
  }
  // Far off but more than 50 up: it shoots from where it stands.
  rig.brain->playerTarget = Target({0, 60, 80});
  rig.brain->AttackPlayer();
  EXPECT_TRUE(rig.anim->GetBool("Shoot"));
  EXPECT_FALSE(rig.anim->GetBool("StartWalk"));
}

TEST_F(Robot, ANonWalkerOnlyTurnsAndShoots) {
  RobotRig rig(engine, {0, 0, 0});
  rig.brain->isWalker = false;
  engine.RunFrames(3);
  rig.brain->isTarget = true;
  rig.brain->playerTarget = Target({10, 0, 30});
  rig.brain->AttackPlayer();
  EXPECT_FALSE(rig.anim->GetBool("StartWalk"));
  EXPECT_FALSE(rig.anim->GetBool("Shoot"));
  engine.RunFrames(2);
  const Vector3 facing = rig.body->transform().forward();
  EXPECT_NEAR(std::atan2(facing.x, facing.z), std::atan2(10.0f, 30.0f), 1e-2f);
  rig.brain->playerTarget = Target({3, 0, 3});
  rig.brain->AttackPlayer();
  EXPECT_TRUE(rig.anim->GetBool("Shoot"));
}

TEST_F(Robot, ShootsInTwoStepPacesAndBreaksOffToReloadAtRandomIntervals) {
  RobotRig rig(engine, {0, 0, 0});
  rig.brain->bulletRate = 0.5f;
  rig.brain->bulletSpawnPoint = &rig.body->transform();
  rig.brain->bulletParticle = test::MarkerPrefab("RobotShot");
  rig.brain->isTarget = true;
  rig.brain->playerTarget = Target({0, 0, 4});
  std::vector<float> shots;
  float reloadFrom = -1, reloadTo = -1;
  bool shootingAfter = false;
  while (Time::time() < 16) {
    const size_t before = engine.objects().size();
    engine.RunFrames(1);
    for (size_t i = before; i < engine.objects().size(); ++i)
      if (engine.objects()[i]->name == "RobotShot") shots.push_back(Time::time());
    const bool reloading = rig.anim->GetBool("Reload");
    if (reloading && reloadFrom < 0) reloadFrom = Time::time();
    if (!reloading && reloadFrom >= 0 && reloadTo < 0) {
      reloadTo = Time::time();
      shootingAfter = rig.brain->shooting() && rig.anim->GetBool("Shoot");
    }
  }
  // The first reload comes 1 to 4 s after the cycle's first step at 7 s and lasts 3 s.
  ASSERT_GT(reloadFrom, 0);
  EXPECT_GE(reloadFrom, 8.0f);
  EXPECT_LE(reloadFrom, 11.1f);
  EXPECT_NEAR(reloadTo - reloadFrom, 3.0f, 0.05f);
  ASSERT_GT(shots.size(), 5u);
  for (size_t i = 1; i < shots.size(); ++i) {
    EXPECT_GE(shots[i] - shots[i - 1], 1.0f - 1e-3f);
    EXPECT_FALSE(shots[i] > reloadFrom + 0.03f && shots[i] < reloadTo - 0.03f) << "shot while reloading";
  }
  EXPECT_TRUE(shootingAfter);
}

TEST_F(Robot, AFirstHitLooksForThePlayerAndLaterHitsWidenItsDetection) {
  RobotRig rig(engine, {0, 0, 0});
  engine.RunFrames(3);
  LogCapture log;
  // No one to turn on (no director, so no player on foot): the hit is ignored.
  rig.health->ReduceEnemyHealth(5);
  EXPECT_EQ(log.Count("A"), 1);
  EXPECT_EQ(rig.health->enemyHealth, 20);
  EXPECT_FALSE(rig.brain->isTarget);
  // Once it attacks, hits count and each one widens the sphere it looks through.
  rig.brain->isTarget = true;
  rig.health->ReduceEnemyHealth(5);
  EXPECT_EQ(rig.health->enemyHealth, 15);
  EXPECT_EQ(rig.sphere->radius, 100);
  EXPECT_EQ(log.Count("A"), 1);
}

TEST_F(Robot, DiesOnTheFourthShotOfFiveAndLeavesItsPost) {
  GameObject* post = engine.CreateObject("Objective");
  RobotRig rig(engine, {0, 0, 0}, &post->transform());
  GameObject* canvas = engine.CreateObject("HealthBar", &rig.body->transform());
  rig.health->mainCanvas = canvas;
  engine.RunFrames(3);
  rig.brain->isTarget = true;
  Ref<GameObject> robot = rig.body;
  for (int shot = 1; shot <= 4; ++shot) {
    EXPECT_FALSE(rig.health->dead) << shot;
    rig.health->ReduceEnemyHealth(5);
  }
  EXPECT_TRUE(rig.health->dead);
  EXPECT_FALSE(canvas->activeSelf());
  EXPECT_EQ(post->transform().childCount(), 0);  // the objective counts who is left
  EXPECT_FALSE(rig.rb->isKinematic);
  EXPECT_FALSE(rig.agent->enabled());
  EXPECT_FALSE(rig.health->enabled());
  EXPECT_FALSE(rig.mover->enabled());
  rig.health->ReduceEnemyHealth(5);
  EXPECT_EQ(rig.health->enemyHealth, 0);  // the dead take no more
  engine.RunFrames(15);
  EXPECT_TRUE(rig.anim->GetCurrentAnimatorStateInfo(0).IsName("RobotDead"));
  engine.RunSeconds(2.6f);  // 3 s after death
  EXPECT_TRUE(robot);
  engine.RunSeconds(0.3f);
  EXPECT_FALSE(robot);
}

TEST_F(Robot, KnockedOutByItsOwnEventItFallsBackAndDies) {
  RobotRig rig(engine, {0, 0, 0});
  engine.RunFrames(3);
  rig.brain->isTarget = true;
  rig.brain->DisableThings();  // bound to an animation event in the scene
  EXPECT_FALSE(rig.agent->enabled());
  EXPECT_FALSE(rig.rb->isKinematic);
  EXPECT_TRUE(rig.health->dead);
  engine.RunFrames(10);
  EXPECT_LT(rig.body->transform().position().z, -0.05f);  // pushed back along its backward axis
}

TEST_F(Robot, AParachuteDropWaitsForTheGroundBeforeItPatrolsOrMoves) {
  RobotRig rig(engine, {0, 12, 0});
  Points(rig, {{0, 0, 30}, {30, 0, 0}});
  rig.brain->isOnGround = false;
  rig.rb->isKinematic = false;
  rig.rb->drag = 4;  // under the canopy
  rig.rb->constraints = kFreezeRotation;
  rig.agent->SetEnabled(false);
  rig.anim->SetEnabled(false);
  GameObject* canopy = engine.CreateObject("Parachute", &rig.body->transform());
  rig.health->parachute = canopy;
  bool walkedInTheAir = false;
  while (!rig.brain->isOnGround && Time::time() < 20) {
    engine.RunFrames(1);
    walkedInTheAir |= rig.anim->GetBool("StartWalk");
    if (!rig.brain->isOnGround) EXPECT_FALSE(rig.anim->enabled());
  }
  ASSERT_TRUE(rig.brain->isOnGround);
  EXPECT_GT(Time::time(), 3.0f);  // patrol steps had come and gone while it fell
  EXPECT_FALSE(walkedInTheAir);
  EXPECT_TRUE(rig.anim->enabled());
  EXPECT_FALSE(canopy->activeSelf());
  engine.RunSeconds(1.0f);
  EXPECT_TRUE(rig.anim->GetBool("StartWalk"));
  EXPECT_TRUE(rig.agent->isOnNavMesh());
}

TEST_F(Robot, TheIdleBlendDriftsToADrawnVariantAndSettlesByItsWholePart) {
  RobotRig rig(engine, {0, 0, 0});
  rig.mover->maxIdleAnim = 3;
  int seen = 0;
  int previous = 0;
  while (seen < 3 && Time::time() < 200) {
    engine.RunFrames(1);
    if (rig.mover->target() == previous) continue;
    const int target = rig.mover->target();
    const bool rising = target > previous;
    // A hundredth a frame: a whole step in 100 frames, then it holds for 8 s.
    engine.RunFrames(100 * std::abs(target - previous) + 5);
    const float idle = rig.anim->GetFloat("Idle");
    EXPECT_EQ(static_cast<int>(idle), target);
    EXPECT_NEAR(idle, rising ? target + 0.005f : target + 0.985f, 0.02f);
    previous = target;
    ++seen;
  }
  EXPECT_EQ(seen, 3);
}

}  // namespace
}  // namespace cc
