// How a body's colliders become Bullet objects: its mass properties, the compound of
// its solid colliders, and putting it into (and taking it out of) the Bullet world.

#include <algorithm>
#include <cmath>

#include "engine/physics/physics_internal.h"

namespace cc {
namespace detail {

namespace {

// Bullet's own sleep thresholds (0.8 m/s) would freeze a car rolling at walking pace.
constexpr float kSleepLinear = 0.05f;   // m/s
constexpr float kSleepAngular = 0.05f;  // rad/s

float ToBulletDamping(float drag, float dt) {
  // We lose drag·dt of the velocity per step; Bullet multiplies by (1 − d)^dt.
  if (!(drag > 0.0f)) return 0.0f;
  float keep = 1.0f - drag * dt;
  if (keep <= 0.0f) return 1.0f;
  return std::clamp(1.0f - std::pow(keep, 1.0f / dt), 0.0f, 1.0f);
}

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

btTransform WorldImpl::BulletTransform(const BodyRec& b, glm::vec3 position, glm::quat rotation) const {
  return btTransform(ToBt(rotation), ToBt(position + rotation * b.com));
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

void WorldImpl::Rebuild(BodyRec& b) {
  btVector3 linear(0.0f, 0.0f, 0.0f), angular(0.0f, 0.0f, 0.0f);
  glm::vec3 oldCom = b.bulletCom;
  // The Bullet body keeps its motion while it is out of the world for a change; the pose
  // in b is kept current by every step and move.
  if (b.rigid && b.built) {
    linear = b.rigid->getLinearVelocity();
    angular = b.rigid->getAngularVelocity();
  }
  if (b.built) ++rebuilds;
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

void WorldImpl::Repose(BodyRec& b) {
  if (!b.built) {
    Rebuild(b);
    return;
  }
  // Taking a body out of the world costs a scan of the broadphase's pairs; a collider that
  // only moved on its body keeps its place in the compound and the body stays in.
  PlaceStandalone(b);
  if (!b.rigid) return;
  btRigidBody* rb = b.rigid.get();
  const glm::vec3 oldCom = b.bulletCom;
  UpdateMassProperties(b);
  b.bulletCom = b.com;
  for (ColliderRec* c : b.colliders)
    if (c->childIndex >= 0)
      b.compound->updateChildTransform(c->childIndex,
                                       btTransform(ToBt(c->desc.rotation), ToBt(c->desc.center - b.com)), false);
  b.compound->recalculateLocalAabb();
  ApplyMass(b);
  if (b.com != oldCom) {
    const btVector3 linear = rb->getLinearVelocity(), angular = rb->getAngularVelocity();
    btTransform t = BulletTransform(b, b.position, b.rotation);
    rb->setWorldTransform(t);
    rb->setInterpolationWorldTransform(t);
    b.motion->setWorldTransform(t);
    if (b.desc.type == BodyType::Dynamic) {
      // The velocity belongs to the centre of mass, which moved.
      rb->setLinearVelocity(linear + angular.cross(ToBt(b.rotation * (b.com - oldCom))));
      rb->setInterpolationLinearVelocity(rb->getLinearVelocity());
    }
  }
  if (b.rigidInWorld) world->updateSingleAabb(rb);
}

}  // namespace detail
}  // namespace cc
