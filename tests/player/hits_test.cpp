// What the character's blows and shots reach: the hit-scan ray by layer (impact effects on
// the four surfaces, damage to robots, the runner and civilians, nothing elsewhere, trigger
// volumes passed through), the melee volumes ("Flesh" before layer 19, a sound only after a
// hit), the projectile that goes at its first contact or its lifetime, and the health pickup
// used once.
#include <gtest/gtest.h>

#include <vector>

#include "cameras/player_camera.h"
#include "character_rig.h"
#include "engine/physics/physics.h"
#include "hostiles/civilians_ai.h"
#include "hostiles/enemy_fire_grounded1.h"
#include "hostiles/enemy_fire_grounded_robot.h"
#include "hostiles/spooky_runner.h"
#include "player/melee_combat.h"
#include "player/mover_bullet.h"
#include "player/player_health_increase.h"

namespace cc {
namespace {

int CountPrefixed(Engine& engine, const std::string& prefix) {
  int n = 0;
  for (auto& object : engine.objects())
    if (object->name.rfind(prefix, 0) == 0 && !object->transform().parent()) ++n;
  return n;
}

GameObject* Block(Engine& engine, const std::string& name, Vector3 at, int layer, Vector3 size = {2, 2, 0.5f}) {
  GameObject* block = engine.CreateObject(name);
  block->layer = layer;
  block->transform().SetPosition(at);
  block->AddComponent<BoxCollider>()->size = size;
  return block;
}

class Shots : public ::testing::Test {
 protected:
  void SetUp() override {
    eye = engine.CreateObject("Eye")->AddComponent<PlayerCamera>();
    eye->transform().SetPosition({0, 1.5f, 0});  // looking down +Z
    pc.playerCam = eye;
    pc.bulletDamage = 30;
    // Effect templates live under a hidden holder; shots spawn visible copies at the scene root.
    GameObject* holder = engine.CreateObject("Templates");
    holder->SetActive(false);
    Ref<ParticleSystem>* slots[] = {&pc.ps_Dirt, &pc.ps_Wood, &pc.ps_Metal, &pc.ps_Concrete};
    const char* names[] = {"Dirt", "Wood", "Metal", "Concrete"};
    for (int i = 0; i < 4; ++i) {
      GameObject* effect = engine.CreateObject(std::string("Fx") + names[i], &holder->transform());
      effect->transform().SetEulerAngles({-90, 0, 0});
      *slots[i] = effect->AddComponent<ParticleSystem>();
    }
  }

  Engine engine;
  test::CharacterRig rig{engine};
  PlayerController& pc = *rig.controller;
  PlayerCamera* eye = nullptr;
};

TEST_F(Shots, EachLayerGetsItsEffectOrDamage) {
  struct Case {
    int layer;
    const char* effect;  // the copy a hit spawns, or none
  };
  const std::vector<Case> surfaces = {{12, "FxDirt"}, {13, "FxWood"}, {14, "FxMetal"}, {15, "FxConcrete"}};
  for (const Case& c : surfaces) {
    GameObject* wall = Block(engine, "Wall", {0, 1.5f, 10}, c.layer);
    engine.RunFrames(2);
    pc.RaycastBullet();
    SCOPED_TRACE(c.effect);
    EXPECT_EQ(CountPrefixed(engine, c.effect), 1);
    GameObject* copy = engine.objects().back().get();
    EXPECT_NEAR(copy->transform().position().z, 9.75f, 1e-3f);  // on the wall's face
    EXPECT_NEAR(mathf::Angle(copy->transform().rotation(), mathf::Euler(-90, 0, 0)), 0, 0.01f);
    Destroy(wall);
    Destroy(copy);
    engine.RunFrames(1);
  }

  GameObject* robot = Block(engine, "Robot", {0, 1.5f, 10}, 16);
  auto* robotHealth = robot->AddComponent<EnemyFireGroundedRobot>();
  engine.RunFrames(2);
  pc.RaycastBullet();
  EXPECT_EQ(robotHealth->enemyHealth, 70);  // the weapon's damage
  Destroy(robot);

  GameObject* civilian = Block(engine, "Civilian", {0, 1.5f, 10}, 19);
  auto* civilianHealth = civilian->AddComponent<CiviliansAI>();
  engine.RunFrames(2);
  pc.RaycastBullet();
  EXPECT_EQ(civilianHealth->health, 90);  // always 10, whatever the weapon
  Destroy(civilian);

  // The runner is only hurt in the missions that hunt it; without a director it is not.
  GameObject* runner = Block(engine, "Runner", {0, 1.5f, 10}, 17);
  auto* runnerHealth = runner->AddComponent<SpookyRunner>();
  engine.RunFrames(2);
  pc.RaycastBullet();
  EXPECT_EQ(runnerHealth->enemyHealth, 100);
  Destroy(runner);

  for (int layer : {18, 0, 9}) {
    GameObject* other = Block(engine, "Other", {0, 1.5f, 10}, layer);
    other->AddComponent<EnemyFireGroundedRobot>();
    other->AddComponent<CiviliansAI>();
    engine.RunFrames(2);
    size_t before = engine.objects().size();
    pc.RaycastBullet();
    engine.RunFrames(1);
    EXPECT_EQ(engine.objects().size(), before) << layer;
    EXPECT_EQ(other->GetComponent<EnemyFireGroundedRobot>()->enemyHealth, 100) << layer;
    EXPECT_EQ(other->GetComponent<CiviliansAI>()->health, 100) << layer;
    Destroy(other);
    engine.RunFrames(1);
  }
}

TEST_F(Shots, TheFirstThingOnTheLineTakesTheShot) {
  // A trigger volume on the line (a road marker's sphere) is no target and no wall.
  GameObject* marker = Block(engine, "Marker", {0, 1.5f, 3}, 0);
  marker->GetComponent<BoxCollider>()->isTrigger = true;
  GameObject* front = Block(engine, "Civilian", {0, 1.5f, 5}, 19);
  auto* near = front->AddComponent<CiviliansAI>();
  GameObject* back = Block(engine, "Robot", {0, 1.5f, 12}, 16);
  auto* far = back->AddComponent<EnemyFireGroundedRobot>();
  engine.RunFrames(2);
  pc.RaycastBullet();
  EXPECT_EQ(near->health, 90);
  EXPECT_EQ(far->enemyHealth, 100);
  // Turned away, nothing is hit.
  eye->transform().SetEulerAngles({0, 180, 0});
  pc.RaycastBullet();
  EXPECT_EQ(near->health, 90);
}

// A fist volume (kinematic, as on the character's hand) swung into a target.
struct Swing {
  Swing(Engine& engine, float damage) {
    fist = engine.CreateObject("Fist");
    fist->transform().SetPosition({0, 1, -3});
    auto* body = fist->AddComponent<Rigidbody>();
    body->isKinematic = true;
    auto* volume = fist->AddComponent<SphereCollider>();
    volume->isTrigger = true;
    volume->radius = 0.3f;
    combat = fist->AddComponent<MeleeCombat>();
    combat->meleeAttackDamageAmt = damage;
    combat->kickHit_SFX = Assets::Load<AudioClip>("gen:crash:length=0.2");
    source = fist->AddComponent<AudioSource>();
    source->playOnAwake = false;
  }
  void Into(Engine& engine, Vector3 target) {
    engine.RunFrames(2);
    fist->transform().SetPosition(target);
    engine.RunFrames(3);
  }
  int Sounds(Engine& engine) const {
    return engine.System<AudioSystem>().Count(AudioEvent::Kind::OneShot, "gen:crash:length=0.2");
  }
  GameObject* fist;
  MeleeCombat* combat;
  AudioSource* source;
};

TEST_F(Shots, AGunmanOnTheRobotsLayerTakesShotsAndBlows) {
  GameObject* gunman = Block(engine, "Gunman", {0, 1.5f, 10}, 16);
  gunman->tag = "Flesh";
  auto* health = gunman->AddComponent<EnemyFireGrounded1>();
  health->enemyHealth = 60;
  engine.RunFrames(2);
  pc.RaycastBullet();
  EXPECT_EQ(health->enemyHealth, 30);
  Swing swing(engine, 12);
  swing.Into(engine, {0, 1.5f, 10});
  EXPECT_EQ(health->enemyHealth, 18);
}

TEST(Melee, FleshBeforeCiviliansAndASoundOnlyAfterAHit) {
  struct Case {
    const char* tag;
    int layer;
    bool robot, civilian;  // components on the target
    float robotAfter, civilianAfter;
    int sounds;
  };
  const std::vector<Case> cases = {
      {"Flesh", 19, true, true, 88, 100, 1},      // a robot hit zone among civilians: a robot hit only
      {"Untagged", 19, false, true, 100, 88, 1},  // a civilian
      {"Untagged", 4, true, true, 100, 100, 0},   // anything else: nothing, not even a sound
      {"Flesh", 16, false, false, 100, 100, 0},   // a hit zone without its robot: nothing
  };
  for (const Case& c : cases) {
    Engine engine;
    Swing swing(engine, 12);
    GameObject* target = Block(engine, "Target", {0, 1, 0}, c.layer, {1, 2, 1});
    target->tag = c.tag;
    auto* robot = c.robot ? target->AddComponent<EnemyFireGroundedRobot>() : nullptr;
    auto* civilian = c.civilian ? target->AddComponent<CiviliansAI>() : nullptr;
    swing.Into(engine, {0, 1, 0});
    SCOPED_TRACE(std::string(c.tag) + " on layer " + std::to_string(c.layer));
    if (robot) {
      EXPECT_EQ(robot->enemyHealth, c.robotAfter);
    }
    if (civilian) {
      EXPECT_EQ(civilian->health, c.civilianAfter);
    }
    EXPECT_EQ(swing.Sounds(engine), c.sounds);
  }
}

TEST(Melee, EachEntryHitsOnce) {
  Engine engine;
  Swing swing(engine, 10);
  GameObject* target = Block(engine, "Civilian", {0, 1, 0}, 19, {1, 2, 1});
  auto* civilian = target->AddComponent<CiviliansAI>();
  swing.Into(engine, {0, 1, 0});
  engine.RunSeconds(1);  // staying inside is not another hit
  EXPECT_EQ(civilian->health, 90);
  swing.Into(engine, {0, 1, -3});
  swing.Into(engine, {0, 1, 0});
  EXPECT_EQ(civilian->health, 80);
}

GameObject* Projectile(Engine& engine, Vector3 at, int lifetime) {
  GameObject* round = engine.CreateObject("Round");
  round->transform().SetPosition(at);
  auto* body = round->AddComponent<Rigidbody>();
  body->useGravity = false;
  round->AddComponent<SphereCollider>()->radius = 0.05f;
  auto* mover = round->AddComponent<MoverBullet>();
  mover->Lifetime = lifetime;
  mover->Speed = 5;
  return round;
}

TEST(Projectile, FliesAlongItsForwardAxisAndGoesAtItsLifetime) {
  Engine engine;
  Ref<GameObject> round = Projectile(engine, {0, 5, 0}, 1);
  round->GetComponent<Rigidbody>()->mass = 0.5f;
  engine.RunFrames(10);
  ASSERT_TRUE(round);
  // An impulse of 5 on half a kilogram: 10 units a second.
  EXPECT_NEAR(round->GetComponent<Rigidbody>()->velocity().z, 10, 0.05f);
  engine.RunSeconds(1);
  EXPECT_FALSE(round);

  Ref<GameObject> instant = Projectile(engine, {0, 5, 0}, 0);
  engine.RunFrames(1);
  EXPECT_FALSE(instant);  // a lifetime of 0 ends with its first frame
}

TEST(Projectile, AnyContactEndsItEvenAnotherProjectile) {
  Engine engine;
  Block(engine, "Wall", {0, 5, 2}, 0);
  Ref<GameObject> intoWall = Projectile(engine, {0, 5, 0}, 10);
  Ref<GameObject> a = Projectile(engine, {20, 5, 0}, 10);
  Ref<GameObject> b = Projectile(engine, {20, 5, 3}, 10);
  b->transform().SetEulerAngles({0, 180, 0});  // head on into a
  engine.RunSeconds(1.5f);
  EXPECT_FALSE(intoWall);
  EXPECT_FALSE(a);
  EXPECT_FALSE(b);
}

TEST(HealthPickup, UsedByThePlayerOnlyAndEvenAtFullHealth) {
  Engine engine;
  auto pickup = [&](Vector3 at) {
    GameObject* p = engine.CreateObject("HealthPickup");
    p->transform().SetPosition(at);
    p->AddComponent<BoxCollider>()->isTrigger = true;
    p->AddComponent<PlayerHealthIncrease>();
    return Ref<GameObject>(p);
  };
  Ref<GameObject> first = pickup({0, 0.5f, 0});
  Ref<GameObject> second = pickup({10, 0.5f, 0});
  GameObject* walker = engine.CreateObject("Walker");
  walker->transform().SetPosition({0, 0.5f, -5});
  walker->AddComponent<Rigidbody>()->isKinematic = true;
  walker->AddComponent<CapsuleCollider>();
  auto walkTo = [&](Vector3 at) {
    engine.RunFrames(2);
    walker->transform().SetPosition(at);
    engine.RunFrames(3);
  };
  walkTo({0, 0.5f, 0});
  EXPECT_TRUE(first);  // not the player
  walker->tag = "Player";
  walkTo({0, 0.5f, -5});
  walkTo({0, 0.5f, 0});
  EXPECT_FALSE(first);
  walkTo({10, 0.5f, 0});  // health is full already: still used up
  EXPECT_FALSE(second);
}

}  // namespace
}  // namespace cc
