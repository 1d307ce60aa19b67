/*
 * Registers PlayerCamera under its name and exposes target as a field.
 */
#include "vehicles/player_camera.h"

#include "engine/core/registry.h"

namespace cc {

static const auto registration = Register<PlayerCamera>("PlayerCamera").Field("target", &PlayerCamera::target);

}  // namespace cc
