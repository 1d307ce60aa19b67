// The hooks Bullet calls back into: which of our records a Bullet object stands for,
// which pairs may meet, and the friction and bounce of a contact.

#include <algorithm>

#include "engine/physics/physics_internal.h"

namespace cc {
namespace detail {

// The user index says what the user pointer holds: a BodyRec for kKindBody, otherwise a
// ColliderRec, whose body is returned. Gives null for an object that IsOwn rejects.
BodyRec* BodyOfObject(const btCollisionObject* o) {
  if (!IsOwn(o)) return nullptr;
  if (o->getUserIndex() == kKindBody) return static_cast<BodyRec*>(o->getUserPointer());
  return static_cast<ColliderRec*>(o->getUserPointer())->body;
}

// For an object that stands for one collider, childIndex is not looked at. For a body it picks the
// child of the compound shape, and a shape that is no compound, an index out of range or a child
// without kOwnTag gives null.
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

// While Bullet walks a compound, the wrapper may already hold the child shape, so a tagged shape
// is trusted before the index, which for a mesh counts triangles rather than children.
ColliderRec* ColliderOfWrapper(const btCollisionObjectWrapper* w, int index) {
  const btCollisionShape* shape = w->getCollisionShape();
  if (shape && shape->getUserIndex() == kOwnTag) return static_cast<ColliderRec*>(shape->getUserPointer());
  return ColliderOfObject(w->getCollisionObject(), index);
}

namespace {

// Both objects must have passed IsOwn, because their body records are used without a null check.
bool PairAllowed(const btCollisionObject* o0, const btCollisionObject* o1) {
  BodyRec* b0 = BodyOfObject(o0);
  BodyRec* b1 = BodyOfObject(o1);
  // Colliders of one body never meet, triggers included, so this comes before the trigger test.
  if (b0 == b1) return false;
  // Stays null for a body object: its children may lie on different layers, so no single layer can
  // be tested for it here.
  ColliderRec* c0 = o0->getUserIndex() == kKindCollider ? static_cast<ColliderRec*>(o0->getUserPointer()) : nullptr;
  ColliderRec* c1 = o1->getUserIndex() == kKindCollider ? static_cast<ColliderRec*>(o1->getUserPointer()) : nullptr;
  // One trigger side is enough. A body that is neither Dynamic nor Static against a Static one is
  // dropped as a solid pair, but as a trigger pair it goes on to the layer test.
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

// Bullet asks this when a pair is about to enter the pair cache and not again while it stays
// there, so a changed layer, type or trigger flag does not by itself drop a cached pair.
bool OverlapFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
  auto* o0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
  auto* o1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
  // With a foreign object in the pair there are no records to read, so Bullet's usual rule
  // applies: each side's group must be in the other's mask.
  if (!IsOwn(o0) || !IsOwn(o1)) {
    return (p0->m_collisionFilterGroup & p1->m_collisionFilterMask) != 0 &&
           (p1->m_collisionFilterGroup & p0->m_collisionFilterMask) != 0;
  }
  return PairAllowed(o0, o1);
}

namespace {

// Settles layers per child: if layers 3 and 8 ignore each other, a body with children on 3 and 5
// still meets a collider on 8 through the child on 5. Untagged shapes pass, since they name no
// layer.
bool ChildPairAllowed(const btCollisionShape* s0, const btCollisionShape* s1) {
  if (!s0 || !s1 || s0->getUserIndex() != kOwnTag || s1->getUserIndex() != kOwnTag) return true;
  auto* c0 = static_cast<const ColliderRec*>(s0->getUserPointer());
  auto* c1 = static_cast<const ColliderRec*>(s1->getUserPointer());
  return c0->body->world->LayersCollide(c0->desc.layer, c1->desc.layer);
}

// Friction and bounce of a pair: the mean of both colliders.
bool ContactAdded(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                  const btCollisionObjectWrapper* w1, int, int index1) {
  // Bullet runs this callback only for pairs where an object has the CF_CUSTOM_MATERIAL_CALLBACK
  // flag.
  ColliderRec* c0 = ColliderOfWrapper(w0, index0);
  ColliderRec* c1 = ColliderOfWrapper(w1, index1);
  float f0 = c0 ? c0->desc.friction : w0->getCollisionObject()->getFriction();
  float f1 = c1 ? c1->desc.friction : w1->getCollisionObject()->getFriction();
  float r0 = c0 ? c0->desc.bounciness : w0->getCollisionObject()->getRestitution();
  float r1 = c1 ? c1->desc.bounciness : w1->getCollisionObject()->getRestitution();
  // Replaces the product Bullet has already put in the point: frictions 0.6 and 0.2 give 0.4 here,
  // not 0.12.
  cp.m_combinedFriction = 0.5f * (f0 + f1);
  cp.m_combinedRestitution = 0.5f * (r0 + r1);
  return true;
}

// Runs once before each internal substep, with the substep's length, not once per stepSimulation
// call.
void PreTickThunk(btDynamicsWorld* world, btScalar dt) {
  static_cast<WorldImpl*>(world->getWorldUserInfo())->PreTick(dt);
}

}  // namespace

void InstallBulletHooks(WorldImpl& w) {
  // The pair cache keeps only the raw pointer, so the WorldImpl owns the filter and must keep it
  // as long as Bullet uses it.
  w.filter = std::make_unique<OverlapFilter>();
  w.world->getPairCache()->setOverlapFilterCallback(w.filter.get());
  // &w becomes the world's user info, which PreTickThunk casts back; true asks for the call before
  // the substep instead of after it.
  w.world->setInternalTickCallback(&PreTickThunk, &w, true);
  // These three callbacks are global to the process, not per world. Installing them again for
  // another world is harmless, as they find what they need through the shapes and objects passed
  // in.
  gCompoundChildShapePairCallback = &ChildPairAllowed;
  gCompoundCompoundChildShapePairCallback = &ChildPairAllowed;
  gContactAddedCallback = &ContactAdded;
}

}  // namespace detail
}  // namespace cc
