#include "player/player_controller.h"

#include "engine/anim/animator.h"
#include "engine/core/registry.h"

namespace cc {

static const auto registration = Register<PlayerController>("PlayerController")
                                     .Field("shootModeStatus", &PlayerController::shootModeStatus)
                                     .Field("mobilePhone", &PlayerController::mobilePhone);

void PlayerController::Start() { anim = GetComponent<Animator>(); }

}  // namespace cc
