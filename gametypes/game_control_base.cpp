/*
 * Ties the texts "simple" and "touch" to the ControlMode values.
 */
#include "gametypes/game_control_base.h"

#include "engine/core/registry.h"

namespace cc {

static const Enum<ControlMode> controlModes{{"simple", ControlMode::simple}, {"touch", ControlMode::touch}};

}  // namespace cc
