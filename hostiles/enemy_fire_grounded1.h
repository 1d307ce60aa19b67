#pragma once
// A gunman on foot who stands his ground. While the player is within range he keeps upright,
// turns his muzzle on the player and shoots at a fixed pace: each shot is a visible projectile
// plus, at the same moment, a damage ray straight at the target. Every shooting spell is
// broken up by one interruption drawn at random (reload, take cover, walk on, or look around
// when the way ahead is a seat), after which he starts shooting again. His damage entry is
// ReduceEnemy; at death he leaves a ragdoll and, if set, a blast.
#include <memory>

#include "engine/core/component.h"
#include "engine/core/mathf.h"

namespace cc {

class Animator;
class AudioClip;
class AudioSource;
class Slider;
struct Prefab;

class EnemyFireGrounded1 : public Behaviour {
 public:
  std::shared_ptr<Prefab> bullet;        // projectile spawned for each shot
  Ref<Transform> bulletSpawnLocation;    // muzzle; turned towards the target each frame
  float fireRate = 0.5f;                 // s, shot timer step (shots come two steps apart)
  float fireRateSound = 0.5f;            // s, gun-sound timer step
  std::shared_ptr<AudioClip> gunSound;
  float maxRange = 2500;                 // compared with the SQUARED distance to the target
  int damageValue = 5;                   // damage of a shot whose ray reaches the player
  Ref<Transform> target;                 // what he tracks; left empty: whoever the player controls
  float enemyHealth = 100;
  Ref<cc::Slider> Slider;                // health bar
  std::shared_ptr<Prefab> blast;         // optional effect at death
  int animLength = 3;                    // how many interruption choices are drawn from
  int layerMask = 512;                   // complemented before the first frame: the layers the ray hits
  float reloadingTime = 2;               // s before a planned reload starts
  float hideTime = 2;                    // s before a planned cover starts
  float walkTime = 2;                    // s before a planned walk starts
  Ref<Transform> detectionPt;            // look-ahead ray that decides between walking and looking
  bool reLoad = false;                   // reloading is an allowed interruption
  bool hide = false;                     // taking cover is an allowed interruption
  bool walk = false;                     // walking is an allowed interruption
  std::shared_ptr<Prefab> ragdollDummy;  // spawned at death, gone 5 s later

  void Start() override;
  void Update() override;

  // The shooting cycle; run directly or as scheduled calls.
  void StartAnimation();
  void StopAnimation();
  void Reloading();
  void Hide();
  void Walk();
  void StopAnimation1();
  void TriggerAnim();

  void ReduceEnemy(float damage);
  void DisableComplete();

  // Read by tests and the health bar's owner.
  bool startFire() const { return startFire_; }
  bool dead() const { return dead_; }
  int randomAnim() const { return randomAnim_; }

 private:
  Transform* Target() const;
  void Shoot(Transform& aim);
  // One draw and what it plans; false when the draw must be made again.
  bool Plan();

  bool startFire_ = false;
  float nextFireTime_ = 0;
  float nextFireTimeSound_ = 0;
  Ref<AudioSource> audioSource_;
  Ref<Animator> anime_;
  Vector3 playerPos_{0.0f};
  bool isInRange_ = false;
  bool dead_ = false;
  bool triggerAnime_ = true;
  int randomAnim_ = 0;
};

}  // namespace cc
