#pragma once
// A robot's brain. On the ground a walker patrols between the level's enemy waypoints; once it
// has noticed a target (through its detection sphere, or by being hit) it chases it, stops to
// shoot when near, and breaks off for a 3-second reload at random moments. A robot dropped by
// parachute waits, without patrolling or animating, until it lands on "Ground". Its health is
// EnemyFireGroundedRobot and its idle sway EnemyRobotMover, on the same object.
#include <memory>

#include "engine/core/component.h"

namespace cc {

class AudioClip;
class AudioSource;
class EnemyFireGroundedRobot;
class EnemyRobotMover;
class NavMeshAgent;
class SphereCollider;
class WayPoints;
struct Prefab;

class EnemyRobotShooter : public Behaviour {
 public:
  Ref<WayPoints> wayPoint;                // refilled from the director's enemyWayPoints
  std::shared_ptr<Prefab> bulletParticle; // projectile spawned per shot
  Ref<Transform> bulletSpawnPoint;        // muzzle
  Ref<Transform> targetOther;             // taken when something other than the player is noticed
  Ref<Transform> playerTarget;            // what it faces and fires at
  bool isWalker = true;                   // patrols and chases; otherwise only turns and shoots
  Ref<NavMeshAgent> agent;
  Ref<EnemyRobotMover> eRM;
  bool isTarget = false;                  // attacking instead of patrolling
  Ref<EnemyFireGroundedRobot> eFG;
  float bulletRate = 0.5f;                // s, shot timer step (shots come two steps apart)
  float nextFireTime = 0;
  std::shared_ptr<AudioClip> gunSound;
  bool isOnGround = true;                 // false for a robot that arrives by parachute

  void Start() override;
  void FixedUpdate() override;
  void OnTriggerEnter(Collider& other) override;
  void OnCollisionEnter(const Collision& collision) override;

  void WalkingWayPoints();
  void AttackPlayer();
  void EnemyShoot();
  void DelayForReload();
  void Reload();
  void ResetReloading();
  void DisableThings();

  SphereCollider* detectionSphere() const { return sphere_.Get(); }
  bool shooting() const { return shooting_; }
  int patrolIndex() const { return random_; }

 private:
  void SetFlag(const char* name, bool on);
  bool Flag(const char* name) const;
  void StopAndShoot();

  int random_ = 0;
  Ref<AudioSource> audioSource_;
  Ref<SphereCollider> sphere_;
  bool shooting_ = true;
  bool callInvokeOnce_ = true;
};

}  // namespace cc
