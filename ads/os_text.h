#pragma once
// Phones name their system and its version first ("Android OS 8.1.0 / API-27 ..."), so the
// ad checks look at the first 16 characters; a shorter text is taken whole.
#include <string>

#include "engine/platform/device.h"

namespace cc {

inline std::string OsHead() { return Device::OperatingSystem().substr(0, 16); }

}  // namespace cc
