#include "engine/physics/query_collectors.h"

#include <algorithm>
#include <cmath>

namespace cc::detail {

namespace {

RayHit MakeHit(const ColliderRec* c, glm::vec3 point, glm::vec3 normal, float distance) {
  RayHit h;
  h.point = point;
  float len = glm::length(normal);
  h.normal = len > 0.0f ? normal / len : glm::vec3(0.0f, 1.0f, 0.0f);
  h.distance = distance;
  h.collider = c->id;
  h.body = c->body->id;
  h.user = c->desc.user;
  return h;
}

// Ray against one primitive in its own frame (a → b, fraction 0..1 along it). False:
// no hit, or the ray starts inside. Bullet finds these by a general convex search that
// misses now and then on a ground box kilometres wide, and tilts its normal by up to a
// degree there (enough to push a parked car along); the exact answers are also cheaper.
bool RayBox(const btVector3& a, const btVector3& b, const btVector3& half, btScalar& fraction, btVector3& normal) {
  if (std::fabs(a.x()) <= half.x() && std::fabs(a.y()) <= half.y() && std::fabs(a.z()) <= half.z()) return false;
  btScalar param = 1.0f;
  btVector3 n;
  if (!btRayAabb(a, b, -half, half, param, n)) return false;
  fraction = param;
  normal = -n;  // Bullet's points along the ray
  return true;
}

bool RaySphere(const btVector3& a, const btVector3& d, const btVector3& center, btScalar r, btScalar& fraction,
               btVector3& normal) {
  btVector3 m = a - center;
  btScalar c = m.dot(m) - r * r;
  if (c < 0.0f) return false;
  btScalar qa = d.dot(d), qb = m.dot(d);
  if (qb > 0.0f || qa <= 0.0f) return false;
  btScalar disc = qb * qb - qa * c;
  if (disc < 0.0f) return false;
  btScalar s = (-qb - std::sqrt(disc)) / qa;
  if (s < 0.0f || s > 1.0f) return false;
  fraction = s;
  normal = (m + d * s) / r;
  return true;
}

// Capsule along local Y: a cylinder of half length h between two caps of radius r.
bool RayCapsule(const btVector3& a, const btVector3& b, btScalar r, btScalar h, btScalar& fraction,
                btVector3& normal) {
  btScalar y = std::clamp(a.y(), -h, h);
  if ((a - btVector3(0, y, 0)).length2() < r * r) return false;
  btVector3 d = b - a;
  bool found = false;
  btScalar best = 2.0f;
  btScalar qa = d.x() * d.x() + d.z() * d.z();
  if (qa > 0.0f) {
    btScalar qb = a.x() * d.x() + a.z() * d.z();
    btScalar qc = a.x() * a.x() + a.z() * a.z() - r * r;
    btScalar disc = qb * qb - qa * qc;
    if (disc >= 0.0f) {
      btScalar s = (-qb - std::sqrt(disc)) / qa;
      btVector3 p = a + d * s;
      if (s >= 0.0f && s <= 1.0f && std::fabs(p.y()) <= h) {
        best = s;
        normal = btVector3(p.x(), 0.0f, p.z()) / r;
        found = true;
      }
    }
  }
  for (btScalar cap : {-h, h}) {
    btScalar s;
    btVector3 n;
    if (RaySphere(a, d, btVector3(0, cap, 0), r, s, n) && s < best) {
      best = s;
      normal = n;
      found = true;
    }
  }
  if (found) fraction = best;
  return found;
}

}  // namespace

bool RayCollector::needsCollision(btBroadphaseProxy* proxy) const {
  auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
  if (!filter.ObjectMayPass(o)) return false;
  if (o->getUserIndex() == kKindCollider) {
    auto* c = static_cast<const ColliderRec*>(o->getUserPointer());
    if (c->desc.shape == ShapeType::Mesh) return true;
    TestPrimitive(*c, *o, o->getWorldTransform());
    return false;
  }
  const BodyRec* b = static_cast<const BodyRec*>(o->getUserPointer());
  if (!b->compound || o->getCollisionShape() != b->compound.get()) return false;
  for (const ColliderRec* c : b->colliders) {
    if (c->childIndex < 0 || !filter.ColliderPasses(c)) continue;
    TestPrimitive(*c, *o, o->getWorldTransform() * b->compound->getChildTransform(c->childIndex));
  }
  return false;
}

void RayCollector::TestPrimitive(const ColliderRec& c, const btCollisionObject& o, const btTransform& t) const {
  btTransform inv = t.inverse();
  btVector3 a = inv * from, b = inv * to;
  btScalar fraction = 1.0f;
  btVector3 n;
  bool hit = false;
  switch (c.desc.shape) {
    case ShapeType::Box: hit = RayBox(a, b, ToBt(0.5f * c.desc.size), fraction, n); break;
    case ShapeType::Sphere: hit = RaySphere(a, b - a, btVector3(0, 0, 0), c.desc.radius, fraction, n); break;
    case ShapeType::Capsule:
      hit = RayCapsule(a, b, c.desc.radius, std::max(0.0f, 0.5f * c.desc.height - c.desc.radius), fraction, n);
      break;
    case ShapeType::Mesh: break;
  }
  if (hit) Accept(c, o, fraction, t.getBasis() * n);
}

void RayCollector::Accept(const ColliderRec& c, const btCollisionObject& o, btScalar fraction,
                          const btVector3& n) const {
  // Of two hits at the same distance the older collider wins, whatever order they came in.
  if (!all && (fraction > m_closestHitFraction ||
               (fraction == m_closestHitFraction && (hits.empty() || c.serial > hitColliders.front()->serial))))
    return;
  RayHit hit = MakeHit(&c, ToGlm(from.lerp(to, fraction)), ToGlm(n), fraction * length);
  if (all) {
    hits.push_back(hit);
    hitColliders.push_back(&c);
    return;
  }
  const_cast<RayCollector*>(this)->m_closestHitFraction = fraction;
  closestObject = &o;
  hits.assign(1, hit);
  hitColliders.assign(1, &c);
}

btScalar RayCollector::addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) {
  const ColliderRec* c = ColliderOfObject(r.m_collisionObject, -1);
  if (!filter.ColliderPasses(c)) return m_closestHitFraction;
  btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                   : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
  Accept(*c, *r.m_collisionObject, r.m_hitFraction, n);
  return m_closestHitFraction;
}

namespace {

// Bullet moves what has come to rest into a tree of its own one object at a time, and a
// city's statics arrive in street order: the tree grows tens of levels deep and every ray
// walks down them. Rebuilt from the top it is about as deep as the log of its size.
void BalanceRestingTree(const WorldImpl& world) {
  btDbvt& resting = const_cast<btDbvtBroadphase&>(world.broadphase).m_sets[1];
  if (resting.m_leaves == world.restingLeaves) return;
  world.restingLeaves = resting.m_leaves;
  if (!resting.m_root) return;
  const int balanced = static_cast<int>(std::ceil(std::log2(static_cast<double>(resting.m_leaves) + 1)));
  if (btDbvt::maxdepth(resting.m_root) > 2 * balanced + 4) resting.optimizeTopDown();
}

}  // namespace

void CastRay(const WorldImpl& world, RayCollector& cb) {
  BalanceRestingTree(world);
  const btVector3 along = cb.to - cb.from;
  const btScalar length = along.length();
  if (!(length > 0.0f)) return;
  const btVector3 dir = along / length;
  const btVector3 inverse(dir.x() == 0.0f ? BT_LARGE_FLOAT : 1.0f / dir.x(), dir.y() == 0.0f ? BT_LARGE_FLOAT : 1.0f / dir.y(),
                          dir.z() == 0.0f ? BT_LARGE_FLOAT : 1.0f / dir.z());
  unsigned int signs[3] = {inverse.x() < 0.0f, inverse.y() < 0.0f, inverse.z() < 0.0f};
  const btTransform fromPose(btMatrix3x3::getIdentity(), cb.from), toPose(btMatrix3x3::getIdentity(), cb.to);
  // Queries run on the main thread and never inside one another.
  static std::vector<const btDbvtNode*> stack;
  for (const btDbvt& tree : world.broadphase.m_sets) {
    if (!tree.m_root) continue;
    stack.clear();
    stack.push_back(tree.m_root);
    while (!stack.empty()) {
      if (!cb.all && cb.m_closestHitFraction <= 0.0f) return;
      const btDbvtNode* node = stack.back();
      stack.pop_back();
      const btVector3 bounds[2] = {node->volume.Mins(), node->volume.Maxs()};
      btScalar entry = 0.0f;
      const btScalar reach = cb.all ? length : cb.m_closestHitFraction * length;
      if (!btRayAabb2(cb.from, inverse, signs, bounds, entry, 0.0f, reach)) continue;
      if (node->isinternal()) {
        stack.push_back(node->childs[0]);
        stack.push_back(node->childs[1]);
        continue;
      }
      auto* proxy = static_cast<btBroadphaseProxy*>(node->data);
      auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
      // Boxes, spheres and capsules are answered inside needsCollision; meshes go on to Bullet.
      if (cb.needsCollision(proxy))
        btCollisionWorld::rayTestSingle(fromPose, toPose, object, object->getCollisionShape(), object->getWorldTransform(), cb);
    }
  }
}

bool SweepCollector::needsCollision(btBroadphaseProxy* proxy) const {
  return filter.ObjectMayPass(static_cast<const btCollisionObject*>(proxy->m_clientObject));
}

btScalar SweepCollector::addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) {
  int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
  const ColliderRec* c = ColliderOfObject(r.m_hitCollisionObject, child);
  if (!filter.ColliderPasses(c)) return m_closestHitFraction;
  // A sphere that starts overlapping something does not report it.
  if (r.m_hitFraction <= 0.0f) return m_closestHitFraction;
  btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                   : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
  m_closestHitFraction = r.m_hitFraction;
  hit = MakeHit(c, ToGlm(r.m_hitPointLocal), ToGlm(n), r.m_hitFraction * length);
  return r.m_hitFraction;
}

bool OverlapCollector::needsCollision(btBroadphaseProxy* proxy) const {
  auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
  return o != probe && filter.ObjectMayPass(o);
}

btScalar OverlapCollector::addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                                           const btCollisionObjectWrapper* w1, int, int index1) {
  if (cp.getDistance() > 0.0f) return 0.0f;
  bool firstIsProbe = w0->getCollisionObject() == probe;
  const ColliderRec* c = firstIsProbe ? ColliderOfWrapper(w1, index1) : ColliderOfWrapper(w0, index0);
  if (filter.ColliderPasses(c)) found.push_back(c);
  return 0.0f;
}

bool WheelRay(const WorldImpl& world, const BodyRec& own, int layer, const btVector3& from, const btVector3& to,
              RayHit& hit, float& fraction) {
  RayCollector cb;
  cb.filter = {&world, kAllLayers, false, &own, layer};
  cb.from = from;
  cb.to = to;
  cb.length = (to - from).length();
  CastRay(world, cb);
  if (cb.hits.empty()) return false;
  hit = cb.hits.front();
  fraction = cb.m_closestHitFraction;
  return true;
}

}  // namespace cc::detail
