/*
 * Runs the Bullet world and keeps the engine's own body records in line with it. Step is the main
 * path: velocities are noted and kinematic colliders placed, Bullet advances once, then limits are
 * applied, poses are copied back and contacts are gathered. Bullet places a body by its centre of
 * mass while the records hold the body origin, so ReadPose converts between the two. Box refreshes
 * are put off through a shared stale flag, and layer changes go through a symmetric bit matrix.
 */
#include "engine/physics/physics_world.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/physics_internal.h"

// The world itself and its step. The rest of PhysicsWorld lives beside this file by
// subject: world_bodies.cpp, world_colliders.cpp, world_queries.cpp, world_wheels.cpp,
// with the Bullet side in body_rebuild.cpp, world_contacts.cpp, bullet_hooks.cpp and
// query_collectors.cpp.

namespace cc {
namespace detail {

WorldImpl::WorldImpl() {
  world = std::make_unique<btDiscreteDynamicsWorld>(&dispatcher, &broadphase, &solver, &config);
  world->setGravity(ToBt(gravity));
  // Static colliders only change when moved; refreshing 2,000 city boxes every step
  // would cost more than the rest of the step.
  world->setForceUpdateAllAabbs(false);
  for (auto& row : layerMatrix) row = 0xffffffffu;
  InstallBulletHooks(*this);
}

// Bodies leave while the Bullet world still exists. The world keeps plain pointers to the
// dispatcher, broadphase and solver, so it is released before those members go.
WorldImpl::~WorldImpl() {
  bodies.ForEach([this](BodyRec& b) { RemoveFromWorld(b); });
  world.reset();
}

void WorldImpl::ReadPose(BodyRec& b) const {
  if (!b.rigid) return;
  btTransform t;
  // A kinematic body's motion state holds the pose it is heading for; other bodies are read where
  // Bullet has them now.
  if (b.desc.type == BodyType::Kinematic)
    b.motion->getWorldTransform(t);
  else
    t = b.rigid->getWorldTransform();
  b.rotation = glm::normalize(ToGlm(t.getRotation()));
  // Uses the rotation just stored, so that line must come first. Unrotated, with an origin at y =
  // 2 and a centre of mass 0.5 up, the body sits at y = 1.5.
  b.position = ToGlm(t.getOrigin()) - b.rotation * b.bulletCom;
}

void WorldImpl::PlaceStandalone(BodyRec& b) {
  btTransform body(ToBt(b.rotation), ToBt(b.position));
  for (ColliderRec* c : b.colliders) {
    if (!c->objectInWorld) continue;
    c->object->setWorldTransform(body * btTransform(ToBt(c->desc.rotation), ToBt(c->desc.center)));
    // Bullet refreshes only active objects by itself here, so a moved collider needs its box
    // updated by hand.
    world->updateSingleAabb(c->object.get());
  }
}

void WorldImpl::EnforceLimits(BodyRec& b) {
  if (!b.rigid || b.desc.type != BodyType::Dynamic) return;
  btRigidBody* rb = b.rigid.get();
  if (b.desc.constraints != kConstraintNone) {
    rb->setLinearVelocity(rb->getLinearVelocity() * rb->getLinearFactor());
    rb->setAngularVelocity(rb->getAngularVelocity() * rb->getAngularFactor());
  }
  // A negative limit counts as 0 and stops all spin. With a cap of 7 rad/s, a spin of 14 is scaled
  // by 0.5 and keeps its axis.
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
  // Runs after the loop above, so wheels start from velocities already cleared on frozen axes.
  for (BodyRec* b : wheeledBodies) WheelSolver::StepBody(*this, *b, dt);
}

}  // namespace detail

using detail::BodyRec;
using detail::ToBt;
using detail::ToGlm;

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

void PhysicsWorld::StartAfresh() {
  detail::WorldImpl& w = *impl_;
  if (w.world->getNumCollisionObjects() != 0) return;
  w.broadphase.resetPool(&w.dispatcher);
  w.solver.reset();
  // No tree has −1 leaves, so the next ray checks the resting tree's depth again even if the leaf
  // count matches the old one.
  w.restingLeaves = -1;
}

void PhysicsWorld::SetLayerCollision(int a, int b, bool collide) {
  if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) return;
  // An unchanged pair stops here, because refiltering visits every object in the world.
  if (impl_->LayersCollide(a, b) == collide) return;
  if (collide) {
    // Both rows change together to keep the matrix symmetric: for layers 3 and 5, row 3 gets bit 5
    // and row 5 gets bit 3.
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

std::uint64_t PhysicsWorld::BodyRebuilds() const { return impl_->rebuilds; }

void PhysicsWorld::Step(float dt) {
  detail::WorldImpl& w = *impl_;
  // Written as a negated test so that NaN is refused too. Clearing the events keeps the last
  // step's contacts from being handled twice.
  if (!(dt > 0.0f) || !std::isfinite(dt)) {
    w.events.clear();
    return;
  }
  if (dt != w.dampingStep) {
    w.dampingStep = dt;
    for (BodyRec* b : w.rigidBodies) w.ApplyDamping(*b);
  }
  for (BodyRec* b : w.rigidBodies) {
    // Must be read before the step, since solving contacts changes it.
    b->velocityBefore = ToGlm(b->rigid->getLinearVelocity());
    // Triggers ride along with kinematic bodies to where they are being moved.
    if (b->desc.type == BodyType::Kinematic) {
      w.ReadPose(*b);
      w.PlaceStandalone(*b);
    }
  }
  // With 0 substeps Bullet advances by exactly dt, with no leftover time carried over and no
  // interpolated poses.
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

}  // namespace cc
