#pragma once
// The engine's one random source. Everything random in the game draws from it so that a
// headless run with the same seed, scene and input script plays out the same way.
#include <cstdint>

#include "engine/core/mathf.h"

namespace cc {

class Random {
 public:
  static void InitState(uint64_t seed);
  // An integer in [minInclusive, maxExclusive); returns min when the range is empty.
  static int Range(int minInclusive, int maxExclusive);
  // A float in [minInclusive, maxInclusive].
  static float Range(float minInclusive, float maxInclusive);
  static float value();  // [0, 1]
  static Vector3 insideUnitSphere();
  static Vector2 insideUnitCircle();
};

}  // namespace cc
