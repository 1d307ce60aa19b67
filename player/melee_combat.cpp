/*
 * Turns a trigger contact into damage: the tag or layer of the struck object picks the kind of
 * target, and a component on that same object takes the damage. The sound waits until one has.
 */
#include "player/melee_combat.h"

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/layers.h"
#include "engine/core/registry.h"
#include "engine/physics/collider.h"
#include "hostiles/civilians_ai.h"
#include "hostiles/enemy_fire_grounded1.h"
#include "hostiles/enemy_fire_grounded_robot.h"

namespace cc {

static const auto registration = Register<MeleeCombat>("MeleeCombat")
                                     .Field("meleeAttackDamageAmt", &MeleeCombat::meleeAttackDamageAmt)
                                     .Field("kickHit_SFX", &MeleeCombat::kickHit_SFX);


namespace {
// The layer is looked up on the first call and kept from then on.
int CivilianLayer() {
  static const int layer = Layers::Get("Civilian");
  return layer;
}
}  // namespace

void MeleeCombat::OnTriggerEnter(Collider& other) {
  GameObject& struck = other.gameObject();
  bool hit = false;
  // The tag decides before the layer: a "Flesh" object without either hostile component is not
  // tried as a civilian, even on that layer.
  if (struck.CompareTag("Flesh")) {
    if (auto* robot = struck.GetComponent<EnemyFireGroundedRobot>()) {
      robot->ReduceEnemyHealth(meleeAttackDamageAmt);
      hit = true;
    } else if (auto* gunman = struck.GetComponent<EnemyFireGrounded1>()) {  // a gunman's body is "Flesh" too
      gunman->ReduceEnemy(meleeAttackDamageAmt);
      hit = true;
    }
  } else if (struck.layer == CivilianLayer()) {
    if (auto* civilian = struck.GetComponent<CiviliansAI>()) {
      civilian->GetDamage(meleeAttackDamageAmt);
      hit = true;
    }
  }
  if (!hit) return;
  if (auto* source = GetComponent<AudioSource>(); source && kickHit_SFX) source->PlayOneShot(kickHit_SFX);
}

}  // namespace cc
