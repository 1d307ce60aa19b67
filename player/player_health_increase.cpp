/*
 * Restores health through the game manager when an object tagged Player enters the trigger.
 */
#include "player/player_health_increase.h"

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/physics/collider.h"
#include "gametypes/game_manager_base.h"

namespace cc {

static const auto registration = Register<PlayerHealthIncrease>("PlayerHealthIncrease");

void PlayerHealthIncrease::OnTriggerEnter(Collider& other) {
  if (!other.gameObject().CompareTag("Player")) return;
  if (GameManagerBase* director = GameManagerBase::instance) director->UpdatePlayerHealth();
  // Runs with or without a game manager, so the pickup is spent either way.
  Destroy(&gameObject());
}

}  // namespace cc
