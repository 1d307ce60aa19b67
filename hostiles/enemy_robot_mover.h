#pragma once
// Keeps idle robots out of step: the "Idle" blend value drifts, a hundredth a frame, towards
// an idle variant drawn every 8 s.
#include "engine/core/component.h"

namespace cc {

class Animator;

class EnemyRobotMover : public Behaviour {
 public:
  Ref<Animator> animator;
  int maxIdleAnim = 3;  // number of idle variants

  void Awake() override;
  void Start() override;
  void DisableThings();

  int target() const { return random_; }

 private:
  Sequence IdleRandomAnimation();
  int random_ = 0;
};

}  // namespace cc
