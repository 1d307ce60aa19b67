/*
 * Registers two parallel lists: entry i of camSwitchTime times shot i of cameraScenes.
 */
#include "missions/anim_scenes.h"

#include "engine/core/registry.h"

namespace cc {

static const auto registration = Register<AnimScenes>("AnimScenes")
                                     .Field("cameraScenes", &AnimScenes::cameraScenes)
                                     .Field("camSwitchTime", &AnimScenes::camSwitchTime);

}  // namespace cc
