#pragma once
// A robot enemy's health and its damage entry. Shots, melee blows and vehicles all hurt a
// robot through ReduceEnemyHealth. The robot's brain, its slider and its death throes are
// the robots' own work; here a robot only keeps count of its health and knows when it is down.
#include "engine/core/component.h"

namespace cc {

class EnemyFireGroundedRobot : public Behaviour {
 public:
  float enemyHealth = 100;
  bool dead = false;

  void ReduceEnemyHealth(float damage);
};

}  // namespace cc
