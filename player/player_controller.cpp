/*
 * Turns the player's buttons into strikes, jumps, weapon handling and raycast shots, and bends the
 * upper body to the camera's pitch during fire. Update takes at most one action button, then
 * settles the trigger, then, in shooting mode with no action running, aims and weighs the shooting
 * layer. An action sets actionInProcess and clears bodyEffect; in shooting mode a timer from
 * CheckIsShooting reverses both. ActivateWeapon supplies the effects, sound and rates that firing
 * uses, and LateUpdate bends the body from the state Update left.
 */
#include "player/player_controller.h"

#include "cameras/player_camera.h"
#include "engine/anim/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/core/layers.h"
#include "engine/core/prefs.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/input/cross_platform_input_manager.h"
#include "engine/physics/physics.h"
#include "engine/render/particle_system.h"
#include "gametypes/game_control_base.h"
#include "hostiles/civilians_ai.h"
#include "hostiles/enemy_fire_grounded1.h"
#include "hostiles/enemy_fire_grounded_robot.h"
#include "hostiles/spooky_runner.h"
#include "player/weapon_stats.h"

namespace cc {

static const auto registration = Register<PlayerController>("PlayerController")
                                     .Field("playerCam", &PlayerController::playerCam)
                                     .Field("shootingControls", &PlayerController::shootingControls)
                                     .Field("uperBodyRotation", &PlayerController::uperBodyRotation)
                                     .Field("playerUperBody", &PlayerController::playerUperBody)
                                     .Field("dummyUperRotation", &PlayerController::dummyUperRotation)
                                     .Field("mainCharacter", &PlayerController::mainCharacter)
                                     .Field("weaponsList", &PlayerController::weaponsList)
                                     .Field("weaponCounter", &PlayerController::weaponCounter)
                                     .Field("fireRate", &PlayerController::fireRate)
                                     .Field("soundRate", &PlayerController::soundRate)
                                     .Field("bulletDamage", &PlayerController::bulletDamage)
                                     .Field("minOrbitY", &PlayerController::minOrbitY)
                                     .Field("maxOrbitY", &PlayerController::maxOrbitY)
                                     .Field("lerpSmoothing", &PlayerController::lerpSmoothing)
                                     .Field("touchSmoothing", &PlayerController::touchSmoothing)
                                     .Field("rotateUpperBody", &PlayerController::rotateUpperBody)
                                     .Field("shootModeStatus", &PlayerController::shootModeStatus)
                                     .Field("ps_Wood", &PlayerController::ps_Wood)
                                     .Field("ps_Dirt", &PlayerController::ps_Dirt)
                                     .Field("ps_Metal", &PlayerController::ps_Metal)
                                     .Field("ps_Concrete", &PlayerController::ps_Concrete)
                                     .Field("targetHitPoint", &PlayerController::targetHitPoint)
                                     .Field("punchCollider", &PlayerController::punchCollider)
                                     .Field("kickCollider", &PlayerController::kickCollider)
                                     .Field("mobilePhone", &PlayerController::mobilePhone)
                                     .Field("cashCivilian", &PlayerController::cashCivilian)
                                     .Field("meleeAttackSwap", &PlayerController::meleeAttackSwap)
                                     .Field("enableShooting", &PlayerController::enableShooting)
                                     .Method("ShowShootingMode", &PlayerController::ShowShootingMode)
                                     .Method("SwitchWeapon", &PlayerController::SwitchWeapon)
                                     .Method("CheckIsShooting", &PlayerController::CheckIsShooting)
                                     .Method("ResetLayerWeight", &PlayerController::ResetLayerWeight)
                                     .Method("DisableCollider", &PlayerController::DisableCollider)
                                     .Method("PlayMeleeAttackSound", &PlayerController::PlayMeleeAttackSound)
                                     .Method("ResetCam", &PlayerController::ResetCam)
                                     .Method("InstantiateCash", &PlayerController::InstantiateCash);

namespace {

constexpr int kShootingLayer = 2;

// Surfaces and targets the shot tells apart, by layer.
struct ShotLayers {
  int dirt = Layers::Get("Dirt"), wood = Layers::Get("Wood"), metal = Layers::Get("Metal");
  int concrete = Layers::Get("Concrete");
  int robot = Layers::Get("Robot"), runner = Layers::Get("Runner"), civilian = Layers::Get("Civilian");
};
const ShotLayers& ShotLayer() {
  // Built at the first shot and kept, so the layer names are looked up once rather than per shot.
  static const ShotLayers layers;
  return layers;
}
// A civilian shot loses this much whatever the weapon: the game's fixed price of a stray bullet.
constexpr float kCivilianShotDamage = 10;

bool Pressed(const char* button) { return CrossPlatformInputManager::GetButtonDown(button); }

void SpawnCopy(const Ref<ParticleSystem>& effect, Vector3 at) {
  if (!effect) return;
  // The copy keeps the template's own rotation; it is not turned to face out of the surface hit.
  Instantiate(effect->gameObject(), at, effect->transform().rotation());
}

}  // namespace

// Slot 2 of weaponsList gives "WeaponUnlocked2". The text is a saved-preference key, so changing
// it would orphan values already stored.
std::string PlayerController::WeaponKey(int weaponNum) { return "WeaponUnlocked" + std::to_string(weaponNum); }

// Either component may be absent, which is why later uses test the pointers first.
void PlayerController::Start() {
  anim = GetComponent<Animator>();
  myAudio = GetComponent<AudioSource>();
}

void PlayerController::Update() { CheckActionInput(); }

void PlayerController::LateUpdate() { BodyEffect(); }

void PlayerController::SetShootingLayer(float weight) {
  if (anim) anim->SetLayerWeight(kShootingLayer, weight);
}

void PlayerController::CheckActionInput() {
  // One action a frame, the first in this order; the others pressed with it are dropped.
  if (Pressed("Punch")) {
    // In shooting mode the layer returns after 1 s, while the fist's volume stays open for 2 s.
    // The kick below uses 2 s and 3 s.
    Strike(1, 2, punchCollider, "Punch");
  } else if (Pressed("Kick")) {
    Strike(2, 3, kickCollider, "Kick");
  } else if (Pressed("RollJump")) {
    BeginAction();
    CheckIsShooting(2);
    if (anim) anim->SetTrigger("RollJump");
  } else if (Pressed("Jump")) {
    BeginAction();
    CheckIsShooting(1);
    // Unlike the roll, the jump sets no animator trigger here; it only raises a static flag.
    GameControlBase::jump = true;
  } else if (Pressed("ShowShootingMode")) {
    // ShowShootingMode must come second, because it overwrites the actionInProcess set here. On
    // entry that lets the aiming block at the end of this method run in the same frame.
    BeginAction();
    ShowShootingMode();
  } else if (Pressed("SwitchWeapon")) {
    // Switching is not treated as an action, so aiming and the layer weight carry on undisturbed.
    SwitchWeapon();
  }

  // This test comes before the trigger's, so a held FireBullet cannot fire while shooting is
  // disabled.
  if (!enableShooting) {
    // The camera says the character is on the move: let go of the trigger for the player.
    CrossPlatformInputManager::ForceButtonUp("FireBullet");
    StopFiring();
  } else if (CrossPlatformInputManager::GetButton("FireBullet")) {
    if (anim) anim->SetBool("Fire", true);
    firing = true;
    float now = Time::time();
    // The step is added after the shot as well, so shots come two steps apart.
    if (now > nextFireTime + fireRate) {
      // With a fireRate of 0.1, a shot at 10.0 leaves nextFireTime at 10.1, and the next shot
      // needs a time past 10.2.
      nextFireTime = now;
      if (muzzleParticle) muzzleParticle->Play();
      if (bulletShellsParticle) bulletShellsParticle->Play();
      nextFireTime += fireRate;
      RaycastBullet();
    }
    // Called every frame of a held trigger, not once per shot: the sound keeps its own clock and
    // may run at a different pace.
    PlayBulletAudio();
  } else if (anim && anim->GetBool("Fire")) {
    // The animator's "Fire" flag remembers that a burst was running. StopFiring clears it, so this
    // branch runs once per release.
    StopFiring();
  }

  // While an action runs, this block must stay out: it would put the layer weight back to 1 in the
  // middle of a punch or roll.
  if (shootModeStatus && !actionInProcess) {
    TouchSwipes();
    bool moving = CrossPlatformInputManager::GetAxis("HorizontalJoystick") != 0 ||
                  CrossPlatformInputManager::GetAxis("VerticalJoystick") != 0;
    // Joystick movement takes the shooting layer away and standing still returns it. The bend of
    // the upper body follows the same rule through bodyEffect.
    SetShootingLayer(moving ? 0 : 1);
    bodyEffect = !moving;
  }
}

void PlayerController::BeginAction() {
  actionInProcess = true;
  bodyEffect = false;
}

// A punch or a kick: the limb's volume is open for `volumeSeconds`, during which whatever it
// touches is hit; both volumes close together when either timer runs out.
void PlayerController::Strike(float layerDelay, float volumeSeconds, const Ref<GameObject>& volume,
                              const char* trigger) {
  BeginAction();
  CheckIsShooting(layerDelay);
  // Timers of overlapping strikes are not told apart: a punch at 0 s and a kick at 1 s both lose
  // their volumes at 2 s, when the punch's timer fires.
  Invoke(&PlayerController::DisableCollider, volumeSeconds);
  if (volume) volume->SetActive(true);
  if (anim) anim->SetTrigger(trigger);
}

// Runs every frame while shooting is disabled, so anything added here must bear being repeated.
void PlayerController::StopFiring() {
  if (muzzleParticle) muzzleParticle->Stop();
  if (bulletShellsParticle) bulletShellsParticle->Stop();
  if (anim) anim->SetBool("Fire", false);
  firing = false;
}

void PlayerController::CheckIsShooting(float delay) {
  // Outside shooting mode no timer starts, so the actionInProcess set by BeginAction stays set
  // until ShowShootingMode enters the mode and clears it.
  if (!shootModeStatus) return;
  SetShootingLayer(0);
  Invoke(&PlayerController::ResetLayerWeight, delay);
}

void PlayerController::ResetLayerWeight() {
  // This weight may last only until the next Update, which sets it to 0 again if the joystick is
  // in use.
  SetShootingLayer(1);
  actionInProcess = false;
  bodyEffect = true;
}

void PlayerController::DisableCollider() {
  if (punchCollider) punchCollider->SetActive(false);
  if (kickCollider) kickCollider->SetActive(false);
}

void PlayerController::ShowShootingMode() {
  if (shootModeStatus) {
    shootModeStatus = false;
    if (shootingControls) shootingControls->SetActive(false);
    if (anim) anim->SetBool("ShootingMode", false);
    SetShootingLayer(0);
    // Leaving the mode counts as an unfinished action; entering it again clears the flag.
    actionInProcess = true;
    ActivateWeapon(false);
  } else {
    shootModeStatus = true;
    if (shootingControls) shootingControls->SetActive(true);
    SetShootingLayer(1);
    if (anim) anim->SetBool("ShootingMode", true);
    actionInProcess = false;
    // Entry reads the slot in weaponCounter afresh, so the weapon's effects and rates are reloaded
    // each time.
    ActivateWeapon(true);
  }
}

void PlayerController::SwitchWeapon() {
  // The signed cast matters for an empty list: count - 1 is then -1, the counter goes to 0 and
  // ActivateWeapon rejects it. Unsigned arithmetic would wrap to a huge number instead.
  int count = static_cast<int>(weaponsList.size());
  // The last slot wraps to the first: with three weapons, 2 goes to 0.
  if (weaponCounter >= count - 1)
    weaponCounter = 0;
  else if (isWeaponLocked(weaponCounter + 1))
    weaponCounter += 1;
  ActivateWeapon(true);
}

bool PlayerController::isWeaponLocked(int weaponNum) {
  std::string key = WeaponKey(weaponNum);
  PlayerPrefs::SetInt(key, 1);
  return PlayerPrefs::GetInt(key) == 1;
}

void PlayerController::ActivateWeapon(bool show) {
  if (!show) {
    // Hiding keeps activeWeapon, so the next activation still knows which object to switch off.
    if (activeWeapon) activeWeapon->gameObject().SetActive(false);
    return;
  }
  // An index outside the list leaves the current weapon in place.
  if (weaponCounter < 0 || weaponCounter >= static_cast<int>(weaponsList.size())) return;
  // The old weapon is hidden before the new one is shown. When both are the same object, the
  // reverse order would leave it invisible.
  if (activeWeapon) activeWeapon->gameObject().SetActive(false);
  activeWeapon = weaponsList[weaponCounter];
  if (!activeWeapon) return;
  activeWeapon->gameObject().SetActive(true);
  Transform& weapon = *activeWeapon;
  // The order of the weapon's children is a contract: the first carries the shell effect, the
  // second the muzzle effect. A missing child gives null, which the firing code skips.
  bulletShellsParticle = weapon.childCount() > 0 ? weapon.GetChild(0)->GetComponent<ParticleSystem>() : nullptr;
  muzzleParticle = weapon.childCount() > 1 ? weapon.GetChild(1)->GetComponent<ParticleSystem>() : nullptr;
  // Without WeaponStats the previous sound and rates stay in force. Damage is not taken from the
  // stats: bulletDamage carries over between weapons.
  if (const WeaponStats* stats = weapon.GetComponent<WeaponStats>()) {
    bulletsClip = stats->bulletSFX;
    fireRate = stats->fireRate;
    soundRate = stats->soundRate;
  }
}

void PlayerController::RaycastBullet() {
  if (!playerCam) return;
  // The ray leaves from the camera, not the muzzle, so a shot lands where the player is looking.
  const Transform& eye = playerCam->transform();
  RaycastHit hit;
  // A shot stops at solid things: trigger volumes (road markers, zones, detection spheres)
  // are not in its way.
  if (!Physics::Raycast(eye.position(), eye.forward(), hit, Physics::Infinity, Physics::DefaultRaycastLayers,
                        QueryTriggerInteraction::Ignore))
    return;
  GameObject& struck = hit.collider->gameObject();
  const ShotLayers& layers = ShotLayer();
  // The layer selects the branch first, then a component is sought on the struck object itself. A
  // target on the right layer without that component takes no damage.
  const int layer = struck.layer;
  if (layer == layers.dirt) {
    SpawnCopy(ps_Dirt, hit.point);
  } else if (layer == layers.wood) {
    SpawnCopy(ps_Wood, hit.point);
  } else if (layer == layers.metal) {
    SpawnCopy(ps_Metal, hit.point);
  } else if (layer == layers.concrete) {
    SpawnCopy(ps_Concrete, hit.point);
  } else if (layer == layers.robot) {
    if (auto* robot = struck.GetComponent<EnemyFireGroundedRobot>())
      robot->ReduceEnemyHealth(bulletDamage);
    else if (auto* gunman = struck.GetComponent<EnemyFireGrounded1>())  // gunmen stand on the robots' layer
      gunman->ReduceEnemy(bulletDamage);
  } else if (layer == layers.runner) {
    if (auto* runner = struck.GetComponent<SpookyRunner>()) runner->ReduceEnemyHealth(bulletDamage);
  } else if (layer == layers.civilian) {
    if (auto* civilian = struck.GetComponent<CiviliansAI>()) civilian->GetDamage(kCivilianShotDamage);
  }
}

void PlayerController::PlayBulletAudio() {
  float now = Time::time();
  // The same two-step spacing as the shots: with a soundRate of 0.2, a sound at 10.0 is followed
  // by one after 10.4.
  if (now > nextSoundTime + soundRate) {
    if (myAudio && bulletsClip) myAudio->PlayOneShot(bulletsClip);
    nextSoundTime = now + soundRate;
  }
}

void PlayerController::TouchSwipes() {
  // With orbitY at 10, an axis of 0.5 and a touchSmoothing of 20, the goal is 0. A blend of 0.1
  // then moves orbitY to 9.
  tempY = orbitY - CrossPlatformInputManager::GetAxis("Camera Y") * touchSmoothing;
  orbitY = mathf::Lerp(orbitY, tempY, lerpSmoothing * Time::deltaTime());
  // Clamping the stored value, not just the applied one, keeps a long swipe from building up
  // excess that must be undone before the aim turns back.
  orbitY = mathf::Clamp(orbitY, minOrbitY, maxOrbitY);
  if (!dummyUperRotation) return;
  Vector3 angles = dummyUperRotation->eulerAngles();
  // Only the pitch is replaced; the pivot keeps its yaw and roll.
  dummyUperRotation->SetEulerAngles({orbitY, angles.y, angles.z});
}

void PlayerController::BodyEffect() {
  // The bone is written only during fire with bodyEffect set; otherwise this method leaves its
  // pose alone.
  if (!bodyEffect || !firing || !playerCam || !playerUperBody || !dummyUperRotation) return;
  float cameraPitch = playerCam->transform().eulerAngles().x;
  // The quaternion's y part goes in as degrees: it stays within -1 .. 1, which keeps the
  // bone's own yaw close to straight ahead while the camera carries the heading.
  float pivotYaw = dummyUperRotation->rotation().y;
  // rotateUpperBody picks the bone axis that takes the pitch: a camera pitch of 20 goes in as x =
  // 20, or as z = -20. The remaining component is carried over from uperBodyRotation, so its
  // configured value survives each write-back.
  Vector3 angles = rotateUpperBody ? Vector3(cameraPitch, pivotYaw, uperBodyRotation.z)
                                   : Vector3(uperBodyRotation.x, pivotYaw, -cameraPitch);
  uperBodyRotation = angles;
  playerUperBody->SetLocalEulerAngles(angles);
}

void PlayerController::PlayMeleeAttackSound() {
  if (myAudio && meleeAttackSwap) myAudio->PlayOneShot(meleeAttackSwap);
}

void PlayerController::ResetCam() {
  // Points the camera back at mainCharacter, whatever it was following before.
  if (playerCam) playerCam->target = mainCharacter;
}

void PlayerController::InstantiateCash(Transform* civilianPos) {
  // The transform only lends its position and rotation to the copy; with no template or no
  // transform nothing is spawned.
  if (!cashCivilian || !civilianPos) return;
  Instantiate(*cashCivilian, civilianPos->position(), civilianPos->rotation());
}

}  // namespace cc
