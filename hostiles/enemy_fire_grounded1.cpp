/*
 * Runs a standing gunman as a small cycle driven by two flags. Update handles range and facing,
 * fires through Shoot while startFire_ is set, and starts a new spell when triggerAnime_ is set.
 * StartAnimation opens a spell and lets Plan schedule one interruption; the interruption clears
 * startFire_ and later leads back to StartAnimation, directly or through triggerAnime_. Damage
 * arrives separately through ReduceEnemy, whose dead_ flag ends the cycle in Update.
 */
#include "hostiles/enemy_fire_grounded1.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/animator.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/registry.h"
#include "engine/core/scene_file.h"
#include "engine/core/time.h"
#include "engine/physics/physics.h"
#include "engine/ui/slider.h"
#include "hostiles/director_link.h"

namespace cc {

static const auto registration = Register<EnemyFireGrounded1>("EnemyFireGrounded1")
                                     .Field("bullet", &EnemyFireGrounded1::bullet)
                                     .Field("bulletSpawnLocation", &EnemyFireGrounded1::bulletSpawnLocation)
                                     .Field("fireRate", &EnemyFireGrounded1::fireRate)
                                     .Field("fireRateSound", &EnemyFireGrounded1::fireRateSound)
                                     .Field("gunSound", &EnemyFireGrounded1::gunSound)
                                     .Field("maxRange", &EnemyFireGrounded1::maxRange)
                                     .Field("damageValue", &EnemyFireGrounded1::damageValue)
                                     .Field("target", &EnemyFireGrounded1::target)
                                     .Field("enemyHealth", &EnemyFireGrounded1::enemyHealth)
                                     .Field("Slider", &EnemyFireGrounded1::Slider)
                                     .Field("blast", &EnemyFireGrounded1::blast)
                                     .Field("animLength", &EnemyFireGrounded1::animLength)
                                     .Field("layerMask", &EnemyFireGrounded1::layerMask)
                                     .Field("reloadingTime", &EnemyFireGrounded1::reloadingTime)
                                     .Field("hideTime", &EnemyFireGrounded1::hideTime)
                                     .Field("walkTime", &EnemyFireGrounded1::walkTime)
                                     .Field("detectionPt", &EnemyFireGrounded1::detectionPt)
                                     .Field("reLoad", &EnemyFireGrounded1::reLoad)
                                     .Field("hide", &EnemyFireGrounded1::hide)
                                     .Field("walk", &EnemyFireGrounded1::walk)
                                     .Field("ragdollDummy", &EnemyFireGrounded1::ragdollDummy)
                                     .Method("StartAnimation", &EnemyFireGrounded1::StartAnimation)
                                     .Method("StopAnimation", &EnemyFireGrounded1::StopAnimation)
                                     .Method("ReduceEnemy", &EnemyFireGrounded1::ReduceEnemy)
                                     .Method("DisableComplete", &EnemyFireGrounded1::DisableComplete);

void EnemyFireGrounded1::Start() {
  audioSource_ = GetComponent<AudioSource>();
  anime_ = GetComponent<Animator>();
  // The scene names the layers to ignore and the ray needs those to hit. The default 512 is bit 9
  // alone, so after the flip every layer but 9 is tested. This must run once only, as a second
  // flip would restore the ignored set.
  layerMask = ~layerMask;
}

Transform* EnemyFireGrounded1::Target() const {
  if (target) return target.Get();
  // Left empty in the scene, he tracks whoever the player controls (the character chosen in
  // the shop is only known once the city has started).
  GameObject* controlled = director::ActivePlayer();
  return controlled ? &controlled->transform() : nullptr;
}

void EnemyFireGrounded1::Update() {
  if (director::GameOver()) {
    // StopAnimation also sets triggerAnime_ again, so shooting would resume by itself if the
    // game-over state were lifted.
    StopAnimation();
    return;
  }
  // Shots are fired from Update alone, so this return silences a dead gunman even if startFire_ is
  // still set. Meanwhile his sound fades by 0.1 a second, at most 0.6 in the 6 s before
  // DisableComplete.
  if (dead_) {
    if (audioSource_) audioSource_->volume = std::max(0.0f, audioSource_->volume - 0.1f * Time::deltaTime());
    return;
  }
  Transform* aim = Target();
  if (!aim) return;
  playerPos_ = aim->position() - transform().position();
  // Comparing squares saves a root: the default maxRange of 2500 means 50 units, so a target at
  // (30, 0, 30) gives 1800 and is in range, while one at (40, 0, 40) gives 3200 and is not.
  isInRange_ = glm::dot(playerPos_, playerPos_) < maxRange;
  if (!isInRange_) {
    StopAnimation();
    return;
  }
  // Upright, and turned to face the player about the vertical (the muzzle takes the aim).
  const float facing = playerPos_.x * playerPos_.x + playerPos_.z * playerPos_.z > 1e-6f
                           ? std::atan2(playerPos_.x, playerPos_.z) * mathf::Rad2Deg
                           : transform().eulerAngles().y;
  // Yaw is measured from the z axis, so a target at offset (10, 0, 0) gives 90 degrees. With the
  // target straight above or below there is no direction to take, and the current yaw is kept.
  transform().SetEulerAngles({0, facing, 0});
  // Firing comes before the trigger test, so a spell started in this frame fires its first shot in
  // the next one at the earliest.
  if (startFire_) Shoot(*aim);
  if (triggerAnime_) {
    triggerAnime_ = false;
    StartAnimation();
  }
}

void EnemyFireGrounded1::Shoot(Transform& aim) {
  const float now = Time::time();
  if (bulletSpawnLocation) {
    // The projectile flies level; the damage ray below aims straight at the target.
    bulletSpawnLocation->LookAt(aim);
    bulletSpawnLocation->SetEulerAngles({0, bulletSpawnLocation->eulerAngles().y, 0});
    if (now > nextFireTime_ + fireRate) {
      // The timer is set to now and then moved on by fireRate, and the test adds fireRate once
      // more. With 0.5, a shot at 10.0 s leaves 10.5 and the next comes just after 11.0 s.
      nextFireTime_ = now;
      if (bullet) Instantiate(*bullet, bulletSpawnLocation->position(), bulletSpawnLocation->rotation());
      // The muzzle was levelled for the projectile, so it is aimed again to give the ray its
      // pitch. Without this the ray would pass over or under a target at another height.
      bulletSpawnLocation->LookAt(aim);
      RaycastHit hit;
      // Only the first collider along the ray counts, and it must itself be tagged Player; a wall
      // in between takes the shot.
      if (Physics::Raycast(bulletSpawnLocation->position(), bulletSpawnLocation->forward(), hit, Physics::Infinity,
                           layerMask) &&
          hit.collider->gameObject().CompareTag("Player")) {
        Log("ShootingNow");
        director::ReducePlayerHealth(static_cast<float>(damageValue));
      }
      nextFireTime_ += fireRate;
    }
  }
  // The sound keeps its own timer with the same double step, so its pace can differ from that of
  // the shots, and it plays even when no muzzle is set.
  if (now > nextFireTimeSound_ + fireRateSound) {
    nextFireTimeSound_ = now;
    if (audioSource_ && gunSound) audioSource_->PlayOneShot(gunSound);
    nextFireTimeSound_ += fireRateSound;
  }
}

// Entered from Update for a fresh spell and from scheduled calls after a reload, cover or walk.
// The flags of the last interruption are cleared here, since the interruptions themselves only set
// theirs.
void EnemyFireGrounded1::StartAnimation() {
  startFire_ = true;
  if (anime_) {
    for (const char* flag : {"Reload", "Hide", "Walk", "Look"})
      if (anime_->GetBool(flag)) anime_->SetBool(flag, false);
    anime_->SetBool("Shoot", true);
  }
  if (!reLoad && !hide && !walk) return;
  // A draw of an interruption that is not allowed is drawn again. When no allowed choice (and
  // no plain-shooting choice from 3 up) lies below animLength, drawing again could never end:
  // such a gunman plans nothing and keeps shooting.
  const bool canEnd = (reLoad && animLength > 0) || (hide && animLength > 1) || (walk && animLength > 2) ||
                      animLength > 3;
  if (!canEnd) return;
  // With animLength 3 and only walk allowed, draws of 0 and 1 are rejected until a 2 comes up.
  // With animLength 2 that 2 could never be drawn, which is the case canEnd has already turned
  // away.
  while (!Plan()) {
  }
}

bool EnemyFireGrounded1::Plan() {
  randomAnim_ = Random::Range(0, animLength);
  switch (randomAnim_) {
    case 0:
      if (!reLoad) return false;
      Invoke(&EnemyFireGrounded1::Reloading, reloadingTime);
      return true;
    case 1:
      if (!hide) return false;
      Invoke(&EnemyFireGrounded1::Hide, hideTime);
      return true;
    case 2: {
      if (!walk) return false;
      RaycastHit hit;
      if (detectionPt && Physics::Raycast(detectionPt->position(), detectionPt->forward(), hit, 1000)) {
        // In front of a seat he looks around instead of walking into it.
        if (hit.collider->gameObject().CompareTag("Seat"))
          Invoke(&EnemyFireGrounded1::StopAnimation1, 2.0f);
        else
          Invoke(&EnemyFireGrounded1::Walk, walkTime);
      }
      return true;
    }
    default:
      return true;  // this spell lasts until he next stops
  }
}

void EnemyFireGrounded1::StopAnimation() {
  startFire_ = false;
  if (anime_) anime_->SetBool("Shoot", false);
  // This makes the next Update with a target in range open a new spell, so leaving and re-entering
  // the range needs no other bookkeeping.
  triggerAnime_ = true;
}

void EnemyFireGrounded1::Reloading() {
  startFire_ = false;
  if (anime_) anime_->SetBool("Reload", true);
  Invoke(&EnemyFireGrounded1::StartAnimation, 2.0f);
}

void EnemyFireGrounded1::Hide() {
  startFire_ = false;
  if (anime_) anime_->SetBool("Hide", true);
  Invoke(&EnemyFireGrounded1::StartAnimation, 2.5f);
}

void EnemyFireGrounded1::Walk() {
  startFire_ = false;
  if (anime_) anime_->SetBool("Walk", true);
  Invoke(&EnemyFireGrounded1::StartAnimation, 2.0f);
}

// Unlike the other interruptions this one ends in TriggerAnim, not StartAnimation. Shooting
// therefore resumes from Update, and only once the target is in range.
void EnemyFireGrounded1::StopAnimation1() {
  startFire_ = false;
  if (anime_) anime_->SetBool("Look", true);
  Invoke(&EnemyFireGrounded1::TriggerAnim, 2.0f);
}

void EnemyFireGrounded1::TriggerAnim() { triggerAnime_ = true; }

void EnemyFireGrounded1::ReduceEnemy(float damage) {
  enemyHealth -= damage;
  if (Slider) Slider->SetValue(enemyHealth);
  // The dead_ test lets later hits move the health bar without repeating the death. From 100, hits
  // of 40 leave 60, 20 and -20, so the third one kills.
  if (enemyHealth > 0 || dead_) return;
  dead_ = true;
  if (anime_) anime_->SetTrigger("Dead");
  if (auto* capsule = GetComponent<CapsuleCollider>()) capsule->SetEnabled(false);
  // The first child is hidden because the ragdoll spawned below takes its place; the gunman's own
  // object stays active so that Update can go on fading his sound.
  if (Transform* body = transform().GetChild(0)) body->gameObject().SetActive(false);
  const Vector3 at = transform().position();
  const Quaternion turn = transform().rotation();
  if (ragdollDummy)
    if (GameObject* ragdoll = Instantiate(*ragdollDummy, at, turn)) Destroy(ragdoll, 5.0f);
  if (anime_) Invoke(&EnemyFireGrounded1::DisableComplete, 6.0f);
  if (blast)
    if (GameObject* effect = Instantiate(*blast, at, turn)) Destroy(effect, 1.0f);
}

void EnemyFireGrounded1::DisableComplete() { gameObject().SetActive(false); }

}  // namespace cc
