/*
 * Passes the static Physics calls to the current engine's PhysicsSystem and its world, and turns
 * the answers into components. A query first settles whether triggers count, then asks the world,
 * then maps the user handle of what was found to a live Collider. Nothing is stored here: gravity
 * and the layer matrix live in the world, the trigger default in the system.
 */
#include "engine/physics/physics.h"

#include "engine/core/engine.h"
#include "engine/physics/physics_system.h"

namespace cc {

namespace {

// Looked up on each call, so the result follows whichever engine is current.
PhysicsSystem& System() { return Engine::Current().System<PhysicsSystem>(); }

// An explicit Collide or Ignore overrides the system's flag; only UseGlobal reads it.
bool HitsTriggers(const PhysicsSystem& s, QueryTriggerInteraction q) {
  return q == QueryTriggerInteraction::Collide || (q == QueryTriggerInteraction::UseGlobal && s.queriesHitTriggers);
}

// The game's view of a world hit; false when its collider has just left.
bool Translate(const PhysicsSystem& s, const RayHit& in, RaycastHit& out) {
  // The world reports a handle, not a pointer, so a collider that is gone shows up as null here.
  // In that case out is left as it was.
  Collider* c = s.ColliderFor(in.user);
  if (!c) return false;
  out.point = in.point;
  out.normal = in.normal;
  out.distance = in.distance;
  out.collider = c;
  out.rigidbody = c->attachedRigidbody();
  out.transform = &c->transform();
  return true;
}

}  // namespace

Vector3 Physics::gravity() { return System().world().Gravity(); }
void Physics::SetGravity(Vector3 g) { System().world().SetGravity(g); }
bool Physics::queriesHitTriggers() { return System().queriesHitTriggers; }
void Physics::SetQueriesHitTriggers(bool hit) { System().queriesHitTriggers = hit; }

// Runs the full query with a throwaway hit, so true here also means that the collider could be
// found.
bool Physics::Raycast(Vector3 origin, Vector3 direction, float maxDistance, int layerMask, QueryTriggerInteraction q) {
  RaycastHit hit;
  return Raycast(origin, direction, hit, maxDistance, layerMask, q);
}

bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, int layerMask,
                      QueryTriggerInteraction q) {
  PhysicsSystem& s = System();
  // The cast keeps the bits: AllLayers, which is -1, becomes a mask with all 32 bits set, and 1 <<
  // 8 selects layer 8 alone.
  auto found = s.world().Raycast(origin, direction, maxDistance, static_cast<std::uint32_t>(layerMask), HitsTriggers(s, q));
  // found is read only if there is a hit. If that hit's collider has left, the answer is false and
  // nothing farther along the ray is tried.
  return found && Translate(s, *found, hit);
}

// A null ignore passes an empty BodyId, so no body is singled out.
bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, int layerMask,
                      QueryTriggerInteraction q, const Rigidbody* ignore) {
  PhysicsSystem& s = System();
  auto found = s.world().Raycast(origin, direction, maxDistance, static_cast<std::uint32_t>(layerMask), HitsTriggers(s, q),
                                 ignore ? ignore->body_ : BodyId{});
  return found && Translate(s, *found, hit);
}

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask, QueryTriggerInteraction q) {
  return Raycast(ray.origin, ray.direction, hit, maxDistance, layerMask, q);
}

// Keeps the world's order and skips hits whose collider has left, so the list may be shorter than
// the world's own.
std::vector<RaycastHit> Physics::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, int layerMask,
                                            QueryTriggerInteraction q) {
  PhysicsSystem& s = System();
  std::vector<RaycastHit> out;
  for (const RayHit& h : s.world().RaycastAll(origin, direction, maxDistance, static_cast<std::uint32_t>(layerMask),
                                              HitsTriggers(s, q))) {
    RaycastHit hit;
    if (Translate(s, h, hit)) out.push_back(hit);
  }
  return out;
}

bool Physics::SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hit, float maxDistance,
                         int layerMask, QueryTriggerInteraction q) {
  PhysicsSystem& s = System();
  auto found = s.world().SphereCast(origin, radius, direction, maxDistance, static_cast<std::uint32_t>(layerMask),
                                    HitsTriggers(s, q));
  // As with Raycast, hit keeps its earlier contents when this returns false.
  return found && Translate(s, *found, hit);
}

std::vector<Collider*> Physics::OverlapSphere(Vector3 position, float radius, int layerMask, QueryTriggerInteraction q) {
  PhysicsSystem& s = System();
  std::vector<Collider*> out;
  // Overlaps come back as ColliderIds, not hits, so each id is first exchanged for its user handle
  // and then for the component; those without one are skipped.
  for (ColliderId id : s.world().OverlapSphere(position, radius, static_cast<std::uint32_t>(layerMask), HitsTriggers(s, q)))
    if (Collider* c = s.ColliderFor(s.world().ColliderUser(id))) out.push_back(c);
  return out;
}

// The world stores which layers collide, so the flag is inverted here and again in
// GetIgnoreLayerCollision. Layers are plain numbers, not masks: layer 8 is passed as 8, where a
// query mask would hold 256.
void Physics::IgnoreLayerCollision(int layer1, int layer2, bool ignore) {
  System().world().SetLayerCollision(layer1, layer2, !ignore);
}

bool Physics::GetIgnoreLayerCollision(int layer1, int layer2) { return !System().world().LayersCollide(layer1, layer2); }

}  // namespace cc
