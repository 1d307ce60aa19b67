/*
 * Assembles small scenes in code, so that a test can drive one hostile without loading its prefab.
 * The functions make templates and plain objects, while each rig puts a whole character together
 * in its constructor and keeps raw pointers to the parts that tests read or adjust. The rigs have
 * no clean-up of their own, so their pointers must not be used once the object is destroyed; tests
 * that wait for that hold a Ref instead. Targets, patrol points and the floor are left to the
 * test. The functions are inline because several test files include this header.
 */
#pragma once
// Hostiles built in code, the way their prefabs put them together: a gunman with his muzzle
// and look-ahead point, a robot with its detection sphere on a child that rays pass through,
// a civilian, and the small bits around them (a player stand-in, blocks, a floor to walk on).
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/anim/animator.h"
#include "engine/anim/animator_controller.h"
#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/scene_file.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_mesh_source.h"
#include "engine/physics/physics.h"
#include "hostiles/civilians_ai.h"
#include "hostiles/enemy_fire_grounded1.h"
#include "hostiles/enemy_fire_grounded_robot.h"
#include "hostiles/enemy_robot_mover.h"
#include "hostiles/enemy_robot_shooter.h"
#include "hostiles/way_points.h"

namespace cc::test {

// The animators run on controller files loaded by path, not on ones built here, so an edit to such
// a file can change what the tests see.
inline std::shared_ptr<AnimatorController> ControllerAsset(const std::string& path) {
  return Assets::Load<AnimatorController>(path);
}

// A projectile template as the prefabs make it: a light ball that flies straight.
inline std::shared_ptr<Prefab> TracerPrefab(int lifetime = 2, float speed = 80, const std::string& name = "Tracer") {
  auto prefab = std::make_shared<Prefab>();
  prefab->path = "test/tracer.json";
  // The JSON library turns a list of pairs that each start with a string into an object, and other
  // lists into an array. The root and each component thus become objects, and the component list
  // an array.
  prefab->root = {{"name", name},
                  {"components",
                   {{{"type", "Rigidbody"}, {"mass", 4}, {"useGravity", false}},
                    {{"type", "SphereCollider"}, {"radius", 0.1}},
                    {{"type", "EnemyBulletMover"}, {"Lifetime", lifetime}, {"Speed", speed}}}}};
  return prefab;
}

// Has a name and no components, so it does nothing by itself: tests count it by name, and when it
// vanishes, something else removed it.
inline std::shared_ptr<Prefab> MarkerPrefab(const std::string& name) {
  auto prefab = std::make_shared<Prefab>();
  prefab->path = "test/" + name + ".json";
  prefab->root = {{"name", name}};
  return prefab;
}

inline GameObject* Block(Engine& engine, const std::string& name, Vector3 at, int layer = 0,
                         Vector3 size = {2, 3, 0.5f}, const std::string& tag = "Untagged") {
  GameObject* block = engine.CreateObject(name);
  block->layer = layer;
  block->tag = tag;
  block->transform().SetPosition(at);
  block->AddComponent<BoxCollider>()->size = size;
  return block;
}

// Something tagged "Player" with a body, standing with its feet at `at`.
inline GameObject* PlayerStandIn(Engine& engine, Vector3 at) {
  GameObject* player = engine.CreateObject("Player");
  player->tag = "Player";
  player->layer = 8;
  player->transform().SetPosition(at);
  auto* capsule = player->AddComponent<CapsuleCollider>();
  // Half of the 1.8 height, so the capsule spans 0 to 1.8 above the object's origin.
  capsule->center = {0, 0.9f, 0};
  capsule->height = 1.8f;
  capsule->radius = 0.35f;
  return player;
}

// A walkable floor whose top lies at y = 0.
inline GameObject* Floor(Engine& engine, float size = 200) {
  GameObject* floor = engine.CreateObject("Floor");
  floor->tag = "Ground";
  // Half the 0.5 thickness, which puts the slab between -0.5 and 0. The walkable source and the
  // collider below share one size, so walkers and falling bodies meet the same surface.
  floor->transform().SetPosition({0, -0.25f, 0});
  floor->AddComponent<NavMeshSource>()->size = {size, 0.5f, size};
  floor->AddComponent<BoxCollider>()->size = {size, 0.5f, size};
  return floor;
}

struct GunmanRig {
  explicit GunmanRig(Engine& engine, Vector3 at = {0, 0, 0}) {
    body = engine.CreateObject("Gunman");
    body->transform().SetPosition(at);
    // Must stay the first child: the death test looks at child 0 to see that the model was
    // switched off.
    GameObject* model = engine.CreateObject("Model", &body->transform());
    (void)model;
    muzzle = &engine.CreateObject("Muzzle", &body->transform())->transform();
    // Both this point and the look-ahead point lie farther forward than the capsule's 0.35 radius,
    // so rays from them start outside his own body.
    muzzle->SetLocalPosition({0, 1.4f, 0.8f});
    look = &engine.CreateObject("LookAhead", &body->transform())->transform();
    look->SetLocalPosition({0, 1.0f, 0.6f});
    auto* capsule = body->AddComponent<CapsuleCollider>();
    capsule->center = {0, 0.9f, 0};
    capsule->height = 1.8f;
    capsule->radius = 0.35f;
    anim = body->AddComponent<Animator>();
    anim->runtimeAnimatorController = ControllerAsset("animators/gunman.json");
    gunman = body->AddComponent<EnemyFireGrounded1>();
    gunman->bulletSpawnLocation = muzzle;
    gunman->detectionPt = look;
  }
  GameObject* body;
  Transform* muzzle;
  Transform* look;
  Animator* anim;
  EnemyFireGrounded1* gunman;
};

struct RobotRig {
  explicit RobotRig(Engine& engine, Vector3 at = {0, 0, 0}, Transform* parent = nullptr) {
    body = engine.CreateObject("Robot", parent);
    body->layer = 16;
    body->tag = "Flesh";
    body->transform().SetPosition(at);
    rb = body->AddComponent<Rigidbody>();
    // The starting state for a robot on its feet; the parachute test turns this off to let it
    // fall, and the death test expects it off afterwards.
    rb->isKinematic = true;
    auto* capsule = body->AddComponent<CapsuleCollider>();
    capsule->center = {0, 0.9f, 0};
    capsule->height = 1.8f;
    capsule->radius = 0.4f;
    GameObject* eyes = engine.CreateObject("Detection", &body->transform());
    eyes->layer = kIgnoreRaycastLayer;
    sphere = eyes->AddComponent<SphereCollider>();
    sphere->isTrigger = true;
    sphere->radius = 12;
    agent = body->AddComponent<NavMeshAgent>();
    // The robot tests' distances depend on this value: with 2 it chases beyond 7 and shoots within
    // 6.5.
    agent->stoppingDistance = 2;
    anim = body->AddComponent<Animator>();
    anim->runtimeAnimatorController = ControllerAsset("animators/robot.json");
    mover = body->AddComponent<EnemyRobotMover>();
    points = body->AddComponent<WayPoints>();
    brain = body->AddComponent<EnemyRobotShooter>();
    brain->wayPoint = points;
    health = body->AddComponent<EnemyFireGroundedRobot>();
    // Four hits of 5 bring this to 0, which the death test counts on.
    health->enemyHealth = 20;
  }
  GameObject* body;
  Rigidbody* rb;
  SphereCollider* sphere;
  NavMeshAgent* agent;
  Animator* anim;
  EnemyRobotMover* mover;
  WayPoints* points;
  EnemyRobotShooter* brain;
  EnemyFireGroundedRobot* health;
};

struct CivilianRig {
  explicit CivilianRig(Engine& engine, Vector3 at = {0, 0, 0}) {
    body = engine.CreateObject("Civilian");
    body->layer = 19;
    body->transform().SetPosition(at);
    auto* rb = body->AddComponent<Rigidbody>();
    rb->isKinematic = true;
    auto* capsule = body->AddComponent<CapsuleCollider>();
    capsule->center = {0, 0.9f, 0};
    capsule->height = 1.8f;
    capsule->radius = 0.35f;
    anim = body->AddComponent<Animator>();
    anim->runtimeAnimatorController = ControllerAsset("animators/civilian.json");
    agent = body->AddComponent<NavMeshAgent>();
    agent->updatePosition = false;
    // Agent and civilian both start switched off. Contact and shot tests call the civilian's
    // methods directly and need no floor; a test of its running must lay a floor and enable both.
    agent->SetEnabled(false);
    civilian = body->AddComponent<CiviliansAI>();
    civilian->SetEnabled(false);
  }
  GameObject* body;
  Animator* anim;
  NavMeshAgent* agent;
  CiviliansAI* civilian;
};

}  // namespace cc::test
