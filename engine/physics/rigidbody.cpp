/*
 * Forwards a component's calls to the physics world, which knows its body by the handle body_.
 * Reads look the world up plainly, while pushes, velocity changes and kinematic moves first bring
 * the body up to date with the public fields. Without a physics system, reads fall back to zero,
 * false or the transform, and changes to the body are dropped. Teleports write both the transform
 * and the body, then the bookkeeping shared with the system. The static tables at the end register
 * the component's name and fields at program start.
 */
#include "engine/physics/rigidbody.h"

#include "engine/core/game_object.h"
#include "engine/core/registry.h"
#include "engine/physics/physics_system.h"

namespace cc {

namespace {

// Null when the engine has no physics system, so callers must check. Pending field changes are not
// applied here.
PhysicsWorld* WorldOf(const Component& c) {
  auto* system = c.gameObject().engine().FindSystem<PhysicsSystem>();
  return system ? &system->world() : nullptr;
}

// For changes: the body first takes its current settings (a mass set just before a push
// counts for that push).
PhysicsWorld* Current(Rigidbody& rb) {
  auto* system = rb.gameObject().engine().FindSystem<PhysicsSystem>();
  if (!system) return nullptr;
  system->Refresh(rb);
  return &system->world();
}

}  // namespace

void Rigidbody::OnEnable() { gameObject().engine().System<PhysicsSystem>().Join(*this); }

void Rigidbody::OnDisable() {
  // Looked up with a null check, unlike in OnEnable, so disabling also works when there is no
  // system left to leave.
  if (auto* system = gameObject().engine().FindSystem<PhysicsSystem>()) system->Leave(*this);
}

Vector3 Rigidbody::velocity() const {
  PhysicsWorld* w = WorldOf(*this);
  return w ? w->Velocity(body_) : Vector3(0.0f);
}

void Rigidbody::SetVelocity(Vector3 v) {
  if (PhysicsWorld* w = Current(*this)) w->SetVelocity(body_, v);
}

Vector3 Rigidbody::angularVelocity() const {
  PhysicsWorld* w = WorldOf(*this);
  return w ? w->AngularVelocity(body_) : Vector3(0.0f);
}

void Rigidbody::SetAngularVelocity(Vector3 degreesPerSecond) {
  if (PhysicsWorld* w = Current(*this)) w->SetAngularVelocity(body_, degreesPerSecond);
}

Vector3 Rigidbody::GetPointVelocity(Vector3 worldPoint) const {
  PhysicsWorld* w = WorldOf(*this);
  return w ? w->PointVelocity(body_, worldPoint) : Vector3(0.0f);
}

Vector3 Rigidbody::position() const {
  PhysicsWorld* w = WorldOf(*this);
  // The body's own pose wins; before there is a valid body, the transform answers.
  return w && w->IsValid(body_) ? w->Position(body_) : transform().position();
}

Quaternion Rigidbody::rotation() const {
  PhysicsWorld* w = WorldOf(*this);
  return w && w->IsValid(body_) ? w->Rotation(body_) : transform().rotation();
}

void Rigidbody::SetPosition(Vector3 p) {
  // Done before looking for a body, so the object moves even when it has none.
  transform().SetPosition(p);
  if (PhysicsWorld* w = WorldOf(*this); w && w->IsValid(body_)) {
    w->SetPose(body_, p, w->Rotation(body_));
    // Read after the transform was written, so that the recorded version includes this write and
    // the teleport does not pass for an outside move.
    writtenVersion_ = transform().version();
    // Both ends of the interpolation jump together. If only the current one moved from x = 0 to x
    // = 10, a halfway blend would draw the object at 5.
    previousPosition_ = currentPosition_ = p;
  }
}

void Rigidbody::SetRotation(Quaternion q) {
  transform().SetRotation(q);
  if (PhysicsWorld* w = WorldOf(*this); w && w->IsValid(body_)) {
    // The body's position is kept, since SetPose takes a whole pose.
    w->SetPose(body_, w->Position(body_), q);
    writtenVersion_ = transform().version();
    previousRotation_ = currentRotation_ = q;
  }
}

void Rigidbody::MovePosition(Vector3 p) {
  PhysicsWorld* w = Current(*this);
  // Unlike SetPosition, this leaves the transform alone too when there is no valid body.
  if (!w || !w->IsValid(body_)) return;
  // Asked after Current has refreshed the body, so a change of isKinematic just before this call
  // picks the right branch.
  if (!w->IsKinematic(body_)) {
    SetPosition(p);
    return;
  }
  w->MoveKinematic(body_, p, w->Rotation(body_));
}

void Rigidbody::MoveRotation(Quaternion q) {
  PhysicsWorld* w = Current(*this);
  if (!w || !w->IsValid(body_)) return;
  if (!w->IsKinematic(body_)) {
    SetRotation(q);
    return;
  }
  w->MoveKinematic(body_, w->Position(body_), q);
}

void Rigidbody::AddForce(Vector3 force, ForceMode mode) {
  if (PhysicsWorld* w = Current(*this)) w->AddForce(body_, force, mode);
}

// Turns the force into world axes: with the body rotated 90° about Y, (0, 0, 10) becomes (10, 0,
// 0).
void Rigidbody::AddRelativeForce(Vector3 force, ForceMode mode) { AddForce(rotation() * force, mode); }

void Rigidbody::AddForceAtPosition(Vector3 force, Vector3 worldPoint, ForceMode mode) {
  if (PhysicsWorld* w = Current(*this)) w->AddForceAtPosition(body_, force, worldPoint, mode);
}

void Rigidbody::AddTorque(Vector3 torque, ForceMode mode) {
  if (PhysicsWorld* w = Current(*this)) w->AddTorque(body_, torque, mode);
}

void Rigidbody::AddRelativeTorque(Vector3 torque, ForceMode mode) { AddTorque(rotation() * torque, mode); }

void Rigidbody::SetCenterOfMass(Vector3 local) {
  // The fields change along with the body, so that a later refresh from them agrees with the value
  // set here.
  centerOfMass = local;
  automaticCenterOfMass = false;
  if (PhysicsWorld* w = WorldOf(*this)) w->SetCenterOfMass(body_, local);
}

void Rigidbody::ResetCenterOfMass() {
  // centerOfMass keeps its old value, which the automatic mode ignores.
  automaticCenterOfMass = true;
  if (PhysicsWorld* w = WorldOf(*this)) w->ResetCenterOfMass(body_);
}

Vector3 Rigidbody::worldCenterOfMass() const {
  PhysicsWorld* w = WorldOf(*this);
  // Without a body there is no computed centre, so the field is used; its default of zero gives
  // the object's origin.
  return w && w->IsValid(body_) ? w->WorldCenterOfMass(body_) : transform().TransformPoint(centerOfMass);
}

Vector3 Rigidbody::inertiaTensor() const {
  PhysicsWorld* w = WorldOf(*this);
  return w ? w->InertiaTensor(body_) : Vector3(0.0f);
}

bool Rigidbody::IsSleeping() const {
  PhysicsWorld* w = WorldOf(*this);
  return w && w->IsSleeping(body_);
}

void Rigidbody::Sleep() {
  // Goes through WorldOf, so sleeping a body does not apply pending field changes.
  if (PhysicsWorld* w = WorldOf(*this)) w->Sleep(body_);
}

void Rigidbody::WakeUp() {
  if (PhysicsWorld* w = WorldOf(*this)) w->WakeUp(body_);
}

static const Enum<RigidbodyInterpolation> interpolationNames({{"None", RigidbodyInterpolation::None},
                                                              {"Interpolate", RigidbodyInterpolation::Interpolate},
                                                              {"Extrapolate", RigidbodyInterpolation::Extrapolate}});

static const Enum<RigidbodyConstraints> constraintNames({{"None", kConstraintNone},
                                                         {"FreezePositionX", kFreezePositionX},
                                                         {"FreezePositionY", kFreezePositionY},
                                                         {"FreezePositionZ", kFreezePositionZ},
                                                         {"FreezeRotationX", kFreezeRotationX},
                                                         {"FreezeRotationY", kFreezeRotationY},
                                                         {"FreezeRotationZ", kFreezeRotationZ},
                                                         {"FreezePosition", kFreezePosition},
                                                         {"FreezeRotation", kFreezeRotation},
                                                         {"FreezeAll", kFreezeAll}});

// Must stay below the two enum tables: statics in one source file are initialised in order, so the
// tables exist by the time this runs. Only settings are listed; velocity and the body handle are
// runtime state.
static const auto registration = Register<Rigidbody>("Rigidbody")
                                     .Field("mass", &Rigidbody::mass)
                                     .Field("drag", &Rigidbody::drag)
                                     .Field("angularDrag", &Rigidbody::angularDrag)
                                     .Field("useGravity", &Rigidbody::useGravity)
                                     .Field("isKinematic", &Rigidbody::isKinematic)
                                     .Field("interpolation", &Rigidbody::interpolation)
                                     .Field("constraints", &Rigidbody::constraints)
                                     .Field("maxAngularVelocity", &Rigidbody::maxAngularVelocity)
                                     .Field("automaticCenterOfMass", &Rigidbody::automaticCenterOfMass)
                                     .Field("centerOfMass", &Rigidbody::centerOfMass);

}  // namespace cc
