#pragma once
// What both camera rigs ask the world: how far along a line the camera can sit before
// something on the blocking layers is in the way.
#include "engine/core/mathf.h"

namespace cc {

// The distance from `from` along `direction` to the first blocking surface within
// `maxDistance`, or `maxDistance` when nothing on `mask` is in the way.
float DistanceToBlocker(Vector3 from, Vector3 direction, float maxDistance, LayerMask mask);

}  // namespace cc
