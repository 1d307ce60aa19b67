/*
 * Ties the component to the wheel that the physics world simulates. Enabling joins the physics
 * system and disabling leaves it; in between, the getters look the Wheel up through id_ and hand
 * out the results of its last step. With no simulated wheel they answer false or zero, and the
 * pose comes from the object's own transform. The static records at the end give the fields their
 * string names.
 */
#include "engine/physics/wheel_collider.h"

#include "engine/core/game_object.h"
#include "engine/core/registry.h"
#include "engine/physics/physics_system.h"

namespace cc {

void WheelCollider::OnEnable() { gameObject().engine().System<PhysicsSystem>().Join(*this); }

void WheelCollider::OnDisable() {
  // FindSystem may give null: with no physics system there is nothing to leave.
  if (auto* system = gameObject().engine().FindSystem<PhysicsSystem>()) system->Leave(*this);
}

// Looks the wheel up afresh on each call, because the world owns it and DestroyBody removes it
// along with its body, which would leave a stored pointer dangling. Null means no system or no
// wheel, so callers must test the result.
const Wheel* WheelCollider::Simulated() const {
  auto* system = gameObject().engine().FindSystem<PhysicsSystem>();
  return system ? system->world().GetWheel(id_) : nullptr;
}

bool WheelCollider::isGrounded() const {
  const Wheel* w = Simulated();
  return w && w->IsGrounded();
}

float WheelCollider::rpm() const {
  const Wheel* w = Simulated();
  return w ? w->Rpm() : 0.0f;
}

float WheelCollider::sprungMass() const {
  const Wheel* w = Simulated();
  return w ? w->SprungMass() : 0.0f;
}

// Writes hit only when the wheel is grounded; on false the caller's struct keeps its old contents.
bool WheelCollider::GetGroundHit(WheelHit& hit) const {
  const Wheel* w = Simulated();
  WheelGroundHit ground;
  if (!w || !w->GetGroundHit(ground)) return false;
  hit.point = ground.point;
  hit.normal = ground.normal;
  hit.forwardDir = ground.forwardDir;
  hit.sidewaysDir = ground.sidewaysDir;
  hit.force = ground.force;
  hit.forwardSlip = ground.forwardSlip;
  hit.sidewaysSlip = ground.sidewaysSlip;
  // The world knows the collider just by its user handle; the system turns that into the
  // component.
  hit.collider = gameObject().engine().System<PhysicsSystem>().ColliderFor(ground.user);
  return true;
}

void WheelCollider::GetWorldPose(Vector3& position, Quaternion& rotation) const {
  if (const Wheel* w = Simulated()) {
    w->GetWorldPose(position, rotation);
    return;
  }
  // No wheel yet: the mount point itself, so without suspension travel, steer or spin.
  position = transform().TransformPoint(center);
  rotation = transform().rotation();
}

// Statics in one source file are initialised from top to bottom, so both struct records exist
// before the component below registers fields of those types.
static const auto springRecord = Record<JointSpring>("JointSpring")
                                     .Field("spring", &JointSpring::spring)
                                     .Field("damper", &JointSpring::damper)
                                     .Field("targetPosition", &JointSpring::targetPosition);

static const auto curveRecord = Record<WheelFrictionCurve>("WheelFrictionCurve")
                                    .Field("extremumSlip", &WheelFrictionCurve::extremumSlip)
                                    .Field("extremumValue", &WheelFrictionCurve::extremumValue)
                                    .Field("asymptoteSlip", &WheelFrictionCurve::asymptoteSlip)
                                    .Field("asymptoteValue", &WheelFrictionCurve::asymptoteValue)
                                    .Field("stiffness", &WheelFrictionCurve::stiffness);

static const auto registration = Register<WheelCollider>("WheelCollider")
                                     .Field("mass", &WheelCollider::mass)
                                     .Field("radius", &WheelCollider::radius)
                                     .Field("wheelDampingRate", &WheelCollider::wheelDampingRate)
                                     .Field("suspensionDistance", &WheelCollider::suspensionDistance)
                                     .Field("forceAppPointDistance", &WheelCollider::forceAppPointDistance)
                                     .Field("gripLimit", &WheelCollider::gripLimit)
                                     .Field("center", &WheelCollider::center)
                                     .Field("suspensionSpring", &WheelCollider::suspensionSpring)
                                     .Field("forwardFriction", &WheelCollider::forwardFriction)
                                     .Field("sidewaysFriction", &WheelCollider::sidewaysFriction)
                                     .Field("motorTorque", &WheelCollider::motorTorque)
                                     .Field("brakeTorque", &WheelCollider::brakeTorque)
                                     .Field("steerAngle", &WheelCollider::steerAngle);

}  // namespace cc
