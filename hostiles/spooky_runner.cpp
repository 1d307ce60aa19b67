#include "hostiles/spooky_runner.h"

#include "engine/core/registry.h"
#include "missions/game_manager.h"

namespace cc {

static const auto registration = Register<SpookyRunner>("SpookyRunner")
                                     .Field("enemyHealth", &SpookyRunner::enemyHealth)
                                     .Method("ReduceEnemyHealth", &SpookyRunner::ReduceEnemyHealth);

void SpookyRunner::ReduceEnemyHealth(float damage) {
  if (dead) return;
  GameManager* director = GameManager::instance;
  if (!director) return;
  bool hunted = (director->levelNum == 6 && director->activeObjective &&
                 director->activeObjective->name == gameObject().name) ||
                director->levelNum == 9;
  if (!hunted) return;
  enemyHealth -= damage;
  if (enemyHealth <= 0) dead = true;
}

}  // namespace cc
