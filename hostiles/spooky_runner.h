#pragma once
// The runner: a mission target that flees. Only the missions that hunt it let it be hurt
// (mission 6 while it is the objective, and mission 9, where a hit also sets it running).
// Its fleeing, slider and fall are the runner's own work.
#include "engine/core/component.h"

namespace cc {

class SpookyRunner : public Behaviour {
 public:
  float enemyHealth = 100;
  bool dead = false;

  void ReduceEnemyHealth(float damage);
};

}  // namespace cc
