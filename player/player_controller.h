#pragma once
// The character's actions: punch, kick, roll-jump, jump, shooting mode and its weapons, and
// the held fire button. In shooting mode a shot is a ray from the camera's line of sight;
// what it hits decides the effect (dust, splinters, sparks, chips) or the damage (robots, the
// runner, civilians). A vertical swipe pitches the aiming pivot and, while firing, the upper
// body follows the camera. Walking and turning are the locomotion's work, not this.
//
// The mission call also reaches in here: whether shooting mode is on, and the phone prop the
// character holds during a call.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/mathf.h"
#include "engine/core/transform.h"
#include "gametypes/player_controller_base.h"

namespace cc {

class Animator;
class AudioClip;
class AudioSource;
class ParticleSystem;
class PlayerCamera;

class PlayerController : public PlayerControllerBase {
 public:
  Ref<Animator> anim;                 // the character's animation controller, taken at start
  Ref<PlayerCamera> playerCam;        // its position and forward axis are the shot's ray
  Ref<GameObject> shootingControls;   // the on-screen shooting controls, shown in shooting mode
  Vector3 uperBodyRotation{0};        // last local angles given to the upper-body bone
  Ref<Transform> playerUperBody;      // the bone the body effect turns
  Ref<Transform> dummyUperRotation;   // the aiming pivot the swipe pitches
  Ref<Transform> mainCharacter;       // handed back to the camera by ResetCam
  Ref<Transform> activeWeapon;        // the weapon shown; none until the first activation
  std::vector<Ref<Transform>> weaponsList;  // in switching order
  int weaponCounter = 0;
  float fireRate = 0.2f;   // shot timer step, from the weapon's WeaponStats
  float soundRate = 0.2f;  // gun-sound timer step, from the weapon's WeaponStats
  float bulletDamage = 5;  // one shot's damage to robots and the runner
  float nextFireTime = 0;
  float nextSoundTime = 0;
  float tempY = 0;
  float orbitY = 0;  // the aiming pivot's pitch
  float minOrbitY = 20;
  float maxOrbitY = 80;
  float lerpSmoothing = 0.2f;   // per second
  float touchSmoothing = 0.02f; // degrees per unit of "Camera Y"
  bool bodyEffect = false;
  bool firing = false;
  bool rotateUpperBody = false;  // which bone axis takes the camera's pitch
  bool actionInProcess = false;  // a melee action, jump or mode switch is playing
  std::shared_ptr<AudioClip> bulletsClip;
  Ref<ParticleSystem> muzzleParticle;
  Ref<ParticleSystem> bulletShellsParticle;
  // Impact effects by surface; each hit spawns a copy of the template's object.
  Ref<ParticleSystem> ps_Wood;      // layer 13
  Ref<ParticleSystem> ps_Dirt;      // layer 12
  Ref<ParticleSystem> ps_Metal;     // layer 14
  Ref<ParticleSystem> ps_Concrete;  // layer 15
  Ref<AudioSource> myAudio;         // taken at start
  Ref<GameObject> punchCollider;    // the fist's trigger volume
  Ref<GameObject> kickCollider;     // the foot's trigger volume
  Ref<GameObject> mobilePhone;      // the phone in the character's hand during a call
  Ref<GameObject> cashCivilian;     // the cash pickup InstantiateCash copies
  std::shared_ptr<AudioClip> meleeAttackSwap;

  void Start() override;
  void Update() override;
  void LateUpdate() override;

  void CheckActionInput();
  void ShowShootingMode();
  void SwitchWeapon();
  void ActivateWeapon(bool show);
  // Despite the name: whether weapon `weaponNum` may be selected. It records the weapon as
  // unlocked first, so every weapon of the list is.
  bool isWeaponLocked(int weaponNum);
  void CheckIsShooting(float delay);
  void ResetLayerWeight();
  void DisableCollider();
  void RaycastBullet();
  void PlayBulletAudio();
  void TouchSwipes();
  void PlayMeleeAttackSound();
  void ResetCam();
  void InstantiateCash(Transform* civilianPos);

  // The preference key that records weapon `weaponNum` as unlocked.
  static std::string WeaponKey(int weaponNum);

 private:
  void BeginAction();
  void Strike(float layerDelay, float volumeSeconds, const Ref<GameObject>& volume, const char* trigger);
  void StopFiring();
  void BodyEffect();
  void SetShootingLayer(float weight);
};

}  // namespace cc
