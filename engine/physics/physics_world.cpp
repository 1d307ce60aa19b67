#include "engine/physics/physics_world.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/physics_internal.h"

namespace cc {
namespace detail {

namespace {

// Solid contacts count as touching up to this gap; it keeps a body resting on the
// ground from flickering between touching and not. Triggers need a real overlap.
constexpr float kSolidContactGap = 0.01f;
// Bullet's own sleep thresholds (0.8 m/s) would freeze a car rolling at walking pace.
constexpr float kSleepLinear = 0.05f;   // m/s
constexpr float kSleepAngular = 0.05f;  // rad/s

bool IsOwn(const btCollisionObject* o) { return o && o->getUserIndex2() == kOwnTag; }

float ToBulletDamping(float drag, float dt) {
  // We lose drag·dt of the velocity per step; Bullet multiplies by (1 − d)^dt.
  if (!(drag > 0.0f)) return 0.0f;
  float keep = 1.0f - drag * dt;
  if (keep <= 0.0f) return 1.0f;
  return std::clamp(1.0f - std::pow(keep, 1.0f / dt), 0.0f, 1.0f);
}

bool Finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

struct ShapeMass {
  float volume = 0.0f;
  glm::vec3 inertiaPerKg{0.0f};  // diagonal, in the collider's own frame
};

ShapeMass MassOf(const ColliderDesc& d) {
  ShapeMass m;
  switch (d.shape) {
    case ShapeType::Box: {
      glm::vec3 s = d.size;
      m.volume = s.x * s.y * s.z;
      m.inertiaPerKg = glm::vec3(s.y * s.y + s.z * s.z, s.x * s.x + s.z * s.z, s.x * s.x + s.y * s.y) / 12.0f;
      break;
    }
    case ShapeType::Sphere:
      m.volume = 4.0f / 3.0f * glm::pi<float>() * d.radius * d.radius * d.radius;
      m.inertiaPerKg = glm::vec3(0.4f * d.radius * d.radius);
      break;
    case ShapeType::Capsule: {
      float r = d.radius;
      float h = std::max(d.height, 2.0f * r);
      float cyl = h - 2.0f * r;
      m.volume = glm::pi<float>() * r * r * cyl + 4.0f / 3.0f * glm::pi<float>() * r * r * r;
      // Close enough: a solid cylinder of the full length.
      float side = (3.0f * r * r + h * h) / 12.0f;
      m.inertiaPerKg = glm::vec3(side, 0.5f * r * r, side);
      break;
    }
    case ShapeType::Mesh:
      break;
  }
  return m;
}

}  // namespace

BodyRec* BodyOfObject(const btCollisionObject* o) {
  if (!IsOwn(o)) return nullptr;
  if (o->getUserIndex() == kKindBody) return static_cast<BodyRec*>(o->getUserPointer());
  return static_cast<ColliderRec*>(o->getUserPointer())->body;
}

ColliderRec* ColliderOfObject(const btCollisionObject* o, int childIndex) {
  if (!IsOwn(o)) return nullptr;
  if (o->getUserIndex() == kKindCollider) return static_cast<ColliderRec*>(o->getUserPointer());
  const btCollisionShape* shape = o->getCollisionShape();
  if (!shape || shape->getShapeType() != COMPOUND_SHAPE_PROXYTYPE) return nullptr;
  auto* compound = static_cast<const btCompoundShape*>(shape);
  if (childIndex < 0 || childIndex >= compound->getNumChildShapes()) return nullptr;
  const btCollisionShape* child = compound->getChildShape(childIndex);
  if (child->getUserIndex() != kOwnTag) return nullptr;
  return static_cast<ColliderRec*>(child->getUserPointer());
}

ColliderRec* ColliderOfWrapper(const btCollisionObjectWrapper* w, int index) {
  const btCollisionShape* shape = w->getCollisionShape();
  if (shape && shape->getUserIndex() == kOwnTag) return static_cast<ColliderRec*>(shape->getUserPointer());
  return ColliderOfObject(w->getCollisionObject(), index);
}

namespace {

// ---- Bullet hooks ----

bool PairAllowed(const btCollisionObject* o0, const btCollisionObject* o1) {
  BodyRec* b0 = BodyOfObject(o0);
  BodyRec* b1 = BodyOfObject(o1);
  if (b0 == b1) return false;
  ColliderRec* c0 = o0->getUserIndex() == kKindCollider ? static_cast<ColliderRec*>(o0->getUserPointer()) : nullptr;
  ColliderRec* c1 = o1->getUserIndex() == kKindCollider ? static_cast<ColliderRec*>(o1->getUserPointer()) : nullptr;
  bool trigger = (c0 && c0->desc.isTrigger) || (c1 && c1->desc.isTrigger);
  BodyType t0 = b0->desc.type, t1 = b1->desc.type;
  if (!trigger) {
    // Solid contacts need something that moves under forces.
    if (t0 != BodyType::Dynamic && t1 != BodyType::Dynamic) return false;
  } else if (t0 == BodyType::Static && t1 == BodyType::Static) {
    return false;
  }
  // Compound bodies are checked child by child (ChildPairAllowed).
  if (c0 && c1 && !b0->world->LayersCollide(c0->desc.layer, c1->desc.layer)) return false;
  return true;
}

}  // namespace

class OverlapFilter : public btOverlapFilterCallback {
 public:
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    auto* o0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
    auto* o1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
    if (!IsOwn(o0) || !IsOwn(o1)) {
      return (p0->m_collisionFilterGroup & p1->m_collisionFilterMask) != 0 &&
             (p1->m_collisionFilterGroup & p0->m_collisionFilterMask) != 0;
    }
    return PairAllowed(o0, o1);
  }
};

namespace {

bool ChildPairAllowed(const btCollisionShape* s0, const btCollisionShape* s1) {
  if (!s0 || !s1 || s0->getUserIndex() != kOwnTag || s1->getUserIndex() != kOwnTag) return true;
  auto* c0 = static_cast<const ColliderRec*>(s0->getUserPointer());
  auto* c1 = static_cast<const ColliderRec*>(s1->getUserPointer());
  return c0->body->world->LayersCollide(c0->desc.layer, c1->desc.layer);
}

// Friction and bounce of a pair: the mean of both colliders.
bool ContactAdded(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                  const btCollisionObjectWrapper* w1, int, int index1) {
  ColliderRec* c0 = ColliderOfWrapper(w0, index0);
  ColliderRec* c1 = ColliderOfWrapper(w1, index1);
  float f0 = c0 ? c0->desc.friction : w0->getCollisionObject()->getFriction();
  float f1 = c1 ? c1->desc.friction : w1->getCollisionObject()->getFriction();
  float r0 = c0 ? c0->desc.bounciness : w0->getCollisionObject()->getRestitution();
  float r1 = c1 ? c1->desc.bounciness : w1->getCollisionObject()->getRestitution();
  cp.m_combinedFriction = 0.5f * (f0 + f1);
  cp.m_combinedRestitution = 0.5f * (r0 + r1);
  return true;
}

void PreTickThunk(btDynamicsWorld* world, btScalar dt) {
  static_cast<WorldImpl*>(world->getWorldUserInfo())->PreTick(dt);
}

}  // namespace

// ---- queries ----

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
  bool needsCollision(btBroadphaseProxy* proxy) const override {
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

  void TestPrimitive(const ColliderRec& c, const btCollisionObject& o, const btTransform& t) const {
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

  void Accept(const ColliderRec& c, const btCollisionObject& o, btScalar fraction, const btVector3& n) const {
    if (!all && fraction >= m_closestHitFraction) return;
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

  // Meshes, through Bullet's triangle ray test.
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    const ColliderRec* c = ColliderOfObject(r.m_collisionObject, -1);
    if (!filter.ColliderPasses(c)) return m_closestHitFraction;
    btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                     : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    Accept(*c, *r.m_collisionObject, r.m_hitFraction, n);
    return m_closestHitFraction;
  }
};

struct SweepCollector : btCollisionWorld::ConvexResultCallback {
  QueryFilter filter;
  float length = 0.0f;
  std::optional<RayHit> hit;

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return filter.ObjectMayPass(static_cast<const btCollisionObject*>(proxy->m_clientObject));
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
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
};

struct OverlapCollector : btCollisionWorld::ContactResultCallback {
  QueryFilter filter;
  const btCollisionObject* probe = nullptr;
  std::vector<const ColliderRec*> found;

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    return o != probe && filter.ObjectMayPass(o);
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                           const btCollisionObjectWrapper* w1, int, int index1) override {
    if (cp.getDistance() > 0.0f) return 0.0f;
    bool firstIsProbe = w0->getCollisionObject() == probe;
    const ColliderRec* c = firstIsProbe ? ColliderOfWrapper(w1, index1) : ColliderOfWrapper(w0, index0);
    if (filter.ColliderPasses(c)) found.push_back(c);
    return 0.0f;
  }
};

}  // namespace

bool WheelRay(const WorldImpl& world, const BodyRec& own, int layer, const btVector3& from, const btVector3& to,
              RayHit& hit, float& fraction) {
  RayCollector cb;
  cb.filter = {&world, kAllLayers, false, &own, layer};
  cb.from = from;
  cb.to = to;
  cb.length = (to - from).length();
  world.world->rayTest(from, to, cb);
  if (cb.hits.empty()) return false;
  hit = cb.hits.front();
  fraction = cb.m_closestHitFraction;
  return true;
}

// ---- the world ----

WorldImpl::WorldImpl() {
  world = std::make_unique<btDiscreteDynamicsWorld>(&dispatcher, &broadphase, &solver, &config);
  world->setGravity(ToBt(gravity));
  // Static colliders only change when moved; refreshing 2,000 city boxes every step
  // would cost more than the rest of the step.
  world->setForceUpdateAllAabbs(false);
  filter = std::make_unique<OverlapFilter>();
  world->getPairCache()->setOverlapFilterCallback(filter.get());
  world->setInternalTickCallback(&PreTickThunk, this, true);
  for (auto& row : layerMatrix) row = 0xffffffffu;
  gCompoundChildShapePairCallback = &ChildPairAllowed;
  gCompoundCompoundChildShapePairCallback = &ChildPairAllowed;
  gContactAddedCallback = &ContactAdded;
}

WorldImpl::~WorldImpl() {
  bodies.ForEach([this](BodyRec& b) { RemoveFromWorld(b); });
  world.reset();
}

btTransform WorldImpl::BulletTransform(const BodyRec& b, glm::vec3 position, glm::quat rotation) const {
  return btTransform(ToBt(rotation), ToBt(position + rotation * b.com));
}

void WorldImpl::ReadPose(BodyRec& b) const {
  if (!b.rigid) return;
  btTransform t;
  if (b.desc.type == BodyType::Kinematic)
    b.motion->getWorldTransform(t);
  else
    t = b.rigid->getWorldTransform();
  b.rotation = glm::normalize(ToGlm(t.getRotation()));
  b.position = ToGlm(t.getOrigin()) - b.rotation * b.bulletCom;
}

void WorldImpl::WakeTouching(const btCollisionObject* object) {
  // Bullet leaves a sleeping body hanging where its support was; we do not.
  for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
    btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    if (m->getNumContacts() == 0) continue;
    const btCollisionObject* other = m->getBody0() == object ? m->getBody1() : m->getBody1() == object ? m->getBody0() : nullptr;
    if (other && !other->isStaticOrKinematicObject()) const_cast<btCollisionObject*>(other)->activate(true);
  }
}

void WorldImpl::RemoveFromWorld(BodyRec& b) {
  for (ColliderRec* c : b.colliders) {
    if (c->objectInWorld) {
      WakeTouching(c->object.get());
      world->removeCollisionObject(c->object.get());
      c->objectInWorld = false;
    }
  }
  if (b.rigid && b.rigidInWorld) {
    WakeTouching(b.rigid.get());
    world->removeRigidBody(b.rigid.get());
    b.rigidInWorld = false;
  }
}

void WorldImpl::UpdateMassProperties(BodyRec& b) {
  float mass = std::max(b.desc.mass, 1e-4f);
  float volume = 0.0f;
  glm::vec3 centroid(0.0f);
  for (const ColliderRec* c : b.colliders) {
    if (!c->desc.enabled || c->desc.isTrigger) continue;
    ShapeMass m = MassOf(c->desc);
    volume += m.volume;
    centroid += m.volume * c->desc.center;
  }
  if (!b.comSet) b.com = volume > 0.0f ? centroid / volume : glm::vec3(0.0f);
  if (volume <= 0.0f) {
    // Nothing solid to go by: a one-metre cube of the body's mass.
    b.inertia = glm::vec3(mass / 6.0f);
    return;
  }
  glm::mat3 total(0.0f);
  for (const ColliderRec* c : b.colliders) {
    if (!c->desc.enabled || c->desc.isTrigger) continue;
    ShapeMass m = MassOf(c->desc);
    if (m.volume <= 0.0f) continue;
    float part = mass * m.volume / volume;
    glm::mat3 r = glm::mat3_cast(c->desc.rotation);
    glm::mat3 local(0.0f);
    local[0][0] = m.inertiaPerKg.x * part;
    local[1][1] = m.inertiaPerKg.y * part;
    local[2][2] = m.inertiaPerKg.z * part;
    glm::mat3 inBody = r * local * glm::transpose(r);
    glm::vec3 d = c->desc.center - b.com;
    // Parallel axes: the part's mass sits d away from the centre of mass.
    glm::mat3 shift = part * (glm::dot(d, d) * glm::mat3(1.0f) - glm::outerProduct(d, d));
    total += inBody + shift;
  }
  b.inertia = glm::max(glm::vec3(total[0][0], total[1][1], total[2][2]), glm::vec3(1e-6f));
}

void WorldImpl::ApplyMass(BodyRec& b) {
  btRigidBody* rb = b.rigid.get();
  int flags = rb->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
  if (b.desc.type == BodyType::Kinematic) {
    rb->setMassProps(0.0f, btVector3(0.0f, 0.0f, 0.0f));
    // Bullet marks a massless body static; ours still moves where it is told.
    flags = (rb->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
            btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    rb->setCollisionFlags(flags);
    rb->forceActivationState(DISABLE_DEACTIVATION);
  } else {
    rb->setCollisionFlags(flags & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT));
    rb->setMassProps(std::max(b.desc.mass, 1e-4f), ToBt(b.inertia));
    rb->forceActivationState(b.desc.canSleep ? ACTIVE_TAG : DISABLE_DEACTIVATION);
  }
  rb->updateInertiaTensor();
}

void WorldImpl::ApplyDamping(BodyRec& b) {
  if (!b.rigid) return;
  b.rigid->setDamping(ToBulletDamping(b.desc.drag, dampingStep), ToBulletDamping(b.desc.angularDrag, dampingStep));
}

void WorldImpl::ApplyConstraints(BodyRec& b) {
  if (!b.rigid) return;
  std::uint32_t c = b.desc.constraints;
  b.rigid->setLinearFactor(btVector3((c & kFreezePositionX) ? 0.0f : 1.0f, (c & kFreezePositionY) ? 0.0f : 1.0f,
                                     (c & kFreezePositionZ) ? 0.0f : 1.0f));
  b.rigid->setAngularFactor(btVector3((c & kFreezeRotationX) ? 0.0f : 1.0f, (c & kFreezeRotationY) ? 0.0f : 1.0f,
                                      (c & kFreezeRotationZ) ? 0.0f : 1.0f));
}

void WorldImpl::ApplyGravityFlag(BodyRec& b) {
  if (!b.rigid) return;
  int flags = b.rigid->getFlags();
  if (b.desc.useGravity) {
    b.rigid->setFlags(flags & ~BT_DISABLE_WORLD_GRAVITY);
    b.rigid->setGravity(ToBt(gravity));
  } else {
    b.rigid->setFlags(flags | BT_DISABLE_WORLD_GRAVITY);
    b.rigid->setGravity(btVector3(0.0f, 0.0f, 0.0f));
  }
}

void WorldImpl::PlaceStandalone(BodyRec& b) {
  btTransform body(ToBt(b.rotation), ToBt(b.position));
  for (ColliderRec* c : b.colliders) {
    if (!c->objectInWorld) continue;
    c->object->setWorldTransform(body * btTransform(ToBt(c->desc.rotation), ToBt(c->desc.center)));
    world->updateSingleAabb(c->object.get());
  }
}

void WorldImpl::Rebuild(BodyRec& b) {
  btVector3 linear(0.0f, 0.0f, 0.0f), angular(0.0f, 0.0f, 0.0f);
  glm::vec3 oldCom = b.bulletCom;
  // The Bullet body keeps its motion while it is out of the world for a change; the pose
  // in b is kept current by every step and move.
  if (b.rigid && b.built) {
    linear = b.rigid->getLinearVelocity();
    angular = b.rigid->getAngularVelocity();
  }
  b.built = true;
  RemoveFromWorld(b);
  if (b.compound) {
    while (b.compound->getNumChildShapes() > 0) b.compound->removeChildShapeByIndex(b.compound->getNumChildShapes() - 1);
  }
  UpdateMassProperties(b);
  b.bulletCom = b.com;

  btTransform bodyPose(ToBt(b.rotation), ToBt(b.position));
  for (ColliderRec* c : b.colliders) {
    c->childIndex = -1;
    if (!c->desc.enabled) continue;
    btTransform local(ToBt(c->desc.rotation), ToBt(c->desc.center));
    if (!b.rigid || c->desc.isTrigger) {
      if (!c->object) {
        c->object = std::make_unique<btCollisionObject>();
        c->object->setUserPointer(c);
        c->object->setUserIndex(kKindCollider);
        c->object->setUserIndex2(kOwnTag);
      }
      c->object->setCollisionShape(c->shape.get());
      int flags = btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
      flags |= b.rigid ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
      if (c->desc.isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
      c->object->setCollisionFlags(flags);
      c->object->setFriction(c->desc.friction);
      c->object->setRestitution(c->desc.bounciness);
      c->object->setWorldTransform(bodyPose * local);
      c->object->setInterpolationWorldTransform(bodyPose * local);
      world->addCollisionObject(c->object.get());
      // Static pieces rest like Bullet's own static bodies; followers stay awake.
      c->object->forceActivationState(b.rigid ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
      c->objectInWorld = true;
    } else {
      b.compound->addChildShape(btTransform(ToBt(c->desc.rotation), ToBt(c->desc.center - b.com)), c->shape.get());
      c->childIndex = b.compound->getNumChildShapes() - 1;
    }
  }
  if (!b.rigid) return;

  btRigidBody* rb = b.rigid.get();
  rb->setCollisionShape(b.compound->getNumChildShapes() > 0 ? static_cast<btCollisionShape*>(b.compound.get())
                                                             : static_cast<btCollisionShape*>(b.empty.get()));
  ApplyMass(b);
  btTransform t = BulletTransform(b, b.position, b.rotation);
  rb->setWorldTransform(t);
  rb->setInterpolationWorldTransform(t);
  b.motion->setWorldTransform(t);
  if (b.desc.type == BodyType::Dynamic) {
    // The velocity belongs to the centre of mass, which may have moved.
    btVector3 shift = ToBt(b.rotation * (b.com - oldCom));
    rb->setLinearVelocity(linear + angular.cross(shift));
    rb->setAngularVelocity(angular);
  } else {
    rb->setLinearVelocity(btVector3(0.0f, 0.0f, 0.0f));
    rb->setAngularVelocity(btVector3(0.0f, 0.0f, 0.0f));
  }
  rb->setInterpolationLinearVelocity(rb->getLinearVelocity());
  rb->setInterpolationAngularVelocity(rb->getAngularVelocity());
  world->addRigidBody(rb);
  b.rigidInWorld = true;
  ApplyGravityFlag(b);
  ApplyDamping(b);
  ApplyConstraints(b);
  rb->setSleepingThresholds(kSleepLinear, kSleepAngular);
}

void WorldImpl::EnforceLimits(BodyRec& b) {
  if (!b.rigid || b.desc.type != BodyType::Dynamic) return;
  btRigidBody* rb = b.rigid.get();
  if (b.desc.constraints != kConstraintNone) {
    rb->setLinearVelocity(rb->getLinearVelocity() * rb->getLinearFactor());
    rb->setAngularVelocity(rb->getAngularVelocity() * rb->getAngularFactor());
  }
  float cap = glm::radians(std::max(b.desc.maxAngularVelocity, 0.0f));
  btScalar spin = rb->getAngularVelocity().length();
  if (spin > cap && spin > 0.0f) rb->setAngularVelocity(rb->getAngularVelocity() * (cap / spin));
}

void WorldImpl::RefreshAabbs() const {
  if (!aabbsStale) return;
  world->updateAabbs();
  aabbsStale = false;
}

void WorldImpl::RefilterAll() {
  // Pairs already found were let through by the old matrix; find them again.
  btCollisionObjectArray& objects = world->getCollisionObjectArray();
  for (int i = 0; i < objects.size(); ++i) world->refreshBroadphaseProxy(objects[i]);
}

void WorldImpl::PreTick(float dt) {
  for (BodyRec* b : rigidBodies) {
    if (b->desc.type == BodyType::Dynamic && b->desc.constraints != kConstraintNone) {
      b->rigid->setLinearVelocity(b->rigid->getLinearVelocity() * b->rigid->getLinearFactor());
      b->rigid->setAngularVelocity(b->rigid->getAngularVelocity() * b->rigid->getAngularFactor());
    }
  }
  for (BodyRec* b : wheeledBodies) WheelSolver::StepBody(*this, *b, dt);
}

void WorldImpl::CollectContacts() {
  std::unordered_map<std::uint64_t, PairRec> now;
  std::unordered_map<std::uint64_t, glm::vec3> nearNow;
  int manifolds = dispatcher.getNumManifolds();
  for (int i = 0; i < manifolds; ++i) {
    btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    const btCollisionObject* o0 = m->getBody0();
    const btCollisionObject* o1 = m->getBody1();
    if (!IsOwn(o0) || !IsOwn(o1)) continue;
    for (int j = 0; j < m->getNumContacts(); ++j) {
      const btManifoldPoint& pt = m->getContactPoint(j);
      ColliderRec* c0 = ColliderOfObject(o0, pt.m_index0);
      ColliderRec* c1 = ColliderOfObject(o1, pt.m_index1);
      if (!c0 || !c1 || c0 == c1) continue;
      bool swap = c0->serial > c1->serial;
      ColliderRec* a = swap ? c1 : c0;
      ColliderRec* b = swap ? c0 : c1;
      std::uint64_t key = (std::uint64_t(a->serial) << 32) | b->serial;
      auto [near, firstSeen] = nearNow.try_emplace(key);
      if (firstSeen) {
        auto old = approach.find(key);
        near->second = old != approach.end() ? old->second : a->body->velocityBefore - b->body->velocityBefore;
      }
      bool trigger = c0->desc.isTrigger || c1->desc.isTrigger;
      if (pt.getDistance() > (trigger ? 0.0f : kSolidContactGap)) continue;
      auto [it, inserted] = now.try_emplace(key);
      PairRec& pair = it->second;
      if (inserted) {
        pair.a = a->id;
        pair.b = b->id;
        pair.bodyA = a->body->id;
        pair.bodyB = b->body->id;
        pair.userA = a->desc.user;
        pair.userB = b->desc.user;
        pair.bodyUserA = a->body->desc.user;
        pair.bodyUserB = b->body->desc.user;
        pair.trigger = trigger;
        pair.relativeVelocity = a->body->velocityBefore - b->body->velocityBefore;
        if (!pairs.count(key)) pair.relativeVelocity = near->second;
      }
      if (!trigger) {
        ContactSample cp;
        cp.point = 0.5f * (ToGlm(pt.getPositionWorldOnA()) + ToGlm(pt.getPositionWorldOnB()));
        glm::vec3 n = ToGlm(pt.m_normalWorldOnB);  // from body1 toward body0
        cp.normal = swap ? -n : n;
        cp.separation = pt.getDistance();
        pair.points.push_back(cp);
      }
    }
  }

  std::vector<std::pair<std::uint64_t, ContactEvent>> out;
  out.reserve(now.size() + pairs.size());
  auto toEvent = [](const PairRec& p, ContactPhase phase) {
    ContactEvent e;
    e.phase = phase;
    e.trigger = p.trigger;
    e.colliderA = p.a;
    e.colliderB = p.b;
    e.bodyA = p.bodyA;
    e.bodyB = p.bodyB;
    e.userA = p.userA;
    e.userB = p.userB;
    e.bodyUserA = p.bodyUserA;
    e.bodyUserB = p.bodyUserB;
    e.relativeVelocity = p.relativeVelocity;
    if (phase != ContactPhase::Exit) e.points = p.points;
    return e;
  };
  for (auto& [key, p] : now) {
    auto old = pairs.find(key);
    // A pair that changed from solid to trigger (or back) ends one kind and starts the other.
    if (old != pairs.end() && old->second.trigger != p.trigger) {
      out.emplace_back(key, toEvent(old->second, ContactPhase::Exit));
      old = pairs.end();
    }
    out.emplace_back(key, toEvent(p, old == pairs.end() ? ContactPhase::Enter : ContactPhase::Stay));
  }
  for (auto& [key, p] : pairs)
    if (!now.count(key)) out.emplace_back(key, toEvent(p, ContactPhase::Exit));
  std::sort(out.begin(), out.end(), [](const auto& x, const auto& y) {
    if (x.first != y.first) return x.first < y.first;
    // An exit of a pair comes before its new start.
    return (x.second.phase == ContactPhase::Exit) > (y.second.phase == ContactPhase::Exit);
  });
  events.clear();
  events.reserve(out.size());
  for (auto& [key, e] : out) events.push_back(std::move(e));
  pairs = std::move(now);
  approach = std::move(nearNow);
}

}  // namespace detail

using detail::BodyRec;
using detail::ColliderRec;
using detail::ToBt;
using detail::ToGlm;
using detail::WheelRec;

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<detail::WorldImpl>()) {}
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::SetGravity(glm::vec3 gravity) {
  if (!detail::Finite(gravity)) return;
  impl_->gravity = gravity;
  impl_->world->setGravity(ToBt(gravity));
  for (BodyRec* b : impl_->rigidBodies)
    if (b->desc.useGravity) b->rigid->activate(true);
}

glm::vec3 PhysicsWorld::Gravity() const { return impl_->gravity; }

void PhysicsWorld::SetLayerCollision(int a, int b, bool collide) {
  if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) return;
  if (impl_->LayersCollide(a, b) == collide) return;
  if (collide) {
    impl_->layerMatrix[a] |= 1u << b;
    impl_->layerMatrix[b] |= 1u << a;
  } else {
    impl_->layerMatrix[a] &= ~(1u << b);
    impl_->layerMatrix[b] &= ~(1u << a);
  }
  impl_->RefilterAll();
}

bool PhysicsWorld::LayersCollide(int a, int b) const {
  if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) return false;
  return impl_->LayersCollide(a, b);
}

void PhysicsWorld::Step(float dt) {
  detail::WorldImpl& w = *impl_;
  if (!(dt > 0.0f) || !std::isfinite(dt)) {
    w.events.clear();
    return;
  }
  if (dt != w.dampingStep) {
    w.dampingStep = dt;
    for (BodyRec* b : w.rigidBodies) w.ApplyDamping(*b);
  }
  for (BodyRec* b : w.rigidBodies) {
    b->velocityBefore = ToGlm(b->rigid->getLinearVelocity());
    // Triggers ride along with kinematic bodies to where they are being moved.
    if (b->desc.type == BodyType::Kinematic) {
      w.ReadPose(*b);
      w.PlaceStandalone(*b);
    }
  }
  w.world->stepSimulation(dt, 0, dt);
  for (BodyRec* b : w.rigidBodies) {
    w.EnforceLimits(*b);
    w.ReadPose(*b);
    w.PlaceStandalone(*b);
  }
  w.aabbsStale = true;
  w.CollectContacts();
}

const std::vector<ContactEvent>& PhysicsWorld::ContactEvents() const { return impl_->events; }

// ---- bodies ----

BodyId PhysicsWorld::CreateBody(const BodyDesc& desc) {
  auto rec = std::make_unique<BodyRec>();
  BodyRec& b = *rec;
  b.world = impl_.get();
  b.desc = desc;
  b.desc.mass = std::max(desc.mass, 1e-4f);
  b.position = detail::Finite(desc.position) ? desc.position : glm::vec3(0.0f);
  b.rotation = glm::normalize(desc.rotation);
  if (!std::isfinite(b.rotation.w)) b.rotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  b.id = impl_->bodies.Insert(std::move(rec));
  if (b.desc.type != BodyType::Static) {
    b.compound = std::make_unique<btCompoundShape>();
    b.empty = std::make_unique<btEmptyShape>();
    b.motion = std::make_unique<btDefaultMotionState>();
    btRigidBody::btRigidBodyConstructionInfo info(b.desc.mass, b.motion.get(), b.empty.get());
    b.rigid = std::make_unique<btRigidBody>(info);
    b.rigid->setUserPointer(&b);
    b.rigid->setUserIndex(detail::kKindBody);
    b.rigid->setUserIndex2(detail::kOwnTag);
    b.rigid->setFriction(0.6f);
    impl_->rigidBodies.push_back(&b);
  }
  impl_->Rebuild(b);
  return b.id;
}

void PhysicsWorld::DestroyBody(BodyId id) {
  BodyRec* b = impl_->bodies.Find(id);
  if (!b) return;
  impl_->RemoveFromWorld(*b);
  for (WheelRec* w : b->wheels) impl_->wheels.Remove(w->id);
  b->wheels.clear();
  auto& wb = impl_->wheeledBodies;
  wb.erase(std::remove(wb.begin(), wb.end(), b), wb.end());
  auto& rb = impl_->rigidBodies;
  rb.erase(std::remove(rb.begin(), rb.end(), b), rb.end());
  for (ColliderRec* c : b->colliders) impl_->colliders.Remove(c->id);
  b->colliders.clear();
  impl_->bodies.Remove(id);
}

bool PhysicsWorld::IsValid(BodyId id) const { return impl_->bodies.Find(id) != nullptr; }

BodyType PhysicsWorld::GetBodyType(BodyId id) const {
  BodyRec* b = impl_->bodies.Find(id);
  return b ? b->desc.type : BodyType::Static;
}

void PhysicsWorld::SetKinematic(BodyId id, bool kinematic) {
  BodyRec* b = impl_->bodies.Find(id);
  if (!b || !b->rigid) return;
  BodyType type = kinematic ? BodyType::Kinematic : BodyType::Dynamic;
  if (b->desc.type == type) return;
  impl_->ReadPose(*b);
  b->desc.type = type;
  b->rigid->setLinearVelocity(btVector3(0.0f, 0.0f, 0.0f));
  b->rigid->setAngularVelocity(btVector3(0.0f, 0.0f, 0.0f));
  impl_->Rebuild(*b);
}

bool PhysicsWorld::IsKinematic(BodyId id) const { return GetBodyType(id) == BodyType::Kinematic; }

std::uintptr_t PhysicsWorld::BodyUser(BodyId id) const {
  BodyRec* b = impl_->bodies.Find(id);
  return b ? b->desc.user : 0;
}

void PhysicsWorld::SetPose(BodyId id, glm::vec3 position, glm::quat rotation) {
  BodyRec* b = impl_->bodies.Find(id);
  if (!b || !detail::Finite(position)) return;
  rotation = glm::normalize(rotation);
  if (!std::isfinite(rotation.w)) return;
  b->position = position;
  b->rotation = rotation;
  if (b->rigid) {
    btTransform t = impl_->BulletTransform(*b, position, rotation);
    b->rigid->setWorldTransform(t);
    b->rigid->setInterpolationWorldTransform(t);
    b->motion->setWorldTransform(t);
    if (b->rigidInWorld) impl_->world->updateSingleAabb(b->rigid.get());
    if (b->desc.type == BodyType::Dynamic) b->rigid->activate(true);
  }
  impl_->PlaceStandalone(*b);
}

void PhysicsWorld::MoveKinematic(BodyId id, glm::vec3 position, glm::quat rotation) {
  BodyRec* b = impl_->bodies.Find(id);
  if (!b) return;
  if (b->desc.type != BodyType::Kinematic) {
    SetPose(id, position, rotation);
    return;
  }
  rotation = glm::normalize(rotation);
  if (!detail::Finite(position) || !std::isfinite(rotation.w)) return;
  b->position = position;
  b->rotation = rotation;
  b->motion->setWorldTransform(impl_->BulletTransform(*b, position, rotation));
}

glm::vec3 PhysicsWorld::Position(BodyId id) const {
  BodyRec* b = impl_->bodies.Find(id);
  return b ? b->position : glm::vec3(0.0f);
}

glm::quat PhysicsWorld::Rotation(BodyId id) const {
  BodyRec* b = impl_->bodies.Find(id);
  return b ? b->rotation : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
}

void PhysicsWorld::SetVelocity(BodyId id, glm::vec3 v) {
  BodyRec* b = impl_->bodies.Find(id);
  if (!b || !b->rigid || b->desc.type != BodyType::Dynamic || !detail::Finite(v)) return;
  b->rigid->setLinearVelocity(ToBt(v) * b->rigid->getLinearFactor());
  b->rigid->activate(true);
}

glm::vec3 PhysicsWorld::Velocity(BodyId id) const {
  BodyRec* b = impl_->bodies.Find(id);
  return b && b->rigid ? ToGlm(b->rigid->getLinearVelocity()) : glm::vec3(0.0f);
}

void PhysicsWorld::SetAngularVelocity(BodyId id, glm::vec3 degreesPerSecond) {
  BodyRec* b = impl_->bodies.Find(id);
  if (!b || !b->rigid || b->desc.type != BodyType::Dynamic || !detail::Finite(degreesPerSecond)) return;
  b->rigid->setAngularVelocity(ToBt(glm::radians(degreesPerSecond)) * b->rigid->getAngularFactor());
  b->rigid->activate(true);
}

glm::vec3 PhysicsWorld::AngularVelocity(BodyId id) const {
  BodyRec* b = impl_->bodies.Find(id);
  return b && b->rigid ? glm::degrees(ToGlm(b->rigid->getAngularVelocity())) : glm::vec3(0.0f);
}

glm::vec3 PhysicsWorld::PointVelocity(BodyId id, glm::vec3 worldPoint) const {
  BodyRec* b = impl_->bodies.Find(id);
  if (!b || !b->rigid) return glm::vec3(0.0f);
  return ToGlm(b->rigid->getVelocityInLocalPoint(ToBt(worldPoint) - b->rigid->getCenterOfMassPosition()));
}

void PhysicsWorld::SetMass(BodyId id, float mass) {
  BodyRec* b = impl_->bodies.Find(id);
  if (!b || !b->rigid || !(mass > 0.0f) || !std::isfinite(mass)) return;
  if (b->desc.mass == mass) return;
  b->desc.mass = mass;
  impl_->UpdateMassProperties(*b);
  if (b->desc.type == BodyType::Dynamic) {
    b->rigid->setMassProps(mass, ToBt(b->inertia));
    b->rigid->updateInertiaTensor();
    impl_->ApplyGravityFlag(*b);  // Bullet keeps gravity as a force: redo it for the new mass
  }
}

float PhysicsWorld::Mass(BodyId id) const {
  BodyRec* b = impl_->bodies.Find(id);
  return b ? b->desc.mass : 0.0f;
}

void PhysicsWorld::SetDrag(BodyId id, float drag) {
  BodyRec* b = impl_->bodies.Find(id);
  if (!b || !std::isfinite(drag) || b->desc.drag == std::max(drag, 0.0f)) return;
  b->desc.drag = std::max(drag, 0.0f);
  impl_->ApplyDamping(*b);
}

float PhysicsWorld::Drag(BodyId id) const {
  BodyRec* b = impl_->bodies.Find(id);
  return b ? b->desc.drag : 0.0f;
}

void PhysicsWorld::SetAngularDrag(BodyId id, float angularDrag) {
  BodyRec* b = impl_->bodies.Find(id);
  if (!b || !std::isfinite(angularDrag) || b->desc.angularDrag == std::max(angularDrag, 0.0f)) return;
  b->desc.angularDrag = std::max(angularDrag, 0.0f);
  impl_->ApplyDamping(*b);
}

float PhysicsWorld::AngularDrag(BodyId id) const {
  BodyRec* b = impl_->bodies.Find(id);
  return b ? b->desc.angularDrag : 0.0f;
}

void PhysicsWorld::SetUseGravity(BodyId id, bool useGravity) {
  BodyRec* b = impl_->bodies.Find(id);
  if (!b || b->desc.useGravity == useGravity) return;
  b->desc.useGravity = useGravity;
  impl_->ApplyGravityFlag(*b);
  if (b->rigid) b->rigid->activate(true);
}

bool PhysicsWorld::UseGravity(BodyId id) const {
  BodyRec* b = impl_->bodies.Find(id);
  return b && b->desc.useGravity;
}

void PhysicsWorld::SetConstraints(BodyId id, std::uint32_t constraints) {
  BodyRec* b = impl_->bodies.Find(id);
  if (!b) return;
  b->desc.constraints = constraints & kFreezeAll;
  impl_->ApplyConstraints(*b);
}

std::uint32_t PhysicsWorld::Constraints(BodyId id) const {
  BodyRec* b = impl_->bodies.Find(id);
  return b ? b->desc.constraints : 0u;
}

void PhysicsWorld::SetMaxAngularVelocity(BodyId id, float degreesPerSecond) {
  BodyRec* b = impl_->bodies.Find(id);
  if (!b || !std::isfinite(degreesPerSecond)) return;
  b->desc.maxAngularVelocity = std::max(degreesPerSecond, 0.0f);
}

void PhysicsWorld::SetCenterOfMass(BodyId id, glm::vec3 local) {
  BodyRec* b = impl_->bodies.Find(id);
  if (!b || !b->rigid || !detail::Finite(local)) return;
  if (b->comSet && b->com == local) return;  // drive models set it every step
  b->comSet = true;
  b->com = local;
  impl_->Rebuild(*b);
}

void PhysicsWorld::ResetCenterOfMass(BodyId id) {
  BodyRec* b = impl_->bodies.Find(id);
  if (!b || !b->rigid || !b->comSet) return;
  b->comSet = false;
  impl_->Rebuild(*b);
}

glm::vec3 PhysicsWorld::CenterOfMass(BodyId id) const {
  BodyRec* b = impl_->bodies.Find(id);
  return b ? b->com : glm::vec3(0.0f);
}

glm::vec3 PhysicsWorld::WorldCenterOfMass(BodyId id) const {
  BodyRec* b = impl_->bodies.Find(id);
  return b ? b->position + b->rotation * b->com : glm::vec3(0.0f);
}

glm::vec3 PhysicsWorld::InertiaTensor(BodyId id) const {
  BodyRec* b = impl_->bodies.Find(id);
  return b ? b->inertia : glm::vec3(0.0f);
}

namespace {

btVector3 WorldInertiaTimes(const btRigidBody& rb, const glm::vec3& inertia, const btVector3& v) {
  const btMatrix3x3& r = rb.getWorldTransform().getBasis();
  btVector3 local = r.transpose() * v;
  return r * btVector3(local.x() * inertia.x, local.y() * inertia.y, local.z() * inertia.z);
}

}  // namespace

void PhysicsWorld::AddForce(BodyId id, glm::vec3 force, ForceMode mode) {
  BodyRec* b = impl_->bodies.Find(id);
  if (!b || !b->rigid || b->desc.type != BodyType::Dynamic || !detail::Finite(force)) return;
  btRigidBody& rb = *b->rigid;
  btVector3 f = ToBt(force);
  switch (mode) {
    case ForceMode::Force: rb.applyCentralForce(f); break;
    case ForceMode::Acceleration: rb.applyCentralForce(f * b->desc.mass); break;
    case ForceMode::Impulse: rb.applyCentralImpulse(f); break;
    case ForceMode::VelocityChange: rb.applyCentralImpulse(f * b->desc.mass); break;
  }
  rb.activate(true);
}

void PhysicsWorld::AddForceAtPosition(BodyId id, glm::vec3 force, glm::vec3 worldPoint, ForceMode mode) {
  BodyRec* b = impl_->bodies.Find(id);
  if (!b || !b->rigid || b->desc.type != BodyType::Dynamic || !detail::Finite(force) || !detail::Finite(worldPoint))
    return;
  btRigidBody& rb = *b->rigid;
  btVector3 f = ToBt(force);
  btVector3 rel = ToBt(worldPoint) - rb.getCenterOfMassPosition();
  switch (mode) {
    case ForceMode::Force: rb.applyForce(f, rel); break;
    case ForceMode::Acceleration: rb.applyForce(f * b->desc.mass, rel); break;
    case ForceMode::Impulse: rb.applyImpulse(f, rel); break;
    case ForceMode::VelocityChange: rb.applyImpulse(f * b->desc.mass, rel); break;
  }
  rb.activate(true);
}

void PhysicsWorld::AddTorque(BodyId id, glm::vec3 torque, ForceMode mode) {
  BodyRec* b = impl_->bodies.Find(id);
  if (!b || !b->rigid || b->desc.type != BodyType::Dynamic || !detail::Finite(torque)) return;
  btRigidBody& rb = *b->rigid;
  btVector3 t = ToBt(torque);
  switch (mode) {
    case ForceMode::Force: rb.applyTorque(t); break;
    case ForceMode::Impulse: rb.applyTorqueImpulse(t); break;
    case ForceMode::Acceleration:  // deg/s², whatever the mass
      rb.applyTorque(WorldInertiaTimes(rb, b->inertia, ToBt(glm::radians(torque))));
      break;
    case ForceMode::VelocityChange:  // deg/s, whatever the mass
      rb.setAngularVelocity(rb.getAngularVelocity() + ToBt(glm::radians(torque)) * rb.getAngularFactor());
      break;
  }
  rb.activate(true);
}

bool PhysicsWorld::IsSleeping(BodyId id) const {
  BodyRec* b = impl_->bodies.Find(id);
  return b && b->rigid && b->rigid->getActivationState() == ISLAND_SLEEPING;
}

void PhysicsWorld::WakeUp(BodyId id) {
  BodyRec* b = impl_->bodies.Find(id);
  if (!b || !b->rigid || b->desc.type != BodyType::Dynamic) return;
  if (b->desc.canSleep)
    b->rigid->activate(true);
  else
    b->rigid->forceActivationState(DISABLE_DEACTIVATION);
}

void PhysicsWorld::Sleep(BodyId id) {
  BodyRec* b = impl_->bodies.Find(id);
  if (!b || !b->rigid || b->desc.type != BodyType::Dynamic) return;
  b->rigid->setLinearVelocity(btVector3(0.0f, 0.0f, 0.0f));
  b->rigid->setAngularVelocity(btVector3(0.0f, 0.0f, 0.0f));
  b->rigid->forceActivationState(ISLAND_SLEEPING);
}

// ---- colliders ----

std::string PhysicsWorld::CheckCollider(const ColliderDesc& d, BodyType bodyType) {
  if (d.layer < 0 || d.layer >= kLayerCount) return "layer must be 0 to 31";
  if (!detail::Finite(d.center)) return "center is not a finite vector";
  switch (d.shape) {
    case ShapeType::Box:
      if (!(d.size.x > 0.0f && d.size.y > 0.0f && d.size.z > 0.0f) || !detail::Finite(d.size))
        return "box size must be positive";
      break;
    case ShapeType::Sphere:
      if (!(d.radius > 0.0f) || !std::isfinite(d.radius)) return "sphere radius must be positive";
      break;
    case ShapeType::Capsule:
      if (!(d.radius > 0.0f) || !std::isfinite(d.radius)) return "capsule radius must be positive";
      if (!(d.height >= 0.0f) || !std::isfinite(d.height)) return "capsule height must not be negative";
      break;
    case ShapeType::Mesh:
      if (bodyType != BodyType::Static) return "a mesh collider needs a static body (no rigid body)";
      if (d.indices.empty() || d.indices.size() % 3 != 0) return "mesh needs whole triangles (three indices each)";
      for (std::uint32_t i : d.indices)
        if (i >= d.vertices.size()) return "mesh index out of range";
      for (const glm::vec3& v : d.vertices)
        if (!detail::Finite(v)) return "mesh vertex is not finite";
      break;
  }
  return "";
}

namespace {

// Bullet drops a compound child's contact the moment the child's box stops overlapping
// the other shape's, which happens to anything resting exactly at zero depth: it falls
// for a step, and its contact flickers off and on. A couple of centimetres of slack in
// the boxes keeps such contacts alive; the shapes themselves are unchanged.
constexpr float kAabbSlack = 0.02f;

template <typename Base>
struct Padded : Base {
  using Base::Base;
  void getAabb(const btTransform& t, btVector3& aabbMin, btVector3& aabbMax) const override {
    Base::getAabb(t, aabbMin, aabbMax);
    btVector3 slack(kAabbSlack, kAabbSlack, kAabbSlack);
    aabbMin -= slack;
    aabbMax += slack;
  }
};

void MakeShape(ColliderRec& c) {
  const ColliderDesc& d = c.desc;
  switch (d.shape) {
    case ShapeType::Box: {
      glm::vec3 half = 0.5f * d.size;
      auto box = std::make_unique<Padded<btBoxShape>>(ToBt(half));
      // Bullet keeps its margin inside the box; thin boxes need a thinner one.
      box->setMargin(std::min(0.04f, 0.5f * std::min({half.x, half.y, half.z})));
      c.shape = std::move(box);
      break;
    }
    case ShapeType::Sphere:
      c.shape = std::make_unique<Padded<btSphereShape>>(d.radius);
      break;
    case ShapeType::Capsule:
      c.shape = std::make_unique<Padded<btCapsuleShape>>(d.radius, std::max(0.0f, d.height - 2.0f * d.radius));
      break;
    case ShapeType::Mesh: {
      c.meshData = std::make_unique<btTriangleIndexVertexArray>(
          static_cast<int>(d.indices.size() / 3),
          reinterpret_cast<int*>(const_cast<std::uint32_t*>(d.indices.data())),
          static_cast<int>(3 * sizeof(std::uint32_t)), static_cast<int>(d.vertices.size()),
          const_cast<btScalar*>(&d.vertices[0].x), static_cast<int>(sizeof(glm::vec3)));
      c.shape = std::make_unique<btBvhTriangleMeshShape>(c.meshData.get(), true, true);
      break;
    }
  }
  c.shape->setUserPointer(&c);
  c.shape->setUserIndex(detail::kOwnTag);
}

}  // namespace

ColliderId PhysicsWorld::AddCollider(BodyId bodyId, const ColliderDesc& desc) {
  BodyRec* b = impl_->bodies.Find(bodyId);
  if (!b || !CheckCollider(desc, b->desc.type).empty()) return {};
  auto rec = std::make_unique<ColliderRec>();
  ColliderRec& c = *rec;
  c.desc = desc;
  c.desc.rotation = glm::normalize(desc.rotation);
  if (!std::isfinite(c.desc.rotation.w)) c.desc.rotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  c.body = b;
  c.serial = impl_->nextSerial++;
  MakeShape(c);
  c.id = impl_->colliders.Insert(std::move(rec));
  b->colliders.push_back(&c);
  impl_->Rebuild(*b);
  return c.id;
}

void PhysicsWorld::RemoveCollider(ColliderId id) {
  ColliderRec* c = impl_->colliders.Find(id);
  if (!c) return;
  BodyRec* b = c->body;
  impl_->RemoveFromWorld(*b);
  b->colliders.erase(std::remove(b->colliders.begin(), b->colliders.end(), c), b->colliders.end());
  if (b->compound) {
    while (b->compound->getNumChildShapes() > 0) b->compound->removeChildShapeByIndex(b->compound->getNumChildShapes() - 1);
  }
  impl_->colliders.Remove(id);
  impl_->Rebuild(*b);
}

bool PhysicsWorld::IsValid(ColliderId id) const { return impl_->colliders.Find(id) != nullptr; }

BodyId PhysicsWorld::BodyOf(ColliderId id) const {
  ColliderRec* c = impl_->colliders.Find(id);
  return c ? c->body->id : BodyId{};
}

const ColliderDesc* PhysicsWorld::Describe(ColliderId id) const {
  ColliderRec* c = impl_->colliders.Find(id);
  return c ? &c->desc : nullptr;
}

std::uintptr_t PhysicsWorld::ColliderUser(ColliderId id) const {
  ColliderRec* c = impl_->colliders.Find(id);
  return c ? c->desc.user : 0;
}

void PhysicsWorld::SetColliderEnabled(ColliderId id, bool enabled) {
  ColliderRec* c = impl_->colliders.Find(id);
  if (!c || c->desc.enabled == enabled) return;
  c->desc.enabled = enabled;
  impl_->Rebuild(*c->body);
}

void PhysicsWorld::SetTrigger(ColliderId id, bool isTrigger) {
  ColliderRec* c = impl_->colliders.Find(id);
  if (!c || c->desc.isTrigger == isTrigger) return;
  c->desc.isTrigger = isTrigger;
  impl_->Rebuild(*c->body);
}

void PhysicsWorld::SetColliderLayer(ColliderId id, int layer) {
  ColliderRec* c = impl_->colliders.Find(id);
  if (!c || layer < 0 || layer >= kLayerCount || c->desc.layer == layer) return;
  c->desc.layer = layer;
  impl_->Rebuild(*c->body);
}

void PhysicsWorld::SetColliderCenter(ColliderId id, glm::vec3 center) {
  ColliderRec* c = impl_->colliders.Find(id);
  if (!c || !detail::Finite(center) || c->desc.center == center) return;
  c->desc.center = center;
  impl_->Rebuild(*c->body);
}

void PhysicsWorld::SetColliderPose(ColliderId id, glm::vec3 center, glm::quat rotation) {
  ColliderRec* c = impl_->colliders.Find(id);
  if (!c || !detail::Finite(center)) return;
  rotation = glm::normalize(rotation);
  if (!std::isfinite(rotation.w)) return;
  if (c->desc.center == center && c->desc.rotation == rotation) return;
  c->desc.center = center;
  c->desc.rotation = rotation;
  impl_->Rebuild(*c->body);
}

void PhysicsWorld::SetColliderMaterial(ColliderId id, float friction, float bounciness) {
  ColliderRec* c = impl_->colliders.Find(id);
  if (!c || !std::isfinite(friction) || !std::isfinite(bounciness)) return;
  friction = std::max(friction, 0.0f);
  bounciness = std::clamp(bounciness, 0.0f, 1.0f);
  if (c->desc.friction == friction && c->desc.bounciness == bounciness) return;
  c->desc.friction = friction;
  c->desc.bounciness = bounciness;
  if (c->object) {
    c->object->setFriction(friction);
    c->object->setRestitution(bounciness);
  }
}

namespace {

void Reshape(detail::WorldImpl& w, ColliderRec& c) {
  BodyRec& b = *c.body;
  w.RemoveFromWorld(b);
  if (b.compound) {
    while (b.compound->getNumChildShapes() > 0) b.compound->removeChildShapeByIndex(b.compound->getNumChildShapes() - 1);
  }
  MakeShape(c);
  w.Rebuild(b);
}

}  // namespace

void PhysicsWorld::SetSphereRadius(ColliderId id, float radius) {
  ColliderRec* c = impl_->colliders.Find(id);
  if (!c || c->desc.shape != ShapeType::Sphere || !(radius > 0.0f) || !std::isfinite(radius)) return;
  if (c->desc.radius == radius) return;
  c->desc.radius = radius;
  Reshape(*impl_, *c);
}

void PhysicsWorld::SetCapsule(ColliderId id, float radius, float height) {
  ColliderRec* c = impl_->colliders.Find(id);
  if (!c || c->desc.shape != ShapeType::Capsule || !(radius > 0.0f) || !(height >= 0.0f) || !std::isfinite(radius) ||
      !std::isfinite(height))
    return;
  if (c->desc.radius == radius && c->desc.height == height) return;
  c->desc.radius = radius;
  c->desc.height = height;
  Reshape(*impl_, *c);
}

void PhysicsWorld::SetBoxSize(ColliderId id, glm::vec3 size) {
  ColliderRec* c = impl_->colliders.Find(id);
  if (!c || c->desc.shape != ShapeType::Box || !(size.x > 0.0f && size.y > 0.0f && size.z > 0.0f) ||
      !detail::Finite(size))
    return;
  if (c->desc.size == size) return;
  c->desc.size = size;
  Reshape(*impl_, *c);
}

bool PhysicsWorld::Bounds(ColliderId id, glm::vec3& min, glm::vec3& max) const {
  ColliderRec* c = impl_->colliders.Find(id);
  if (!c) return false;
  const BodyRec& b = *c->body;
  btTransform t = btTransform(ToBt(b.rotation), ToBt(b.position)) *
                  btTransform(ToBt(c->desc.rotation), ToBt(c->desc.center));
  btVector3 lo, hi;
  c->shape->getAabb(t, lo, hi);
  min = ToGlm(lo);
  max = ToGlm(hi);
  return true;
}

// ---- queries ----

namespace {

bool PrepareRay(glm::vec3 origin, glm::vec3& direction, float& maxDistance) {
  if (!detail::Finite(origin) || !detail::Finite(direction)) return false;
  float len = glm::length(direction);
  if (!(len > 0.0f)) return false;
  direction /= len;
  if (std::isnan(maxDistance) || maxDistance <= 0.0f) return false;
  maxDistance = std::min(maxDistance, kUnlimitedRayLength);
  return true;
}

}  // namespace

std::optional<RayHit> PhysicsWorld::Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                                std::uint32_t layerMask, bool hitTriggers) const {
  if (!PrepareRay(origin, direction, maxDistance)) return std::nullopt;
  impl_->RefreshAabbs();
  detail::RayCollector cb;
  cb.filter = {impl_.get(), layerMask, hitTriggers};
  cb.from = ToBt(origin);
  cb.to = ToBt(origin + direction * maxDistance);
  cb.length = maxDistance;
  impl_->world->rayTest(cb.from, cb.to, cb);
  if (cb.hits.empty()) return std::nullopt;
  return cb.hits.front();
}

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
  impl_->world->rayTest(cb.from, cb.to, cb);
  std::vector<std::pair<const ColliderRec*, RayHit>> sorted;
  for (std::size_t i = 0; i < cb.hits.size(); ++i) sorted.emplace_back(cb.hitColliders[i], cb.hits[i]);
  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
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
  impl_->RefreshAabbs();
  btSphereShape sphere(radius);
  detail::SweepCollector cb;
  cb.filter = {impl_.get(), layerMask, hitTriggers};
  cb.length = maxDistance;
  btTransform from(btQuaternion::getIdentity(), ToBt(origin));
  btTransform to(btQuaternion::getIdentity(), ToBt(origin + direction * maxDistance));
  impl_->world->convexSweepTest(&sphere, from, to, cb, 0.0f);
  return cb.hit;
}

std::vector<ColliderId> PhysicsWorld::OverlapSphere(glm::vec3 center, float radius, std::uint32_t layerMask,
                                                    bool hitTriggers) const {
  if (!detail::Finite(center) || !(radius > 0.0f) || !std::isfinite(radius)) return {};
  impl_->RefreshAabbs();
  btSphereShape sphere(radius);
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
  detail::OverlapCollector cb;
  cb.filter = {impl_.get(), layerMask, hitTriggers};
  cb.probe = &probe;
  impl_->world->contactTest(&probe, cb);
  std::sort(cb.found.begin(), cb.found.end(),
            [](const ColliderRec* a, const ColliderRec* b) { return a->serial < b->serial; });
  cb.found.erase(std::unique(cb.found.begin(), cb.found.end()), cb.found.end());
  std::vector<ColliderId> out;
  out.reserve(cb.found.size());
  for (const ColliderRec* c : cb.found) out.push_back(c->id);
  return out;
}

// ---- wheels ----

WheelId PhysicsWorld::AddWheel(BodyId bodyId, glm::vec3 mount, const WheelSettings& settings) {
  BodyRec* b = impl_->bodies.Find(bodyId);
  if (!b || !b->rigid || !detail::Finite(mount)) return {};
  auto rec = std::make_unique<WheelRec>();
  WheelRec& w = *rec;
  w.body = b;
  w.wheel.settings = settings;
  w.wheel.mount = mount;
  w.id = impl_->wheels.Insert(std::move(rec));
  if (b->wheels.empty()) impl_->wheeledBodies.push_back(b);
  b->wheels.push_back(&w);
  return w.id;
}

void PhysicsWorld::RemoveWheel(WheelId id) {
  WheelRec* w = impl_->wheels.Find(id);
  if (!w) return;
  BodyRec* b = w->body;
  if (b->rigid && b->desc.type == BodyType::Dynamic) b->rigid->activate(true);  // it may have been carried
  b->wheels.erase(std::remove(b->wheels.begin(), b->wheels.end(), w), b->wheels.end());
  if (b->wheels.empty()) {
    auto& wb = impl_->wheeledBodies;
    wb.erase(std::remove(wb.begin(), wb.end(), b), wb.end());
  }
  impl_->wheels.Remove(id);
}

Wheel* PhysicsWorld::GetWheel(WheelId id) {
  WheelRec* w = impl_->wheels.Find(id);
  return w ? &w->wheel : nullptr;
}

const Wheel* PhysicsWorld::GetWheel(WheelId id) const {
  WheelRec* w = impl_->wheels.Find(id);
  return w ? &w->wheel : nullptr;
}

}  // namespace cc
