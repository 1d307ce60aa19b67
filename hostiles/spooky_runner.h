#pragma once
// The runner: a mission target that flees once the player comes close. Only the missions
// that hunt it let it be hurt (mission 6 while it is the objective, and mission 9, where a
// hit also sets it running); its death finishes the objective and takes it off the minimap.
#include "engine/core/component.h"

namespace cc {

class Animator;
class Rigidbody;
class Slider;

class SpookyRunner : public Behaviour {
 public:
  float enemyHealth = 100;
  Ref<Animator> anim;
  Ref<GameObject> mainCanvas;  // floating health bar
  Ref<Slider> healthSlider;
  bool dead = false;

  void Start() override;
  void OnTriggerEnter(Collider& other) override;
  void ReduceEnemyHealth(float damage);

 private:
  void Hurt(float damage);
  Ref<Rigidbody> rb_;
};

}  // namespace cc
