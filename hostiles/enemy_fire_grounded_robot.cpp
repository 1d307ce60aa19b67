/*
 * Takes a robot's damage and carries out its death, working closely with EnemyRobotShooter on the
 * same object. A hit may first change what that component is aware of, through its isTarget,
 * playerTarget and detection sphere, and only then costs health. At zero or below the dead flag is
 * set, the parts that move the robot are switched off and physics takes the body.
 */
#include "hostiles/enemy_fire_grounded_robot.h"

#include "engine/anim/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/physics/physics.h"
#include "engine/ui/slider.h"
#include "hostiles/director_link.h"
#include "hostiles/enemy_robot_mover.h"
#include "hostiles/enemy_robot_shooter.h"

namespace cc {

static const auto registration = Register<EnemyFireGroundedRobot>("EnemyFireGroundedRobot")
                                     .Field("enemyHealth", &EnemyFireGroundedRobot::enemyHealth)
                                     .Field("mainCanvas", &EnemyFireGroundedRobot::mainCanvas)
                                     .Field("healthSlider", &EnemyFireGroundedRobot::healthSlider)
                                     .Field("parachute", &EnemyFireGroundedRobot::parachute)
                                     .Method("ReduceEnemyHealth", &EnemyFireGroundedRobot::ReduceEnemyHealth)
                                     .Method("DisableComplete", &EnemyFireGroundedRobot::DisableComplete)
                                     .Method("Disable", &EnemyFireGroundedRobot::Disable);

namespace {
constexpr float kAlertedRadius = 100;  // a robot hit again looks this far about it
}

void EnemyFireGroundedRobot::OnEnable() {
  eRS_ = GetComponent<EnemyRobotShooter>();
  audio_ = GetComponent<AudioSource>();
  rb_ = GetComponent<Rigidbody>();
}

void EnemyFireGroundedRobot::Start() { anim = GetComponent<Animator>(); }

void EnemyFireGroundedRobot::ReduceEnemyHealth(float damage) {
  if (dead) return;
  if (EnemyRobotShooter* brain = eRS_.Get()) {
    if (!brain->isTarget) {
      Log("A");
      // Hit before it noticed anyone: it turns on the player, who must be on foot to be seen.
      GameObject* player = director::ActivePlayer();
      if (!player || !director::IsCharacterOnFoot(*player)) return;
      // Both fields are set together because the shooter's attack tick is chosen by isTarget but
      // gives up without a playerTarget.
      brain->playerTarget = director::TargetHitPointOf(*player);
      brain->isTarget = true;
    } else if (SphereCollider* sphere = brain->detectionSphere()) {
      sphere->radius = kAlertedRadius;
    }
  }
  enemyHealth -= damage;
  if (healthSlider) healthSlider->SetValue(enemyHealth);
  if (enemyHealth > 0) return;
  // The shooter component is not switched off here; it reads this flag before each patrol tick and
  // each shot, so the flag is what stops a dead robot from acting.
  dead = true;
  if (mainCanvas) mainCanvas->SetActive(false);
  if (anim) {
    anim->SetBool("Shoot", false);
    anim->SetTrigger("Dead");
  }
  if (auto* mover = GetComponent<EnemyRobotMover>()) mover->SetEnabled(false);
  // The agent has to go before the body is handed to physics further down, or it would keep
  // steering the transform against the fall.
  if (auto* agent = GetComponent<NavMeshAgent>()) agent->SetEnabled(false);
  SetEnabled(false);
  director::UpdateSubObjective();
  transform().SetParent(nullptr);
  if (rb_) rb_->isKinematic = false;
  if (anim) Invoke(&EnemyFireGroundedRobot::DisableComplete, 3.0f);
}

void EnemyFireGroundedRobot::DisableComplete() { Destroy(&gameObject()); }

void EnemyFireGroundedRobot::Disable() {
  // The sphere goes off ahead of the delayed removal, since OnTriggerEnter could otherwise still
  // pick a target during that last second.
  if (eRS_)
    if (SphereCollider* sphere = eRS_->detectionSphere()) sphere->SetEnabled(false);
  Destroy(&gameObject(), 1.0f);
}

}  // namespace cc
