/*
 * Registers AudioListener under its name, with no fields or methods.
 */
#include "engine/audio/audio_listener.h"

#include "engine/core/registry.h"

namespace cc {

static const auto registration = Register<AudioListener>("AudioListener");

}  // namespace cc
