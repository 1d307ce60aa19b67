#pragma once
// Our own tyre model: a wheel hangs under a Bullet rigid body on a ray-cast suspension
// and pushes the body with spring, damper and tyre friction forces. The world owns the
// wheels (PhysicsWorld::AddWheel) and runs them at the start of every physics step.
//
// What "slip" means here (the friction curves read these numbers, in m/s):
//   forwardSlip  = ω·r − v_f: how fast the tread slides over the ground along the rolling
//                  direction. ω is the wheel's spin in rad/s, r its radius, v_f the ground
//                  speed along the tyre. 0 rolls freely; positive spins faster than the
//                  ground passes (driving, wheelspin); a locked wheel reads −v_f.
//   sidewaysSlip = v_s: how fast the tyre slides across, positive toward its right.
// Slip speeds rather than ratios keep a standstill well defined and give a driven tyre
// the same few tenths of a metre per second of creep at any speed. Both are measured
// against the velocity the body will have at the end of the step before the tyres act
// (gravity and forces already added), relative to the ground's own motion.

#include <cstdint>

#include "engine/physics/physics_types.h"

namespace cc {

// Grip as a function of slip (m/s): a two-piece spline from (0, 0) rising to
// (extremumSlip, extremumValue), where its slope is zero, then easing to
// (asymptoteSlip, asymptoteValue), where its slope is zero again, flat beyond.
// The curve is the same for negative slip (it reads |slip|).
struct WheelFrictionCurve {
  float extremumSlip = 0.4f;    // slip at the grip peak, m/s (see above)
  float extremumValue = 1.0f;   // grip at the peak: newtons of tyre force per newton of load
  float asymptoteSlip = 0.8f;   // slip from which the grip stays flat, m/s
  float asymptoteValue = 0.5f;  // grip from asymptoteSlip on, N per N of load
  float stiffness = 1.0f;       // multiplies the whole curve (dimensionless)

  // The spline alone, without stiffness.
  float Shape(float slip) const;
  // What the curve says: Shape(slip) · stiffness.
  float Evaluate(float slip) const { return Shape(slip) * stiffness; }
};

struct JointSpring {
  float spring = 35000.0f;      // N/m: push per metre of compression past the target position
  float damper = 4500.0f;       // N·s/m: push per m/s of compression speed
  float targetPosition = 0.5f;  // where the wheel rests: 0 fully extended, 1 fully compressed
};

// Tuning of one wheel; everything a scene or a drive model sets.
struct WheelSettings {
  float radius = 0.5f;                 // m
  float mass = 20.0f;                  // kg; spin inertia is that of a solid disc, m·r²/2
  float suspensionDistance = 0.3f;     // m of travel, full compression to full extension
  float forceAppPointDistance = 0.0f;  // m above the contact point where tyre forces act
  float wheelDampingRate = 0.25f;      // N·m per rad/s of spin lost to the bearings
  float gripLimit = 1.0f;              // most grip a curve may give, N per N of load, before stiffness
  JointSpring suspensionSpring;
  WheelFrictionCurve forwardFriction{0.4f, 1.0f, 0.8f, 0.5f, 1.0f};
  WheelFrictionCurve sidewaysFriction{0.2f, 1.0f, 0.5f, 0.75f, 1.0f};
};

struct WheelGroundHit {
  glm::vec3 point{0.0f};        // where the tyre touches the ground
  glm::vec3 normal{0.0f};       // ground normal there
  glm::vec3 forwardDir{0.0f};   // the tyre's rolling direction along the ground
  glm::vec3 sidewaysDir{0.0f};  // the tyre's right along the ground
  float force = 0.0f;           // N the suspension pressed the wheel down with this step
  float forwardSlip = 0.0f;     // see the top of this file
  float sidewaysSlip = 0.0f;
  ColliderId collider;          // what the wheel stands on
  BodyId body;
  std::uintptr_t user = 0;      // that collider's user handle
};

namespace detail {
struct WheelSolver;
}

class Wheel {
 public:
  // Settings and inputs: set them any time, they take effect at the next step.
  WheelSettings settings;
  glm::vec3 mount{0.0f};   // body frame, m: the wheel centre at full compression
  int layer = 0;           // the ground it can stand on follows the layer-collision matrix
  bool enabled = true;     // a disabled wheel neither touches nor pushes
  float motorTorque = 0.0f;  // N·m on the axle, positive drives forward
  float brakeTorque = 0.0f;  // N·m, the most the brake can hold against the spin (≥ 0)
  float steerAngle = 0.0f;   // degrees about the body's up axis, positive turns right

  // Results of the last step.
  bool IsGrounded() const { return grounded_; }
  bool GetGroundHit(WheelGroundHit& out) const {
    if (grounded_) out = hit_;
    return grounded_;
  }
  float Rpm() const;                                // spin, revolutions per minute
  float AngularVelocity() const { return omega_; }  // spin, rad/s
  float SprungMass() const { return sprungMass_; }  // kg of the body this wheel carries
  float Extension() const { return extension_; }    // m below the mount, 0..suspensionDistance
  float SpinAngle() const { return spinAngle_; }    // degrees, wrapped into [0, 360)
  // World position of the wheel centre and its orientation (steer, then spin).
  void GetWorldPose(glm::vec3& position, glm::quat& rotation) const {
    position = worldCenter_;
    rotation = worldRotation_;
  }

 private:
  friend struct detail::WheelSolver;
  bool grounded_ = false;
  WheelGroundHit hit_;
  float omega_ = 0.0f;
  float sprungMass_ = 0.0f;
  float extension_ = 0.0f;
  float spinAngle_ = 0.0f;
  glm::vec3 worldCenter_{0.0f};
  glm::quat worldRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  // Per-step working values of the solver.
  float load_ = 0.0f;
  float longLimit_ = 0.0f, latLimit_ = 0.0f;
  float longImpulse_ = 0.0f, latImpulse_ = 0.0f, brakeImpulse_ = 0.0f;
};

}  // namespace cc
