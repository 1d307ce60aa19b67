#pragma once
// A robot's health and its damage entry: shots, melee blows on its "Flesh" hit zones and
// vehicles all hurt it through ReduceEnemyHealth. The first hit on a robot that has not
// noticed anyone sets it on the player; later hits widen its detection sphere. At death the
// health bar goes, the body is left to physics, the mission's sub-objective is checked and
// the robot is removed 3 s later.
#include "engine/core/component.h"

namespace cc {

class Animator;
class AudioSource;
class EnemyRobotShooter;
class Rigidbody;
class Slider;

class EnemyFireGroundedRobot : public Behaviour {
 public:
  float enemyHealth = 100;
  Ref<Animator> anim;             // switched on when a parachute drop lands
  Ref<GameObject> mainCanvas;     // floating health bar
  Ref<Slider> healthSlider;
  bool dead = false;
  Ref<GameObject> parachute;      // shown while a dropped robot falls

  void OnEnable() override;
  void Start() override;

  void ReduceEnemyHealth(float damage);
  void DisableComplete();
  void Disable();

 private:
  Ref<Rigidbody> rb_;
  Ref<EnemyRobotShooter> eRS_;
  Ref<AudioSource> audio_;
};

}  // namespace cc
