// PhysicsWorld's colliders: their checks, shapes and settings.

#include "engine/physics/physics_world.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/physics_internal.h"

namespace cc {

using detail::BodyRec;
using detail::ColliderRec;
using detail::ToBt;
using detail::ToGlm;

// Returns the first problem found as text, or an empty string if the description can be used.
// Rotation is not checked, because AddCollider repairs it.
std::string PhysicsWorld::CheckCollider(const ColliderDesc& d, BodyType bodyType) {
  if (d.layer < 0 || d.layer >= kLayerCount) return "layer must be 0 to 31";
  if (!detail::Finite(d.center)) return "center is not a finite vector";
  switch (d.shape) {
    case ShapeType::Box:
      // NaN fails every comparison, so !(x > 0) catches it; infinity passes that test and is left
      // to Finite.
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
      // Bullet's triangle mesh shape is meant for geometry that does not move.
      if (bodyType != BodyType::Static) return "a mesh collider needs a static body (no rigid body)";
      if (d.indices.empty() || d.indices.size() % 3 != 0) return "mesh needs whole triangles (three indices each)";
      // Keeps Bullet from reading past the vertices. As there is at least one index, passing this
      // also proves that there is a vertex, which MakeShape relies on when it takes the address of
      // vertices[0].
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

// Wraps a Bullet shape and widens the box it reports by the slack on every side: a 1 m cube at the
// origin reports −0.52 to 0.52 on each axis. The inherited constructors let MakeShape build it
// like the plain shape.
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

// Builds the Bullet shape from c.desc, which must have passed the checks. Assigning c.shape frees
// the previous shape, so the world and the compound must have let go of it beforehand; Reshape
// sees to that.
void MakeShape(ColliderRec& c) {
  const ColliderDesc& d = c.desc;
  switch (d.shape) {
    case ShapeType::Box: {
      // Bullet wants half extents. A 1 × 1 × 0.02 box has a smallest half of 0.01 and gets a
      // margin of 0.005; a 1 m cube gets the full 0.04.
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
      // Our height is the whole capsule, Bullet's just the straight part between the two round
      // ends: height 2 with radius 0.5 gives 1. A height below twice the radius gives 0, which is
      // a sphere.
      c.shape = std::make_unique<Padded<btCapsuleShape>>(d.radius, std::max(0.0f, d.height - 2.0f * d.radius));
      break;
    case ShapeType::Mesh: {
      // Copies nothing: Bullet reads the indices and vertices straight out of c.desc, so those
      // vectors must not change or move while the shape lives. The strides are the bytes per
      // triangle and per vertex.
      c.meshData = std::make_unique<btTriangleIndexVertexArray>(
          static_cast<int>(d.indices.size() / 3),
          reinterpret_cast<int*>(const_cast<std::uint32_t*>(d.indices.data())),
          static_cast<int>(3 * sizeof(std::uint32_t)), static_cast<int>(d.vertices.size()),
          const_cast<btScalar*>(&d.vertices[0].x), static_cast<int>(sizeof(glm::vec3)));
      c.shape = std::make_unique<btBvhTriangleMeshShape>(c.meshData.get(), true, true);
      break;
    }
  }
  // Leads from a shape that Bullet reports back to its record.
  c.shape->setUserPointer(&c);
  c.shape->setUserIndex(detail::kOwnTag);
}

}  // namespace

// Gives an empty id if the body is unknown or the description fails CheckCollider, whose message
// is dropped; call that first to learn the reason.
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
  // Runs after the description was copied into the record, so a mesh points at the record's own
  // data and not at the caller's.
  MakeShape(c);
  c.id = impl_->colliders.Insert(std::move(rec));
  b->colliders.push_back(&c);
  impl_->Rebuild(*b);
  return c.id;
}

// Detaches before it destroys: the body leaves the world, the compound drops its children, and
// then the collider with its shape is freed. Bullet keeps raw pointers to shapes, so freeing
// earlier would leave them dangling. Rebuild then takes up the colliders that remain.
void PhysicsWorld::RemoveCollider(ColliderId id) {
  ColliderRec* c = impl_->colliders.Find(id);
  if (!c) return;
  BodyRec* b = c->body;
  impl_->RemoveFromWorld(*b);
  b->colliders.erase(std::remove(b->colliders.begin(), b->colliders.end(), c), b->colliders.end());
  // A static body has no compound.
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

// The pointer leads into the live record: it shows later changes and dangles once the collider is
// removed.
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
  // Out-of-range layers are ignored, with the same limits as in CheckCollider.
  if (!c || layer < 0 || layer >= kLayerCount || c->desc.layer == layer) return;
  c->desc.layer = layer;
  impl_->Rebuild(*c->body);
}

void PhysicsWorld::SetColliderCenter(ColliderId id, glm::vec3 center) {
  ColliderRec* c = impl_->colliders.Find(id);
  if (!c || !detail::Finite(center) || c->desc.center == center) return;
  c->desc.center = center;
  impl_->Repose(*c->body);
}

void PhysicsWorld::SetColliderPose(ColliderId id, glm::vec3 center, glm::quat rotation) {
  ColliderRec* c = impl_->colliders.Find(id);
  if (!c || !detail::Finite(center)) return;
  rotation = glm::normalize(rotation);
  if (!std::isfinite(rotation.w)) return;
  // Compared after normalising, so a scaled copy of the identity, such as w = 2 with the rest 0,
  // counts as the identity.
  if (c->desc.center == center && c->desc.rotation == rotation) return;
  c->desc.center = center;
  c->desc.rotation = rotation;
  impl_->Repose(*c->body);
}

// Friction has no upper limit, while bounciness is held to 0..1, so 1.5 becomes 1.
void PhysicsWorld::SetColliderMaterial(ColliderId id, float friction, float bounciness) {
  ColliderRec* c = impl_->colliders.Find(id);
  if (!c || !std::isfinite(friction) || !std::isfinite(bounciness)) return;
  friction = std::max(friction, 0.0f);
  bounciness = std::clamp(bounciness, 0.0f, 1.0f);
  if (c->desc.friction == friction && c->desc.bounciness == bounciness) return;
  c->desc.friction = friction;
  c->desc.bounciness = bounciness;
  // The description keeps the values even when there is no Bullet object to receive them.
  if (c->object) {
    c->object->setFriction(friction);
    c->object->setRestitution(bounciness);
  }
}

namespace {

// Swaps the shape after the caller has written the new size into c.desc. The world and the
// compound must drop the old shape first, because MakeShape frees it.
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

// Ignored for other shapes and for bad sizes. Height may be less than twice the radius; MakeShape
// then builds a sphere.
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
  // An unchanged size skips taking the body out of the world and building it again.
  if (c->desc.size == size) return;
  c->desc.size = size;
  Reshape(*impl_, *c);
}

// Worked out from the stored poses rather than Bullet's world, so it is right straight after
// SetPose. Shapes other than meshes include the slack: a 1 m box centred at x = 1 on an unrotated
// body at x = 10 spans 10.48 to 11.52.
bool PhysicsWorld::Bounds(ColliderId id, glm::vec3& min, glm::vec3& max) const {
  ColliderRec* c = impl_->colliders.Find(id);
  if (!c) return false;
  const BodyRec& b = *c->body;
  // Order matters: the collider's own pose applies first, then the body's.
  btTransform t = btTransform(ToBt(b.rotation), ToBt(b.position)) *
                  btTransform(ToBt(c->desc.rotation), ToBt(c->desc.center));
  btVector3 lo, hi;
  c->shape->getAabb(t, lo, hi);
  min = ToGlm(lo);
  max = ToGlm(hi);
  return true;
}

}  // namespace cc
