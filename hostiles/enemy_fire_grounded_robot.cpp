#include "hostiles/enemy_fire_grounded_robot.h"

#include "engine/core/registry.h"

namespace cc {

static const auto registration = Register<EnemyFireGroundedRobot>("EnemyFireGroundedRobot")
                                     .Field("enemyHealth", &EnemyFireGroundedRobot::enemyHealth)
                                     .Method("ReduceEnemyHealth", &EnemyFireGroundedRobot::ReduceEnemyHealth);

void EnemyFireGroundedRobot::ReduceEnemyHealth(float damage) {
  if (dead) return;
  enemyHealth -= damage;
  if (enemyHealth <= 0) dead = true;
}

}  // namespace cc
