// PhysicsWorld's bodies: creating them, their pose and motion, mass, drag, forces, sleep.

#include "engine/physics/physics_world.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/physics_internal.h"

namespace cc {

using detail::BodyRec;
using detail::ColliderRec;
using detail::ToBt;
using detail::ToGlm;
using detail::WheelRec;

// Copies the description, repairs bad values in the copy and lets the bodies table own the record.
// A static body gets no btRigidBody: its rigid, compound and motion stay null, and that is what
// the rigid checks in the other methods sort out.
BodyId PhysicsWorld::CreateBody(const BodyDesc& desc) {
  auto rec = std::make_unique<BodyRec>();
  BodyRec& b = *rec;
  b.world = impl_.get();
  b.desc = desc;
  // Bullet takes a mass of 0 to mean an immovable body, so zero and negative masses are raised to
  // a tiny positive one.
  b.desc.mass = std::max(desc.mass, 1e-4f);
  b.position = detail::Finite(desc.position) ? desc.position : glm::vec3(0.0f);
  b.rotation = glm::normalize(desc.rotation);
  // A NaN in any part of the quaternion spreads through its length into w, so it shows up here.
  if (!std::isfinite(b.rotation.w)) b.rotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  // Moving the unique_ptr does not move the record on the heap, so b and the pointers taken from
  // it below remain valid.
  b.id = impl_->bodies.Insert(std::move(rec));
  if (b.desc.type != BodyType::Static) {
    b.compound = std::make_unique<btCompoundShape>();
    b.empty = std::make_unique<btEmptyShape>();
    b.motion = std::make_unique<btDefaultMotionState>();
    // The body has no colliders yet, so it starts on the empty shape.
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

// Tears down from the outside in. The body leaves the Bullet world first, since that world holds
// raw pointers to it; next its wheels, its entries in the two body lists and its colliders go. The
// record is removed last because the loops still read its lists. An unknown id does nothing.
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

// An unknown id reads as Static, which also makes IsKinematic false for it.
BodyType PhysicsWorld::GetBodyType(BodyId id) const {
  BodyRec* b = impl_->bodies.Find(id);
  return b ? b->desc.type : BodyType::Static;
}

// Switches between dynamic and kinematic; a static body has no rigid and is left alone. The pose
// is read back while the old type still holds, and the velocities are cleared so that the old
// motion does not carry over into the new type.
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

// Teleports the body. Both parts of the pose are checked before anything is written, so a bad
// rotation cannot leave a new position behind.
void PhysicsWorld::SetPose(BodyId id, glm::vec3 position, glm::quat rotation) {
  BodyRec* b = impl_->bodies.Find(id);
  if (!b || !detail::Finite(position)) return;
  rotation = glm::normalize(rotation);
  if (!std::isfinite(rotation.w)) return;
  b->position = position;
  b->rotation = rotation;
  if (b->rigid) {
    // Bullet places a rigid body by its centre of mass, while position is the body's origin, hence
    // the conversion.
    btTransform t = impl_->BulletTransform(*b, position, rotation);
    b->rigid->setWorldTransform(t);
    // Bullet derives a kinematic body's velocity from the gap between this transform and the
    // current one. Setting both, and the motion state, makes the jump count as no movement at all.
    b->rigid->setInterpolationWorldTransform(t);
    b->motion->setWorldTransform(t);
    // Refreshes the broadphase box now, so that queries made before the next step look for the
    // body in its new place.
    if (b->rigidInWorld) impl_->world->updateSingleAabb(b->rigid.get());
    if (b->desc.type == BodyType::Dynamic) b->rigid->activate(true);
  }
  impl_->PlaceStandalone(*b);
}

// Moves a kinematic body by way of the next step; other types are teleported by SetPose. Position
// and Rotation report the target at once.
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
  // Just the motion state changes: Bullet reads it at the step and works out a velocity from the
  // distance, so the body can push what it meets. Moving 0.1 m in a 0.02 s step counts as 5 m/s.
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
  // The factor is 0 along a locked axis, which removes that part of the velocity.
  b->rigid->setLinearVelocity(ToBt(v) * b->rigid->getLinearFactor());
  b->rigid->activate(true);
}

glm::vec3 PhysicsWorld::Velocity(BodyId id) const {
  BodyRec* b = impl_->bodies.Find(id);
  return b && b->rigid ? ToGlm(b->rigid->getLinearVelocity()) : glm::vec3(0.0f);
}

// Takes degrees where Bullet wants radians: 180 becomes about 3.14 rad/s. AngularVelocity converts
// back.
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
  // Despite its name, the Bullet call wants the offset from the centre of mass in world axes, and
  // returns v + ω × r. Spinning at 2 rad/s about y, a point 3 m along x gets an extra 6 m/s toward
  // −z.
  return ToGlm(b->rigid->getVelocityInLocalPoint(ToBt(worldPoint) - b->rigid->getCenterOfMassPosition()));
}

// Writing the test as !(mass > 0) also turns NaN away. A bad mass is ignored here, not raised to a
// minimum as in CreateBody.
void PhysicsWorld::SetMass(BodyId id, float mass) {
  BodyRec* b = impl_->bodies.Find(id);
  if (!b || !b->rigid || !(mass > 0.0f) || !std::isfinite(mass)) return;
  if (b->desc.mass == mass) return;
  b->desc.mass = mass;
  // Must come before setMassProps, which reads the inertia.
  impl_->UpdateMassProperties(*b);
  if (b->desc.type == BodyType::Dynamic) {
    b->rigid->setMassProps(mass, ToBt(b->inertia));
    // setMassProps changes the inertia in body axes; the world-space tensor has to be recomputed,
    // or torques applied before the next step would still use the old one.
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
  // Compares with the clamped value, so setting −1 on a body whose drag is already 0 counts as no
  // change.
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
  // A sleeping body would otherwise stay where it is and not react to the change.
  if (b->rigid) b->rigid->activate(true);
}

bool PhysicsWorld::UseGravity(BodyId id) const {
  BodyRec* b = impl_->bodies.Find(id);
  return b && b->desc.useGravity;
}

void PhysicsWorld::SetConstraints(BodyId id, std::uint32_t constraints) {
  BodyRec* b = impl_->bodies.Find(id);
  if (!b) return;
  // Drops bits that are not freeze flags.
  b->desc.constraints = constraints & kFreezeAll;
  impl_->ApplyConstraints(*b);
}

std::uint32_t PhysicsWorld::Constraints(BodyId id) const {
  BodyRec* b = impl_->bodies.Find(id);
  return b ? b->desc.constraints : 0u;
}

// Stores the limit in the description and passes nothing to Bullet here; a negative limit becomes
// 0.
void PhysicsWorld::SetMaxAngularVelocity(BodyId id, float degreesPerSecond) {
  BodyRec* b = impl_->bodies.Find(id);
  if (!b || !std::isfinite(degreesPerSecond)) return;
  b->desc.maxAngularVelocity = std::max(degreesPerSecond, 0.0f);
}

void PhysicsWorld::SetCenterOfMass(BodyId id, glm::vec3 local) {
  BodyRec* b = impl_->bodies.Find(id);
  if (!b || !b->rigid || !detail::Finite(local)) return;
  // Equal values are not enough to return early: if the centre has not been set by hand, comSet
  // must still be raised.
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
  // The local offset is turned with the body and then added to its origin: a body at (0, 1, 0)
  // without rotation and with com (0, −0.5, 0) gives (0, 0.5, 0).
  return b ? b->position + b->rotation * b->com : glm::vec3(0.0f);
}

glm::vec3 PhysicsWorld::InertiaTensor(BodyId id) const {
  BodyRec* b = impl_->bodies.Find(id);
  return b ? b->inertia : glm::vec3(0.0f);
}

namespace {

// Multiplies a world vector by the inertia, which is diagonal in body axes only: turn into body
// axes (the transpose undoes a rotation), scale, turn back. With inertia (1, 2, 3) and the body
// turned 90° about z, world x lies along body y, so (1, 0, 0) gives (2, 0, 0).
btVector3 WorldInertiaTimes(const btRigidBody& rb, const glm::vec3& inertia, const btVector3& v) {
  const btMatrix3x3& r = rb.getWorldTransform().getBasis();
  btVector3 local = r.transpose() * v;
  return r * btVector3(local.x() * inertia.x, local.y() * inertia.y, local.z() * inertia.z);
}

}  // namespace

// Force and Acceleration add to the force that the next step integrates; Impulse and
// VelocityChange alter the velocity at once. The mass factor cancels Bullet's division by mass: 10
// m/s² on 5 kg is 50 N.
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
  // The lever arm from the centre of mass, in world axes; a force off that centre also turns the
  // body. The mass factor below evens out the straight motion, while the turning still depends on
  // the inertia.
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
      // Torque is inertia times angular acceleration, so this cancels Bullet's inverse inertia: 90
      // deg/s² is 1.57 rad/s², and an inertia of 2 about that axis needs 3.14 N·m.
      rb.applyTorque(WorldInertiaTimes(rb, b->inertia, ToBt(glm::radians(torque))));
      break;
    case ForceMode::VelocityChange:  // deg/s, whatever the mass
      // Adds to the spin directly, so no inertia is involved; the factor keeps locked axes still.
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
  // Sleep overrides even a body that may not doze off by itself. Plain activation would leave such
  // a body in the ordinary active state, from which Bullet can put it to sleep again, so its
  // no-sleep state is forced back.
  if (b->desc.canSleep)
    b->rigid->activate(true);
  else
    b->rigid->forceActivationState(DISABLE_DEACTIVATION);
}

// Clears the velocities first, or the body would go on with its old motion when woken. The state
// is forced because setActivationState does not replace DISABLE_DEACTIVATION.
void PhysicsWorld::Sleep(BodyId id) {
  BodyRec* b = impl_->bodies.Find(id);
  if (!b || !b->rigid || b->desc.type != BodyType::Dynamic) return;
  b->rigid->setLinearVelocity(btVector3(0.0f, 0.0f, 0.0f));
  b->rigid->setAngularVelocity(btVector3(0.0f, 0.0f, 0.0f));
  b->rigid->forceActivationState(ISLAND_SLEEPING);
}

}  // namespace cc
