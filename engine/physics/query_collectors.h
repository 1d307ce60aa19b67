#pragma once
// Collectors for the world's queries: Bullet finds the candidates, these filter them by
// layer and trigger, answer boxes, spheres and capsules with exact ray tests, and keep
// the hits. Only the physics sources include this.

#include <optional>
#include <vector>

#include "engine/physics/physics_internal.h"

namespace cc::detail {

struct QueryFilter {
  const WorldImpl* world = nullptr;
  std::uint32_t mask = kDefaultRaycastLayers;
  bool hitTriggers = true;
  const BodyRec* exclude = nullptr;
  int wheelLayer = -1;  // ≥ 0: a wheel's ray, filtered by the collision matrix instead

  bool ObjectMayPass(const btCollisionObject* o) const {
    if (!IsOwn(o)) return false;
    if (BodyOfObject(o) == exclude) return false;
    if (o->getUserIndex() == kKindCollider) return ColliderPasses(static_cast<ColliderRec*>(o->getUserPointer()));
    return true;  // compound: child by child
  }
  bool ColliderPasses(const ColliderRec* c) const {
    if (!c) return false;
    if (c->desc.isTrigger && !hitTriggers) return false;
    if (wheelLayer >= 0) return world->LayersCollide(wheelLayer, c->desc.layer);
    return ((mask >> c->desc.layer) & 1u) != 0;
  }
};

struct RayCollector : btCollisionWorld::RayResultCallback {
  QueryFilter filter;
  bool all = false;
  btVector3 from, to;
  float length = 0.0f;
  // Filled from needsCollision, which Bullet declares const.
  mutable std::vector<RayHit> hits;
  mutable std::vector<const ColliderRec*> hitColliders;
  mutable const btCollisionObject* closestObject = nullptr;

  // Boxes, spheres and capsules are answered here; only meshes go on to Bullet.
  bool needsCollision(btBroadphaseProxy* proxy) const override;
  void TestPrimitive(const ColliderRec& c, const btCollisionObject& o, const btTransform& t) const;
  void Accept(const ColliderRec& c, const btCollisionObject& o, btScalar fraction, const btVector3& n) const;
  // Meshes, through Bullet's triangle ray test.
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override;
};

// Casts the collector's ray through both trees of the world's broadphase (the moving and
// the resting objects). Bullet's own walk allocates its node stack on every ray and looks
// at every box along the whole ray; this one keeps its stack, and once a closest-hit ray
// has a hit it skips what lies beyond it.
void CastRay(const WorldImpl& world, RayCollector& cb);

struct SweepCollector : btCollisionWorld::ConvexResultCallback {
  QueryFilter filter;
  float length = 0.0f;
  std::optional<RayHit> hit;

  bool needsCollision(btBroadphaseProxy* proxy) const override;
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override;
};

struct OverlapCollector : btCollisionWorld::ContactResultCallback {
  QueryFilter filter;
  const btCollisionObject* probe = nullptr;
  std::vector<const ColliderRec*> found;

  bool needsCollision(btBroadphaseProxy* proxy) const override;
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                           const btCollisionObjectWrapper* w1, int, int index1) override;
};

}  // namespace cc::detail
