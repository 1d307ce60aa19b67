#pragma once
// How a key-driven or kit axis follows its target each poll: toward a pushed side at
// `sensitivity` units per second, back to 0 at `gravity` units per second; a rate of 0
// follows at once. With `snap`, pushing the other way starts from 0 instead of crawling
// back through it.
#include <cmath>

namespace cc {

inline float EaseAxis(float value, float target, float sensitivity, float gravity, bool snap,
                      float dt) {
  if (snap && target != 0.0f && value * target < 0.0f) value = 0.0f;
  const float rate = target != 0.0f ? sensitivity : gravity;
  const float step = rate * (dt > 0.0f ? dt : 0.0f);
  if (rate <= 0.0f || std::fabs(target - value) <= step) return target;
  return value + (target > value ? step : -step);
}

}  // namespace cc
