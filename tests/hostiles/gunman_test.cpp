// The gunman's shooting cycle: range on the squared distance, the shot and sound timers, the
// damage ray against the complemented mask, the planned interruption of each spell (and the
// set-ups that could never draw one), his death, and the enemy projectile's contacts.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "hostiles/enemy_bullet_mover.h"
#include "hostiles/hostile_rigs.h"

namespace cc {
namespace {

using test::Block;
using test::GunmanRig;
using test::PlayerStandIn;

int CountNamed(Engine& engine, const std::string& name) {
  int n = 0;
  for (auto& object : engine.objects())
    if (object->name == name && object->activeInHierarchy()) ++n;
  return n;
}

class Gunman : public ::testing::Test {
 protected:
  void SetUp() override {
    player = PlayerStandIn(engine, {0, 0, 10});
    rig.gunman->target = &player->transform();
    rig.gunman->maxRange = 2500;
  }
  void Allow(bool reload, bool hide, bool walk, int animLength) {
    rig.gunman->reLoad = reload;
    rig.gunman->hide = hide;
    rig.gunman->walk = walk;
    rig.gunman->animLength = animLength;
  }

  Engine engine;
  GunmanRig rig{engine};
  GameObject* player = nullptr;
};

TEST_F(Gunman, EngagesOnlyWhileTheSquaredDistanceIsBelowMaxRange) {
  struct Case {
    float distance;
    bool engaged;
  };
  for (const Case& c : std::vector<Case>{{49.9f, true}, {50.0f, false}, {10, true}, {70, false}}) {
    player->transform().SetPosition({0, 0, c.distance});
    engine.RunFrames(2);
    EXPECT_EQ(rig.gunman->startFire(), c.engaged) << c.distance;
    EXPECT_EQ(rig.anim->GetBool("Shoot"), c.engaged) << c.distance;
  }
}

TEST_F(Gunman, ShotsAndTracersComeTwoStepsApartAndKeepHimUpright) {
  rig.gunman->fireRate = 0.5f;
  rig.gunman->bullet = test::TracerPrefab(1);
  rig.body->transform().SetEulerAngles({20, 0, 10});  // knocked askew
  LogCapture log;
  std::vector<float> shotTimes;
  int tracers = 0;
  for (int frame = 0; frame < 60 * 5; ++frame) {
    const int before = log.Count("ShootingNow");
    const int spawned = CountNamed(engine, "Tracer");
    engine.RunFrames(1);
    if (log.Count("ShootingNow") > before) shotTimes.push_back(Time::time());
    if (CountNamed(engine, "Tracer") > spawned) ++tracers;
  }
  ASSERT_GE(shotTimes.size(), 4u);
  for (size_t i = 1; i < shotTimes.size(); ++i) EXPECT_NEAR(shotTimes[i] - shotTimes[i - 1], 1.0f, 0.02f);
  EXPECT_EQ(tracers, static_cast<int>(shotTimes.size()));
  const Vector3 upright = rig.body->transform().eulerAngles();
  EXPECT_NEAR(upright.x, 0, 1e-3f);
  EXPECT_NEAR(upright.z, 0, 1e-3f);
  // The muzzle is levelled for the tracer, whatever height the target stands at.
  player->transform().SetPosition({0, 4, 10});
  engine.RunFrames(1);
  EXPECT_NEAR(rig.muzzle->eulerAngles().x, 0, 1e-3f);
}

TEST_F(Gunman, TheDamageRayPassesLayerNineAndStopsAtAnythingElse) {
  struct Case {
    int blockerLayer;  // -1: nothing between
    bool hitsPlayer;
  };
  for (const Case& c : std::vector<Case>{{-1, true}, {9, true}, {0, false}, {16, false}}) {
    Engine engine;
    GunmanRig rig(engine);
    GameObject* player = PlayerStandIn(engine, {0, 0, 10});
    rig.gunman->target = &player->transform();
    rig.gunman->layerMask = 512;
    if (c.blockerLayer >= 0) Block(engine, "Blocker", {0, 1.2f, 5}, c.blockerLayer, {3, 3, 0.3f});
    LogCapture log;
    engine.RunSeconds(2);
    EXPECT_EQ(log.Count("ShootingNow") > 0, c.hitsPlayer) << c.blockerLayer;
  }
}

TEST_F(Gunman, EverySpellWithOnlyCoverAllowedEndsInCoverAfterHideTime) {
  Allow(false, true, false, 3);
  rig.gunman->hideTime = 2;
  engine.RunFrames(1);
  ASSERT_TRUE(rig.gunman->startFire());
  const float start = Time::time();
  auto at = [&](float t) { engine.RunSeconds(start + t - Time::time()); };
  struct Sample {
    float t;
    bool firing, hiding;
  };
  // Cover at 2 s for 2.5 s, then a new spell that ends in cover 2 s later, and so on.
  for (const Sample& s : std::vector<Sample>{
           {1.9f, true, false}, {2.1f, false, true}, {4.4f, false, true}, {4.6f, true, false},
           {6.4f, true, false}, {6.6f, false, true}, {9.1f, true, false}, {11.1f, false, true}}) {
    at(s.t);
    EXPECT_EQ(rig.gunman->startFire(), s.firing) << s.t;
    EXPECT_EQ(rig.anim->GetBool("Hide"), s.hiding) << s.t;
  }
}

TEST_F(Gunman, DrawsPastTheNamedChoicesKeepHimShootingUntilThePlayerLeaves) {
  Allow(true, false, false, 5);
  engine.RunFrames(1);
  // Each spell plans one thing: a reload for a 0, nothing for a 3 or 4; a 1 or 2 (not allowed)
  // is drawn again.
  bool sawReload = false, sawNothing = false;
  for (int spell = 0; spell < 60; ++spell) {
    rig.gunman->CancelInvoke();
    rig.gunman->StartAnimation();
    const int drawn = rig.gunman->randomAnim();
    ASSERT_TRUE(drawn == 0 || drawn == 3 || drawn == 4) << drawn;
    EXPECT_EQ(rig.gunman->IsInvoking(&EnemyFireGrounded1::Reloading), drawn == 0);
    EXPECT_EQ(rig.gunman->IsInvoking(), drawn == 0);
    sawReload |= drawn == 0;
    sawNothing |= drawn != 0;
    if (sawReload && sawNothing && drawn != 0) break;
  }
  ASSERT_TRUE(sawReload && sawNothing);
  engine.RunSeconds(10);
  EXPECT_TRUE(rig.gunman->startFire());
  player->transform().SetPosition({0, 0, 60});
  engine.RunFrames(1);
  EXPECT_FALSE(rig.gunman->startFire());
  EXPECT_FALSE(rig.anim->GetBool("Shoot"));
}

TEST_F(Gunman, SetUpsThatCanNeverDrawAnInterruptionKeepShootingWithoutHanging) {
  struct Case {
    bool reload, hide, walk;
    int animLength;
  };
  for (const Case& c : std::vector<Case>{{false, false, true, 2}, {false, true, false, 1}, {true, true, true, 0},
                                         {false, false, false, 3}}) {
    Engine engine;
    GunmanRig rig(engine);
    GameObject* player = PlayerStandIn(engine, {0, 0, 10});
    rig.gunman->target = &player->transform();
    rig.gunman->reLoad = c.reload;
    rig.gunman->hide = c.hide;
    rig.gunman->walk = c.walk;
    rig.gunman->animLength = c.animLength;
    engine.RunSeconds(8);
    EXPECT_TRUE(rig.gunman->startFire()) << c.animLength;
    EXPECT_FALSE(rig.gunman->IsInvoking()) << c.animLength;
  }
}

TEST_F(Gunman, APlannedWalkTurnsIntoLookingAroundInFrontOfASeat) {
  struct Case {
    const char* ahead;  // tag of what stands before the look-ahead point, or none
    bool walks, looks;
  };
  for (const Case& c : std::vector<Case>{{"Seat", false, true}, {"Untagged", true, false}, {nullptr, false, false}}) {
    Engine engine;
    GunmanRig rig(engine);
    // The player stands off to the side, so the look-ahead ray sees only what is put before it.
    GameObject* player = PlayerStandIn(engine, {12, 0, 0});
    rig.gunman->target = &player->transform();
    rig.gunman->walk = true;
    rig.gunman->animLength = 3;
    rig.look->SetRotation(mathf::Euler(0, 0, 0));
    if (c.ahead) Block(engine, "Bench", {0, 1, 30}, 0, {4, 2, 1}, c.ahead);
    engine.RunFrames(2);
    rig.gunman->CancelInvoke();
    rig.look->SetRotation(mathf::Euler(0, 0, 0));  // he turned to the player; look ahead along +Z
    rig.gunman->StartAnimation();
    SCOPED_TRACE(c.ahead ? c.ahead : "nothing");
    EXPECT_EQ(rig.gunman->randomAnim(), 2);
    EXPECT_EQ(rig.gunman->IsInvoking(&EnemyFireGrounded1::Walk), c.walks);
    EXPECT_EQ(rig.gunman->IsInvoking(&EnemyFireGrounded1::StopAnimation1), c.looks);
    if (!c.looks) continue;
    // He looks around for 2 s, waits 2 s more, and the next frame in range starts a spell.
    engine.RunSeconds(2.1f);
    EXPECT_TRUE(rig.anim->GetBool("Look"));
    EXPECT_FALSE(rig.gunman->startFire());
    engine.RunSeconds(2.0f);
    EXPECT_TRUE(rig.gunman->startFire());
    EXPECT_FALSE(rig.anim->GetBool("Look"));
  }
}

TEST_F(Gunman, DeathLeavesARagdollAndABlastAndPutsHimAwayLater) {
  rig.gunman->ragdollDummy = test::MarkerPrefab("Ragdoll");
  rig.gunman->blast = test::MarkerPrefab("Blast");
  rig.gunman->enemyHealth = 30;
  engine.RunFrames(2);
  rig.gunman->ReduceEnemy(20);
  EXPECT_FALSE(rig.gunman->dead());
  rig.gunman->ReduceEnemy(20);
  rig.gunman->ReduceEnemy(20);  // a hit on the dead lowers the count and nothing more
  EXPECT_TRUE(rig.gunman->dead());
  EXPECT_EQ(rig.gunman->enemyHealth, -30);
  EXPECT_EQ(CountNamed(engine, "Ragdoll"), 1);
  EXPECT_EQ(CountNamed(engine, "Blast"), 1);
  EXPECT_FALSE(rig.body->GetComponent<CapsuleCollider>()->enabled());
  EXPECT_FALSE(rig.body->transform().GetChild(0)->gameObject().activeSelf());
  engine.RunSeconds(1.1f);
  EXPECT_EQ(CountNamed(engine, "Blast"), 0);
  EXPECT_TRUE(rig.body->activeSelf());
  engine.RunSeconds(4.0f);
  EXPECT_EQ(CountNamed(engine, "Ragdoll"), 0);
  EXPECT_TRUE(rig.body->activeSelf());
  engine.RunSeconds(1.0f);
  EXPECT_FALSE(rig.body->activeSelf());
}

TEST(EnemyProjectile, GoesAtItsFirstContactOrItsLifetime) {
  struct Case {
    bool wall;
    float gone;  // seconds by which it has gone
  };
  for (const Case& c : std::vector<Case>{{true, 0.5f}, {false, 2.05f}}) {
    Engine engine;
    if (c.wall) Block(engine, "Wall", {0, 1, 5}, 0, {4, 4, 0.5f});
    GameObject* round = Instantiate(*test::TracerPrefab(2, 40), {0, 1, 0}, Quaternion(1, 0, 0, 0));
    Ref<GameObject> alive = round;
    engine.RunSeconds(c.gone - 0.1f);
    if (!c.wall) EXPECT_TRUE(alive);
    engine.RunSeconds(0.1f);
    EXPECT_FALSE(alive) << (c.wall ? "wall" : "open air");
  }
}

}  // namespace
}  // namespace cc
