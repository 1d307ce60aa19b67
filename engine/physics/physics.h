#pragma once
// Physics: what game code asks of the physics world — rays, sphere casts and overlaps
// against layers, the layer-collision matrix and gravity — plus every physics component.
// Queries see the world as of the last physics step.
#include <limits>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/core/mathf.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_types.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/wheel_collider.h"

namespace cc {

// Whether a query hits trigger volumes: as Physics::queriesHitTriggers says (true unless
// changed), never, or always.
enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

struct RaycastHit {
  Vector3 point{0.0f};
  Vector3 normal{0.0f};
  float distance = 0.0f;
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;  // the body the collider moves with, or null
  Transform* transform = nullptr;  // the collider's object
};

class Physics {
 public:
  static constexpr int IgnoreRaycastLayer = 1 << kIgnoreRaycastLayer;
  static constexpr int DefaultRaycastLayers = static_cast<int>(kDefaultRaycastLayers);
  static constexpr int AllLayers = -1;
  static constexpr float Infinity = std::numeric_limits<float>::infinity();

  static Vector3 gravity();
  static void SetGravity(Vector3 g);
  static bool queriesHitTriggers();
  static void SetQueriesHitTriggers(bool hit);

  // The first collider along the ray, within maxDistance, on a layer of layerMask.
  static bool Raycast(Vector3 origin, Vector3 direction, float maxDistance = Infinity,
                      int layerMask = DefaultRaycastLayers, QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance = Infinity,
                      int layerMask = DefaultRaycastLayers, QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = Infinity,
                      int layerMask = DefaultRaycastLayers, QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  // The same, looking past every collider that moves with `ignore` (a vehicle's own body).
  static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, int layerMask,
                      QueryTriggerInteraction q, const Rigidbody* ignore);
  // Every collider along the ray, nearest first.
  static std::vector<RaycastHit> RaycastAll(Vector3 origin, Vector3 direction, float maxDistance = Infinity,
                                            int layerMask = DefaultRaycastLayers,
                                            QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  // A sphere of radius swept along the ray; what it meets first (not what it starts in).
  static bool SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hit,
                         float maxDistance = Infinity, int layerMask = DefaultRaycastLayers,
                         QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  // Colliders touching or inside the sphere.
  static std::vector<Collider*> OverlapSphere(Vector3 position, float radius, int layerMask = DefaultRaycastLayers,
                                              QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);

  // The layer-collision matrix (symmetric; every pair collides until told otherwise).
  static void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
  static bool GetIgnoreLayerCollision(int layer1, int layer2);
};

}  // namespace cc
