#include "player/player_health_increase.h"

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/physics/collider.h"
#include "missions/game_manager.h"

namespace cc {

static const auto registration = Register<PlayerHealthIncrease>("PlayerHealthIncrease");

void PlayerHealthIncrease::OnTriggerEnter(Collider& other) {
  if (!other.gameObject().CompareTag("Player")) return;
  // The director sits above the characters in the build, so its refill is called through the
  // method it registers for the scene rather than by linking to it.
  if (GameManager* director = GameManager::instance)
    Registry::SendMessage(director->gameObject(), "UpdatePlayerHealth", MethodArg{});
  Destroy(&gameObject());
}

}  // namespace cc
