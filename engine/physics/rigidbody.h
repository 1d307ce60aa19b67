#pragma once
// Rigidbody: puts an object under physics. A dynamic body moves its object after every
// physics step; a kinematic one follows its object (moving the transform moves it, and it
// pushes what it meets) and is never pushed. The colliders on its object and below it make
// its shape. The fields are applied at every physics step, so code may change them at any
// time; velocities and forces act at once. Units: m, kg, s; angles and spin in degrees.
#include "engine/core/component.h"
#include "engine/core/mathf.h"
#include "engine/physics/physics_types.h"

namespace cc {

class PhysicsSystem;

// Smoothing of the drawn pose between physics steps.
enum class RigidbodyInterpolation { None, Interpolate, Extrapolate };

class Rigidbody : public Component {
 public:
  // ---- Scene fields ----
  float mass = 1.0f;           // kg
  float drag = 0.0f;           // 1/s: the velocity loses drag·dt of itself each step
  float angularDrag = 0.05f;   // 1/s: the same for spin
  bool useGravity = true;
  bool isKinematic = false;
  RigidbodyInterpolation interpolation = RigidbodyInterpolation::None;
  RigidbodyConstraints constraints = kConstraintNone;  // freeze flags, world axes
  float maxAngularVelocity = 401.07f;  // deg/s (7 rad/s)
  // The centre of mass follows the colliders (their volume-weighted middle) while this is
  // true; otherwise it is centerOfMass, in the object's frame. SetCenterOfMass sets both.
  bool automaticCenterOfMass = true;
  Vector3 centerOfMass{0.0f};

  // ---- Motion, at once ----
  Vector3 velocity() const;
  void SetVelocity(Vector3 v);
  Vector3 angularVelocity() const;  // deg/s, world axes
  void SetAngularVelocity(Vector3 degreesPerSecond);
  Vector3 GetPointVelocity(Vector3 worldPoint) const;
  // Teleports body and object.
  Vector3 position() const;
  void SetPosition(Vector3 p);
  Quaternion rotation() const;
  void SetRotation(Quaternion q);
  // Kinematic: moves there during the next step, pushing what is in the way. Dynamic:
  // teleports.
  void MovePosition(Vector3 p);
  void MoveRotation(Quaternion q);

  void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);
  void AddRelativeForce(Vector3 force, ForceMode mode = ForceMode::Force);  // in the body's frame
  void AddForceAtPosition(Vector3 force, Vector3 worldPoint, ForceMode mode = ForceMode::Force);
  void AddTorque(Vector3 torque, ForceMode mode = ForceMode::Force);
  void AddRelativeTorque(Vector3 torque, ForceMode mode = ForceMode::Force);

  void SetCenterOfMass(Vector3 local);
  void ResetCenterOfMass();
  Vector3 worldCenterOfMass() const;
  Vector3 inertiaTensor() const;  // kg·m², diagonal in the body's frame

  bool IsSleeping() const;
  void Sleep();
  void WakeUp();

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class PhysicsSystem;
  friend class Physics;  // queries that look past a body
  BodyId body_;
  std::uint64_t writtenVersion_ = ~0ull;  // the transform's version after the system last wrote it
  Vector3 previousPosition_{0.0f}, currentPosition_{0.0f};  // the last two steps, for interpolation
  Quaternion previousRotation_{1, 0, 0, 0}, currentRotation_{1, 0, 0, 0};
};

}  // namespace cc
