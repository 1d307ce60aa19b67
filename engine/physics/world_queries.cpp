// PhysicsWorld's queries: rays, sphere casts and overlaps.

#include "engine/physics/physics_world.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/physics_internal.h"
#include "engine/physics/query_collectors.h"

namespace cc {

using detail::ColliderRec;
using detail::ToBt;

namespace {

// Normalises direction in place and clamps maxDistance, so the callers can build the end point as
// origin + direction * maxDistance: direction (0, 0, 2) with maxDistance 5 ends 5 units away, not
// 10. On false the callers return an empty result without touching the world.
bool PrepareRay(glm::vec3 origin, glm::vec3& direction, float& maxDistance) {
  if (!detail::Finite(origin) || !detail::Finite(direction)) return false;
  float len = glm::length(direction);
  if (!(len > 0.0f)) return false;
  direction /= len;
  // NaN has to be caught here, because std::min would hand it on. An infinite distance passes and
  // is cut to kUnlimitedRayLength below.
  if (std::isnan(maxDistance) || maxDistance <= 0.0f) return false;
  maxDistance = std::min(maxDistance, kUnlimitedRayLength);
  return true;
}

}  // namespace

std::optional<RayHit> PhysicsWorld::Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                                std::uint32_t layerMask, bool hitTriggers, BodyId ignore) const {
  if (!PrepareRay(origin, direction, maxDistance)) return std::nullopt;
  impl_->RefreshAabbs();
  detail::RayCollector cb;
  cb.filter = {impl_.get(), layerMask, hitTriggers, impl_->bodies.Find(ignore)};
  cb.from = ToBt(origin);
  cb.to = ToBt(origin + direction * maxDistance);
  cb.length = maxDistance;
  detail::CastRay(*impl_, cb);
  if (cb.hits.empty()) return std::nullopt;
  return cb.hits.front();
}

// Unlike Raycast this sets cb.all and orders the hits itself, nearest first.
std::vector<RayHit> PhysicsWorld::RaycastAll(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                                 std::uint32_t layerMask, bool hitTriggers) const {
  if (!PrepareRay(origin, direction, maxDistance)) return {};
  impl_->RefreshAabbs();
  detail::RayCollector cb;
  cb.filter = {impl_.get(), layerMask, hitTriggers};
  cb.all = true;
  cb.from = ToBt(origin);
  cb.to = ToBt(origin + direction * maxDistance);
  cb.length = maxDistance;
  detail::CastRay(*impl_, cb);
  // hits and hitColliders run in parallel; pairing them keeps each hit next to the record whose
  // serial breaks ties.
  std::vector<std::pair<const ColliderRec*, RayHit>> sorted;
  for (std::size_t i = 0; i < cb.hits.size(); ++i) sorted.emplace_back(cb.hitColliders[i], cb.hits[i]);
  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
    // Equal distances fall back to the serial, so the order is repeatable: hits at 2.0 (serial 9),
    // 2.0 (serial 4) and 1.5 (serial 7) come out as 7, 4, 9.
    if (a.second.distance != b.second.distance) return a.second.distance < b.second.distance;
    return a.first->serial < b.first->serial;
  });
  std::vector<RayHit> out;
  out.reserve(sorted.size());
  for (auto& [c, h] : sorted) out.push_back(h);
  return out;
}

std::optional<RayHit> PhysicsWorld::SphereCast(glm::vec3 origin, float radius, glm::vec3 direction,
                                                   float maxDistance, std::uint32_t layerMask,
                                                   bool hitTriggers) const {
  if (!PrepareRay(origin, direction, maxDistance) || !(radius > 0.0f) || !std::isfinite(radius)) return std::nullopt;
  // Bullet picks sweep candidates by the bounding boxes in its broadphase, so the refresh has to
  // come before the sweep.
  impl_->RefreshAabbs();
  btSphereShape sphere(radius);
  detail::SweepCollector cb;
  cb.filter = {impl_.get(), layerMask, hitTriggers};
  cb.length = maxDistance;
  btTransform from(btQuaternion::getIdentity(), ToBt(origin));
  btTransform to(btQuaternion::getIdentity(), ToBt(origin + direction * maxDistance));
  // The last argument is Bullet's allowed penetration; zero lets the sphere sink into nothing
  // before a hit counts.
  impl_->world->convexSweepTest(&sphere, from, to, cb, 0.0f);
  return cb.hit;
}

std::vector<ColliderId> PhysicsWorld::OverlapSphere(glm::vec3 center, float radius, std::uint32_t layerMask,
                                                    bool hitTriggers) const {
  if (!detail::Finite(center) || !(radius > 0.0f) || !std::isfinite(radius)) return {};
  impl_->RefreshAabbs();
  btSphereShape sphere(radius);
  // The probe is never added to the world. It keeps only a pointer to the sphere, so the sphere
  // must outlive it.
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
  detail::OverlapCollector cb;
  cb.filter = {impl_.get(), layerMask, hitTriggers};
  cb.probe = &probe;
  impl_->world->contactTest(&probe, cb);
  // One collider can be found through several contact points. std::unique drops only neighbouring
  // duplicates, so the sort must come first: serials 5, 2, 5 become 2, 5, 5 and then 2, 5.
  std::sort(cb.found.begin(), cb.found.end(),
            [](const ColliderRec* a, const ColliderRec* b) { return a->serial < b->serial; });
  cb.found.erase(std::unique(cb.found.begin(), cb.found.end()), cb.found.end());
  std::vector<ColliderId> out;
  out.reserve(cb.found.size());
  for (const ColliderRec* c : cb.found) out.push_back(c->id);
  return out;
}

}  // namespace cc
