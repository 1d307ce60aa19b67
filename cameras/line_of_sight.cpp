/*
 * Casts one ray into the physics world and turns a miss or an empty mask into the full distance.
 */
#include "cameras/line_of_sight.h"

#include "engine/physics/physics.h"

namespace cc {

float DistanceToBlocker(Vector3 from, Vector3 direction, float maxDistance, LayerMask mask) {
  if (mask.value == 0) return maxDistance;
  RaycastHit hit;
  if (Physics::Raycast(from, direction, hit, maxDistance, static_cast<int>(mask.value))) return hit.distance;
  return maxDistance;
}

}  // namespace cc
