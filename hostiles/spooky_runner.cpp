/*
 * Turns proximity and damage into animator flags, a health bar value and a single death sequence.
 * Start caches the animator and body that the later handlers use. Damage enters through
 * ReduceEnemyHealth, which asks the director for the current mission before passing it to Hurt.
 */
#include "hostiles/spooky_runner.h"

#include "engine/anim/animator.h"
#include "engine/core/registry.h"
#include "engine/physics/physics.h"
#include "engine/platform/minimap.h"
#include "engine/ui/slider.h"
#include "hostiles/director_link.h"

namespace cc {

static const auto registration = Register<SpookyRunner>("SpookyRunner")
                                     .Field("enemyHealth", &SpookyRunner::enemyHealth)
                                     .Field("mainCanvas", &SpookyRunner::mainCanvas)
                                     .Field("healthSlider", &SpookyRunner::healthSlider)
                                     .Method("ReduceEnemyHealth", &SpookyRunner::ReduceEnemyHealth);

void SpookyRunner::Start() {
  anim = GetComponent<Animator>();
  rb_ = GetComponent<Rigidbody>();
}

void SpookyRunner::OnTriggerEnter(Collider& other) {
  if (other.gameObject().CompareTag("Player") && anim) anim->SetBool("RunNow", true);
}

void SpookyRunner::Hurt(float damage) {
  enemyHealth -= damage;
  if (healthSlider) healthSlider->SetValue(enemyHealth);
}

// A hit in any other mission costs no health, so it leaves at the enemyHealth check below.
void SpookyRunner::ReduceEnemyHealth(float damage) {
  if (dead) return;
  const int level = director::LevelNum();
  const GameObject* objective = director::ActiveObjective();
  // The objective is matched by object name, not by identity.
  if (level == 6 && objective && objective->name == gameObject().name) {
    Hurt(damage);
  } else if (level == 9) {
    if (anim) anim->SetBool("RunNow", true);
    Hurt(damage);
  }
  if (enemyHealth > 0) return;
  // Set first, so further hits return at the top and the objective is finished once.
  dead = true;
  if (mainCanvas) mainCanvas->SetActive(false);
  if (anim) {
    anim->SetTrigger("Dead");
    anim->SetBool("RunNow", false);
  }
  SetEnabled(false);
  MinimapMarker::Remove(&gameObject());
  director::FinishObjective();
  if (rb_) rb_->isKinematic = false;
}

}  // namespace cc
