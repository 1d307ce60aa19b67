#pragma once
// WheelCollider: a wheel of the Rigidbody above it, on our own tyre model (wheel.h tells
// how it works and what slip means). Put it on an object at the wheel's place; the
// suspension runs along the body's down axis from that point (plus center). Settings and
// inputs are read at every physics step; the results are those of the last step.
#include "engine/core/component.h"
#include "engine/core/mathf.h"
#include "engine/physics/wheel.h"

namespace cc {

class Collider;
class Rigidbody;
class PhysicsSystem;

// Where the wheel touches the ground, as a drive model reads it.
struct WheelHit {
  Vector3 point{0.0f};
  Vector3 normal{0.0f};
  Vector3 forwardDir{0.0f};   // rolling direction along the ground
  Vector3 sidewaysDir{0.0f};  // the tyre's right along the ground
  float force = 0.0f;         // N the suspension pressed down with
  float forwardSlip = 0.0f;   // m/s, see wheel.h
  float sidewaysSlip = 0.0f;  // m/s, see wheel.h
  Collider* collider = nullptr;  // what it stands on
};

class WheelCollider : public Behaviour {
 public:
  // ---- Settings ----
  float mass = 20.0f;                  // kg; spin inertia m·r²/2
  float radius = 0.5f;                 // m
  float wheelDampingRate = 0.25f;      // N·m per rad/s of spin
  float suspensionDistance = 0.3f;     // m of travel
  float forceAppPointDistance = 0.0f;  // m above the contact where tyre forces act
  float gripLimit = 1.0f;              // most grip a curve may give, N per N of load
  Vector3 center{0.0f};                // local offset of the mount (full compression)
  JointSpring suspensionSpring;
  WheelFrictionCurve forwardFriction{0.4f, 1.0f, 0.8f, 0.5f, 1.0f};
  WheelFrictionCurve sidewaysFriction{0.2f, 1.0f, 0.5f, 0.75f, 1.0f};

  // ---- Inputs ----
  float motorTorque = 0.0f;  // N·m, positive drives forward
  float brakeTorque = 0.0f;  // N·m
  float steerAngle = 0.0f;   // degrees about the body's up axis, positive turns right

  // ---- Results of the last physics step ----
  bool isGrounded() const;
  float rpm() const;
  float sprungMass() const;  // kg of the body it carries
  bool GetGroundHit(WheelHit& hit) const;
  // Wheel centre and orientation (steer, then spin) in the world.
  void GetWorldPose(Vector3& position, Quaternion& rotation) const;
  Rigidbody* attachedRigidbody() const { return attached_.Get(); }

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class PhysicsSystem;
  const Wheel* Simulated() const;
  WheelId id_;
  Ref<Rigidbody> attached_;
};

}  // namespace cc
