#pragma once
// The ears of the scene. Only the master volume matters to this game: every sound is heard
// the same wherever the camera is. The volume is one value for the whole run and outlives
// scene changes (the pause screen sets it to 0, leaving the city sets it back to 1).
#include "engine/core/component.h"

namespace cc {

class AudioListener : public Behaviour {
 public:
  static inline float volume = 1.0f;  // master volume 0..1; the mixer reads it each frame
};

}  // namespace cc
