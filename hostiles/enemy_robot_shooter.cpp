/*
 * Decides what a robot does and fires its shots, on two clocks. WalkingWayPoints runs twice a
 * second and either patrols or, once isTarget is set, hands over to AttackPlayer. FixedUpdate
 * turns the robot and times the shots. The two meet in the animator flags StartWalk, Shoot and
 * Reload, which the slow clock and the reload calls write and the fast one obeys. A target comes
 * from OnTriggerEnter or from a hit reported by EnemyFireGroundedRobot.
 */
#include "hostiles/enemy_robot_shooter.h"

#include "engine/anim/animator.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/core/random.h"
#include "engine/core/registry.h"
#include "engine/core/scene_file.h"
#include "engine/core/time.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/physics/physics.h"
#include "hostiles/director_link.h"
#include "hostiles/enemy_fire_grounded_robot.h"
#include "hostiles/enemy_robot_mover.h"
#include "hostiles/way_points.h"

namespace cc {

static const auto registration = Register<EnemyRobotShooter>("EnemyRobotShooter")
                                     .Field("wayPoint", &EnemyRobotShooter::wayPoint)
                                     .Field("bulletParticle", &EnemyRobotShooter::bulletParticle)
                                     .Field("bulletSpawnPoint", &EnemyRobotShooter::bulletSpawnPoint)
                                     .Field("targetOther", &EnemyRobotShooter::targetOther)
                                     .Field("playerTarget", &EnemyRobotShooter::playerTarget)
                                     .Field("isWalker", &EnemyRobotShooter::isWalker)
                                     .Field("isTarget", &EnemyRobotShooter::isTarget)
                                     .Field("bulletRate", &EnemyRobotShooter::bulletRate)
                                     .Field("nextFireTime", &EnemyRobotShooter::nextFireTime)
                                     .Field("gunSound", &EnemyRobotShooter::gunSound)
                                     .Field("isOnGround", &EnemyRobotShooter::isOnGround)
                                     .Method("DisableThings", &EnemyRobotShooter::DisableThings);

namespace {
constexpr float kPatrolRedraw = 25;  // nearer than this to its patrol point, a walker picks another
// The two margins leave a gap so that a robot at the edge does not flip between states. With a
// stopping distance of 10 it chases beyond 15, stops within 14.5 and in between carries on as it
// was.
constexpr float kChaseMargin = 5;    // beyond stopping distance + this it chases
constexpr float kShootMargin = 4.5f; // within stopping distance + this it stops and shoots
constexpr float kHighTarget = 50;
constexpr float kArrived = 0.5f;     // this near its stopping distance a robot has reached its point    // a target above this height is shot at from where it stands
}  // namespace

void EnemyRobotShooter::Start() {
  agent = GetComponent<NavMeshAgent>();
  eRM = GetComponent<EnemyRobotMover>();
  eFG = GetComponent<EnemyFireGroundedRobot>();
  audioSource_ = GetComponent<AudioSource>();
  // The detection volume may sit on a child that rays pass through (so shots and blows only
  // land on the body); it still reports to this object, which carries the rigid body.
  sphere_ = GetComponent<SphereCollider>();
  if (!sphere_) sphere_ = GetComponentInChildren<SphereCollider>();
  if (!wayPoint) wayPoint = GetComponent<WayPoints>();
  // A component is added when none is found, so the refill below can rely on wayPoint being set.
  if (!wayPoint) wayPoint = gameObject().AddComponent<WayPoints>();
  // Every robot of the level shares the director's points; without a director (a test rig)
  // the list stays as the scene set it.
  if (GameObject* points = director::EnemyWayPoints()) {
    wayPoint->wP.clear();
    for (Transform* child : points->transform().children()) wayPoint->wP.push_back(child);
  }
  if (callInvokeOnce_) {
    callInvokeOnce_ = false;
    // The first decision falls 2 s after Start, then one at 3.0, 3.5, 4.0 s and so on. Reload
    // draws follow at 7, 13, 19 s.
    Invoke(&EnemyRobotShooter::WalkingWayPoints, 2.0f);
    InvokeRepeating(&EnemyRobotShooter::WalkingWayPoints, 3.0f, 0.5f);
    if (shooting_) InvokeRepeating(&EnemyRobotShooter::DelayForReload, 7.0f, 6.0f);
  }
}

static Animator* AnimatorOf(const Ref<EnemyRobotMover>& mover) { return mover ? mover->animator.Get() : nullptr; }

void EnemyRobotShooter::SetFlag(const char* name, bool on) {
  if (Animator* anim = AnimatorOf(eRM)) anim->SetBool(name, on);
}

// Without a mover or its animator every flag reads false and SetFlag does nothing, so such a robot
// never gets as far as firing from FixedUpdate.
bool EnemyRobotShooter::Flag(const char* name) const {
  const Animator* anim = AnimatorOf(eRM);
  return anim && anim->GetBool(name);
}

void EnemyRobotShooter::FixedUpdate() {
  // While walking, the agent does the steering, so the robot is turned by hand only when StartWalk
  // is off. Its own height is used to keep it upright: at height 1, with a target at (3, 8, 4), it
  // looks at (3, 1, 4).
  if (!Flag("StartWalk") && playerTarget) {
    const Vector3 at = playerTarget->position();
    transform().LookAt(Vector3(at.x, transform().position().y, at.z));
  }
  if (Flag("Shoot")) {
    const float now = Time::time();
    // nextFireTime already lies one bulletRate ahead and the test adds another, so with a rate of
    // 0.2 shots come just over 0.4 s apart.
    if (now > nextFireTime + bulletRate) {
      nextFireTime = now + bulletRate;
      EnemyShoot();
    }
  }
}

void EnemyRobotShooter::EnemyShoot() {
  if (eFG && eFG->dead) return;
  if (!bulletParticle || !bulletSpawnPoint) return;
  GameObject* shot = Instantiate(*bulletParticle, bulletSpawnPoint->position(), bulletSpawnPoint->rotation());
  // The projectile is launched along its own forward axis, so this turn sends it at the target
  // instead of wherever the muzzle points.
  if (shot && playerTarget) shot->transform().LookAt(*playerTarget);
  if (audioSource_ && gunSound) audioSource_->PlayOneShot(gunSound);
}

void EnemyRobotShooter::WalkingWayPoints() {
  if ((eFG && eFG->dead) || director::GameOver()) return;
  if (director::GamePaused()) {
    // FixedUpdate fires on this flag alone and does not ask about the pause, so it must be cleared
    // here; the first attack tick after the pause can raise it again.
    SetFlag("Shoot", false);
    return;
  }
  if (!agent) return;
  if (isTarget) {
    AttackPlayer();
    return;
  }
  if (!isOnGround) return;
  // Both flags are dropped before the early returns, which leaves a robot without points, or one
  // that is no walker, standing idle.
  SetFlag("Shoot", false);
  SetFlag("StartWalk", false);
  const int count = wayPoint ? static_cast<int>(wayPoint->wP.size()) : 0;
  if (count == 0 || !isWalker) return;
  // The list may be shorter than when the index was drawn: an index of 5 with three points falls
  // back to 0.
  if (random_ >= count) random_ = 0;
  auto point = [&](int i) -> Transform* { return wayPoint->wP[static_cast<size_t>(i)].Get(); };
  if (!point(random_)) return;
  SetFlag("StartWalk", true);
  if (agent->isOnNavMesh()) agent->SetDestination(point(random_)->position());
  if (glm::distance(transform().position(), point(random_)->position()) < kPatrolRedraw) {
    if (count == 1) {
      // A single patrol point has no other to go to: walk up to it and stand there.
      Vector3 gap = point(0)->position() - transform().position();
      // Height is left out so that a point placed above or below the surface can still be reached.
      // With a stopping distance of 2 the robot stands once it is within 2.5.
      gap.y = 0;
      if (glm::length(gap) <= agent->stoppingDistance + kArrived) SetFlag("StartWalk", false);
      return;
    }
    // Drawing until the index differs needs at least two points, which the single-point return
    // above guarantees; otherwise the loop would never end.
    int next = random_;
    while (next == random_) next = Random::Range(0, count);
    random_ = next;
    if (point(random_) && agent->isOnNavMesh()) agent->SetDestination(point(random_)->position());
  } else if (agent->isOnNavMesh()) {
    agent->SetDestination(point(random_)->position());
  }
}

void EnemyRobotShooter::AttackPlayer() {
  if (director::GameOver() || Flag("Electricuted")) return;
  // Reload stays set for 3 s, and during that time this return keeps the ticks from moving the
  // robot or starting its fire again.
  if (director::GamePaused() || Flag("Reload")) {
    SetFlag("Shoot", false);
    return;
  }
  if (!playerTarget) return;
  const Vector3 at = playerTarget->position();
  if (at.y > kHighTarget) {
    StopAndShoot();
  } else {
    const float d = glm::distance(transform().position(), at);
    const float s = agent ? agent->stoppingDistance : 0.0f;
    if (d > s + kChaseMargin) {
      // StopAndShoot switches a walker's sphere off, so it is restored here as soon as the target
      // gets away.
      if (sphere_) sphere_->SetEnabled(true);
      SetFlag("Shoot", false);
      if (isWalker) {
        if (agent && agent->isOnNavMesh()) {
          agent->SetDestination(at);
          // Undoes the Stop made in StopAndShoot; a new destination alone would leave a stopped
          // agent standing.
          agent->Resume();
        }
        SetFlag("StartWalk", true);
        if (Animator* anim = AnimatorOf(eRM)) anim->SetFloat("Move", 1);
      }
    } else if (d < s + kShootMargin) {
      StopAndShoot();
    }
  }
  if (director::GameOver()) SetFlag("Shoot", false);
}

void EnemyRobotShooter::StopAndShoot() {
  if (isWalker) {
    if (sphere_) sphere_->SetEnabled(false);
    if (agent && agent->isOnNavMesh()) {
      agent->Stop();
      agent->acceleration = 50;
    }
  }
  // ResetReloading can lead here after death without a test of the dead flag, so the health test
  // keeps a dead robot from raising Shoot again.
  if (eFG && eFG->enemyHealth > 0) {
    SetFlag("StartWalk", false);
    if (Animator* anim = AnimatorOf(eRM)) anim->SetFloat("Move", 0);
    if (shooting_) SetFlag("Shoot", true);
  }
}

// Reloads cannot overlap: one drawn at 7 s starts by 11 s and is over by 14 s, the earliest start
// for the draw made at 13 s.
void EnemyRobotShooter::DelayForReload() { Invoke(&EnemyRobotShooter::Reload, Random::Range(1.0f, 4.0f)); }

void EnemyRobotShooter::Reload() {
  // A robot that is not shooting at this moment skips its reload and waits for the next draw.
  if (!Flag("Shoot")) return;
  shooting_ = false;
  SetFlag("Shoot", false);
  SetFlag("Reload", true);
  Invoke(&EnemyRobotShooter::ResetReloading, 3.0f);
}

void EnemyRobotShooter::ResetReloading() {
  shooting_ = true;
  SetFlag("Reload", false);
  // Attacking at once saves waiting for the next half-second tick.
  AttackPlayer();
}

void EnemyRobotShooter::OnTriggerEnter(Collider& other) {
  GameObject& object = other.gameObject();
  if (object.CompareTag("Player") && director::IsCharacterOnFoot(object)) {
    isTarget = true;
    playerTarget = director::TargetHitPointOf(object);
    if (director::LevelNum() == 6) director::CheckObjDetail();
  } else if (targetOther) {
    isTarget = true;
    playerTarget = targetOther;
  }
}

void EnemyRobotShooter::OnCollisionEnter(const Collision& collision) {
  if (!collision.gameObject || !collision.gameObject->CompareTag("Ground")) return;
  isOnGround = true;
  // Hiding the parachute below makes this branch run once per drop; later ground contacts only
  // confirm isOnGround, which patrolling requires.
  if (eFG && eFG->parachute && eFG->parachute->activeSelf()) {
    if (eFG->anim) eFG->anim->SetEnabled(true);
    eFG->parachute->SetActive(false);
    // Down from the drop, the robot walks the surface from where it landed: its body stops
    // falling under physics and its agent takes over.
    if (auto* body = GetComponent<Rigidbody>()) body->isKinematic = true;
    if (agent && !agent->enabled() && !(eFG && eFG->dead)) agent->SetEnabled(true);
  }
}

void EnemyRobotShooter::DisableThings() {
  if (agent) agent->SetEnabled(false);
  if (auto* body = GetComponent<Rigidbody>()) {
    // A kinematic body ignores forces, so this must precede the push. Equal parts of 5 backwards
    // and upwards throw the robot back at 45 degrees with an impulse of about 7.1.
    body->isKinematic = false;
    body->AddForce(-transform().forward() * 5.0f + transform().up() * 5.0f, ForceMode::Impulse);
  }
  if (eFG) eFG->ReduceEnemyHealth(500);
}

}  // namespace cc
