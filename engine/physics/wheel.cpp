#include "engine/physics/wheel.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/physics_internal.h"

// How our wheels work, and why.
//
// 1. Suspension. A ray from the mount point along the body's down axis, suspensionDistance
//    plus radius long, finds the ground. The spring is preloaded with the weight the wheel
//    carries (its sprung mass × gravity), so every car sits at its targetPosition whatever
//    it weighs, and spring only sets how stiffly it leaves it. The sprung masses split the
//    body's mass over the wheels so that their loads balance about the centre of mass
//    (the smallest such split: equal shares for a symmetric car, by lever arm for a bike).
//    Springs and dampers all read the body as it came into the step and push along the
//    ground's normal (a tilted body is not shoved sideways by its own springs). The
//    damper never pushes harder than it takes to stop the travel within the step, which
//    keeps stiff settings stable at 50 steps per second. A wheel pressed past full
//    compression stops its corner like a solid contact.
// 2. Tyre. Where the wheel touches, the ground's plane gets a rolling and a sideways
//    direction. The wheel spins on its own axle (inertia m·r²/2): motor torque spins it,
//    the brake holds it, the bearing damping slows it. The slips (wheel.h) give the
//    tread's sliding velocity. Combined slip: that velocity, measured in each curve's
//    extremum slip, is one point on both curves; the tyre's grip blends the two curves'
//    values by the sliding direction and pushes against the sliding. So a rolling tyre
//    pushed sideways grips sideways, a spinning or locked one spends its grip along its
//    length and has little left across — which is what lets a car slide under the
//    handbrake. Grip is capped at gripLimit before stiffness: a curve that keeps climbing
//    (the car's asymptote of 5000) means "never lets go", not a 5000 g tyre.
// 3. Forces as impulses. Each step solves, like a contact solver, for the impulses that
//    would make the tyre roll without sliding — longitudinally against the wheel's spin,
//    sideways against the body — each clamped to what the grip gives in that direction.
//    A tyre never pushes more than it takes to stop sliding: a parked car stays put
//    without creeping or shaking, and huge grip values cannot overshoot. Four passes over
//    the wheels, in alternating order, share the work without favouring a side.
// 4. Forces act at the contact point, raised by forceAppPointDistance. Drive models lower
//    the centre of mass toward the contact height so that cornering cannot roll the car.
// 5. A tread sliding slower than 0.1 m/s sticks, with up to the curves' peak grip, fading
//    to the curves' own value as it reaches 0.1 m/s: parked cars stay put on slopes.
// 6. Sleeping bodies keep their wheels' last results; a motor torque wakes them.

namespace cc {

float WheelFrictionCurve::Shape(float slip) const {
  float x = std::fabs(slip);
  if (std::isnan(x) || x <= 0.0f) return 0.0f;
  if (x < extremumSlip) {
    float t = x / extremumSlip;
    return extremumValue * t * (2.0f - t);  // slope zero at the extremum
  }
  if (x < asymptoteSlip && asymptoteSlip > extremumSlip) {
    float u = (x - extremumSlip) / (asymptoteSlip - extremumSlip);
    return extremumValue + (asymptoteValue - extremumValue) * u * u * (3.0f - 2.0f * u);
  }
  return asymptoteValue;
}

float Wheel::Rpm() const { return omega_ * 60.0f / (2.0f * glm::pi<float>()); }

namespace detail {

namespace {

constexpr int kSolverPasses = 4;
constexpr float kStickSpeed = 0.1f;  // m/s of tread sliding below which a tyre sticks

// How much the velocity of `rb` at `rel` along `dir` changes per unit of impulse there.
btScalar ImpulseDenominator(const btRigidBody& rb, const btVector3& rel, const btVector3& dir) {
  if (rb.getInvMass() == 0.0f) return 0.0f;
  btVector3 lin = dir * rb.getLinearFactor();
  btVector3 spin = (rb.getInvInertiaTensorWorld() * rel.cross(lin)) * rb.getAngularFactor();
  return rb.getInvMass() * lin.dot(dir) + spin.dot(rel.cross(dir));
}

struct Contact {
  Wheel* wheel = nullptr;
  btVector3 rel{0, 0, 0}, normal{0, 1, 0}, forward{0, 0, 1}, side{1, 0, 0};
  btRigidBody* groundBody = nullptr;  // any rigid body under the wheel
  btRigidBody* ground = nullptr;      // the same when it is dynamic: it gets pushed back
  btVector3 groundRel{0, 0, 0};
  btScalar kForward = 0, kSide = 0;
  btScalar inertia = 1;
  float pushed = 0.0f;       // suspension impulse, N·s
  bool bottomedOut = false;  // pressed past full compression
  btScalar kNormal = 0;
  float stopImpulse = 0.0f;  // what the bump stop added, N·s

  btVector3 RelativeVelocity(const btRigidBody& body) const {
    btVector3 v = body.getVelocityInLocalPoint(rel);
    if (groundBody) v -= groundBody->getVelocityInLocalPoint(groundRel);
    return v;
  }
};

}  // namespace

// A wheel with a setting or an input that is not a number takes no part (rather than
// spreading the NaN through its body).
static bool Sane(const Wheel& w) {
  const WheelSettings& s = w.settings;
  const float values[] = {s.radius, s.mass, s.suspensionDistance, s.forceAppPointDistance, s.wheelDampingRate,
                          s.gripLimit, s.suspensionSpring.spring, s.suspensionSpring.damper,
                          s.suspensionSpring.targetPosition, s.forwardFriction.extremumSlip,
                          s.forwardFriction.extremumValue, s.forwardFriction.asymptoteSlip,
                          s.forwardFriction.asymptoteValue, s.forwardFriction.stiffness,
                          s.sidewaysFriction.extremumSlip, s.sidewaysFriction.extremumValue,
                          s.sidewaysFriction.asymptoteSlip, s.sidewaysFriction.asymptoteValue,
                          s.sidewaysFriction.stiffness, w.motorTorque, w.brakeTorque, w.steerAngle,
                          w.mount.x, w.mount.y, w.mount.z};
  for (float v : values)
    if (!std::isfinite(v)) return false;
  return true;
}

void WheelSolver::SprungMasses(BodyRec& b, float mass) {
  // Loads that balance about the centre of mass: the least-squares split of the mass
  // with Σm = M, Σm·x = 0, Σm·z = 0 (x, z: wheel positions from the centre of mass).
  glm::dmat3 aat(0.0);
  int n = 0;
  for (WheelRec* w : b.wheels) {
    if (!w->wheel.enabled || !Sane(w->wheel)) continue;
    glm::dvec3 a(1.0, w->wheel.mount.x - b.com.x, w->wheel.mount.z - b.com.z);
    aat += glm::outerProduct(a, a);
    ++n;
  }
  if (n == 0) return;
  double eps = 1e-9 * (1.0 + aat[0][0] + aat[1][1] + aat[2][2]);
  for (int i = 0; i < 3; ++i) aat[i][i] += eps;
  glm::dvec3 y = glm::inverse(aat) * glm::dvec3(mass, 0.0, 0.0);
  double total = 0.0;
  for (WheelRec* w : b.wheels) {
    if (!w->wheel.enabled || !Sane(w->wheel)) continue;
    double m = y.x + y.y * (w->wheel.mount.x - b.com.x) + y.z * (w->wheel.mount.z - b.com.z);
    w->wheel.load_ = static_cast<float>(std::max(m, 0.0));  // parked here until the sprung mass is set
    total += std::max(m, 0.0);
  }
  for (WheelRec* w : b.wheels) {
    if (!w->wheel.enabled || !Sane(w->wheel)) continue;
    float share = total > 0.0 ? static_cast<float>(w->wheel.load_ * mass / total) : mass / n;
    w->wheel.load_ = share;
  }
}


void WheelSolver::StepBody(WorldImpl& world, BodyRec& b, float dt) {
  btRigidBody* rb = b.rigid.get();
  if (!rb || !b.rigidInWorld || b.wheels.empty()) return;
  const bool dynamic = b.desc.type == BodyType::Dynamic;
  if (dynamic && !rb->isActive()) {
    bool driven = false;
    for (WheelRec* w : b.wheels) driven = driven || (w->wheel.enabled && w->wheel.motorTorque != 0.0f);
    if (!driven) return;
    rb->activate(true);
  }

  btTransform t;
  if (dynamic)
    t = rb->getWorldTransform();
  else
    b.motion->getWorldTransform(t);
  const btMatrix3x3& basis = t.getBasis();
  const btVector3 up = basis.getColumn(1);
  const btVector3 bodyForward = basis.getColumn(2);
  const glm::quat bodyRotation = glm::normalize(ToGlm(t.getRotation()));
  const btVector3 com = t.getOrigin();
  SprungMasses(b, dynamic ? b.desc.mass : 0.0f);
  const float weight = dynamic ? rb->getGravity().length() : 0.0f;  // m/s² pulling this body

  Contact contacts[16];
  int contactCount = 0;

  // Pass 1: find the ground and push the body up off it.
  for (WheelRec* wr : b.wheels) {
    Wheel& w = wr->wheel;
    w.grounded_ = false;
    if (!w.enabled || !Sane(w)) continue;
    WheelSettings& s = w.settings;
    const float radius = std::max(s.radius, 1e-3f);
    const float travel = std::max(s.suspensionDistance, 0.0f);
    const btScalar inertia = std::max(0.5f * s.mass * radius * radius, 1e-4f);
    w.sprungMass_ = w.load_;
    w.longImpulse_ = w.latImpulse_ = w.brakeImpulse_ = 0.0f;
    w.longLimit_ = w.latLimit_ = 0.0f;
    w.load_ = 0.0f;

    // Spin from the motor and the bearings, before the tyre speaks.
    w.omega_ += w.motorTorque * dt / inertia;
    w.omega_ *= std::max(0.0f, 1.0f - std::max(s.wheelDampingRate, 0.0f) * dt / inertia);

    const btVector3 mountWorld = t * ToBt(w.mount - b.com);
    RayHit hit;
    float fraction = 1.0f;
    const float rayLength = travel + radius;
    if (!WheelRay(world, b, w.layer, mountWorld, mountWorld - up * rayLength, hit, fraction)) {
      w.hit_ = WheelGroundHit{};
      w.extension_ = travel;
      w.worldCenter_ = ToGlm(mountWorld - up * travel);
      continue;
    }
    const float distance = fraction * rayLength;
    const float extension = std::clamp(distance - radius, 0.0f, travel);
    const float compression = travel - extension;
    btVector3 normal = ToBt(hit.normal);
    if (normal.dot(up) < 0.0f) normal = -normal;
    const btVector3 forcePoint = ToBt(hit.point) + up * s.forceAppPointDistance;
    const btVector3 rel = forcePoint - com;

    Contact& c = contacts[contactCount < 16 ? contactCount++ : 15];
    c = Contact{};
    c.wheel = &w;
    c.rel = rel;
    c.normal = normal;
    c.inertia = inertia;
    if (BodyRec* gb = world.bodies.Find(hit.body); gb && gb->rigid && gb != &b) {
      c.groundBody = gb->rigid.get();
      c.groundRel = forcePoint - c.groundBody->getCenterOfMassPosition();
      if (gb->desc.type == BodyType::Dynamic) c.ground = c.groundBody;
    }

    // The suspension pushes along the ground's normal, as hard as the spring and the
    // damper say; the spring is measured along its own travel.
    float pushed = 0.0f;  // N·s
    if (dynamic) {
      btScalar kNormal = ImpulseDenominator(*rb, rel, normal);
      if (c.ground) kNormal += ImpulseDenominator(*c.ground, c.groundRel, normal);
      const float closing = -c.RelativeVelocity(*rb).dot(normal);  // m/s, now
      const JointSpring& spring = s.suspensionSpring;
      const float target = std::clamp(spring.targetPosition, 0.0f, 1.0f) * travel;
      const float springForce = w.sprungMass_ * weight + spring.spring * (compression - target);
      float damperImpulse = spring.damper * closing * dt;
      if (kNormal > 0.0f) {
        const float stop = std::fabs(closing) / kNormal;
        damperImpulse = std::clamp(damperImpulse, -stop, stop);
      }
      pushed = std::max(0.0f, springForce * dt + damperImpulse);
      c.pushed = pushed;
      c.bottomedOut = distance < radius;
      c.kNormal = kNormal;
    }

    w.grounded_ = true;
    w.load_ = pushed / dt;
    w.extension_ = extension;
    w.worldCenter_ = ToGlm(mountWorld - up * extension);
    w.hit_ = WheelGroundHit{};
    w.hit_.point = hit.point;
    w.hit_.normal = ToGlm(normal);
    w.hit_.force = w.load_;
    w.hit_.collider = hit.collider;
    w.hit_.body = hit.body;
    w.hit_.user = hit.user;
  }
  // Every spring and damper read the body as it came into the step; now they push.
  for (int i = 0; i < contactCount; ++i) {
    const Contact& c = contacts[i];
    if (c.pushed <= 0.0f) continue;
    rb->applyImpulse(c.normal * c.pushed, c.rel);
    if (c.ground) c.ground->applyImpulse(-c.normal * c.pushed, c.groundRel);
  }
  // A wheel pressed past full compression stops the body at its corner like a solid
  // contact, gravity's pull this step included; solved corner by corner on the body as
  // the others left it, so that four bottomed wheels do not each stop the whole car.
  if (dynamic) {
    const btVector3 pullAhead = rb->getTotalForce() * rb->getInvMass() * dt;
    for (int pass = 0; pass < kSolverPasses; ++pass) {
      for (int i = 0; i < contactCount; ++i) {
        Contact& c = contacts[i];
        if (!c.bottomedOut || c.kNormal <= 0.0f) continue;
        const float closing = -(c.RelativeVelocity(*rb) + pullAhead).dot(c.normal);
        const float add = std::max(closing / c.kNormal, -c.stopImpulse);
        if (add == 0.0f) continue;
        c.stopImpulse += add;
        rb->applyImpulse(c.normal * add, c.rel);
        if (c.ground) c.ground->applyImpulse(-c.normal * add, c.groundRel);
      }
    }
    for (int i = 0; i < contactCount; ++i) {
      Wheel& w = *contacts[i].wheel;
      w.load_ += contacts[i].stopImpulse / dt;
      w.hit_.force = w.load_;
    }
  }

  // Work with the velocity the body will have at the end of the step before the tyres
  // act: gravity and the step's forces included, so that a car parked on a slope is held
  // against what gravity is about to do, not against what it did.
  btVector3 linAhead(0, 0, 0), angAhead(0, 0, 0);
  if (dynamic) {
    linAhead = rb->getTotalForce() * rb->getInvMass() * dt;
    angAhead = rb->getInvInertiaTensorWorld() * rb->getTotalTorque() * dt;
    rb->setLinearVelocity(rb->getLinearVelocity() + linAhead);
    rb->setAngularVelocity(rb->getAngularVelocity() + angAhead);
  }

  // Pass 2: the tyre's frame, its slips and what its grip allows.
  for (int i = 0; i < contactCount; ++i) {
    Contact& c = contacts[i];
    Wheel& w = *c.wheel;
    const WheelSettings& s = w.settings;
    const float radius = std::max(s.radius, 1e-3f);
    const btVector3 wheelForward = quatRotate(btQuaternion(up, glm::radians(w.steerAngle)), bodyForward);
    btVector3 forward = wheelForward - c.normal * wheelForward.dot(c.normal);
    if (forward.length2() < 1e-8f) forward = basis.getColumn(0).cross(c.normal);  // standing on its nose
    forward.normalize();
    c.forward = forward;
    c.side = c.normal.cross(forward);  // the tyre's right

    const btVector3 v = c.RelativeVelocity(*rb);
    const float vForward = v.dot(c.forward);
    const float forwardSlip = w.omega_ * radius - vForward;
    const float sidewaysSlip = v.dot(c.side);
    w.hit_.forwardDir = ToGlm(c.forward);
    w.hit_.sidewaysDir = ToGlm(c.side);
    w.hit_.forwardSlip = forwardSlip;
    w.hit_.sidewaysSlip = sidewaysSlip;
    if (!dynamic) {
      w.omega_ = vForward / radius;  // carried along: it just rolls
      continue;
    }
    // Combined slip: the tread's sliding speed, measured in each curve's own extremum,
    // picks a point on both curves; the force points against the sliding and its size
    // blends the two curves by that direction.
    const float sliding = std::hypot(forwardSlip, sidewaysSlip);
    if (sliding > 1e-6f) {
      const float xf = std::max(s.forwardFriction.extremumSlip, 1e-4f);
      const float xs = std::max(s.sidewaysFriction.extremumSlip, 1e-4f);
      const float combined = std::hypot(forwardSlip / xf, sidewaysSlip / xs);
      const float gripCap = std::max(s.gripLimit, 0.0f);
      const float gf = std::min(s.forwardFriction.Shape(combined * xf), gripCap) *
                       std::max(s.forwardFriction.stiffness, 0.0f);
      const float gs = std::min(s.sidewaysFriction.Shape(combined * xs), gripCap) *
                       std::max(s.sidewaysFriction.stiffness, 0.0f);
      const float df = std::fabs(forwardSlip) / sliding, ds = std::fabs(sidewaysSlip) / sliding;
      const float grip = std::hypot(gf * df, gs * ds);
      w.longLimit_ = grip * df * w.load_ * dt;
      w.latLimit_ = grip * ds * w.load_ * dt;
    }
    // Sticking: a tread all but still on the ground holds with up to the curves' peak,
    // fading out as it starts to slide. Without it a soft curve lets a parked car creep
    // down a slope at the few cm/s it takes to build that grip.
    if (sliding < kStickSpeed) {
      const float stick = 1.0f - sliding / kStickSpeed;
      const float cap = std::max(s.gripLimit, 0.0f);
      const float peakF = std::min(std::max(s.forwardFriction.extremumValue, s.forwardFriction.asymptoteValue), cap) *
                          std::max(s.forwardFriction.stiffness, 0.0f);
      const float peakS = std::min(std::max(s.sidewaysFriction.extremumValue, s.sidewaysFriction.asymptoteValue), cap) *
                          std::max(s.sidewaysFriction.stiffness, 0.0f);
      w.longLimit_ = std::max(w.longLimit_, stick * peakF * w.load_ * dt);
      w.latLimit_ = std::max(w.latLimit_, stick * peakS * w.load_ * dt);
    }
    c.kForward = ImpulseDenominator(*rb, c.rel, c.forward);
    c.kSide = ImpulseDenominator(*rb, c.rel, c.side);
    if (c.ground) {
      c.kForward += ImpulseDenominator(*c.ground, c.groundRel, c.forward);
      c.kSide += ImpulseDenominator(*c.ground, c.groundRel, c.side);
    }
  }

  if (dynamic) {
    for (int pass = 0; pass < kSolverPasses; ++pass) {
      // Alternate the order so that no wheel always has the first word.
      for (int n = 0; n < contactCount; ++n) {
        Contact& c = contacts[pass % 2 == 0 ? n : contactCount - 1 - n];
        Wheel& w = *c.wheel;
        const float radius = std::max(w.settings.radius, 1e-3f);
        const btVector3 v = c.RelativeVelocity(*rb);
        // Impulses that would leave the tyre rolling without sliding, within what its
        // grip gives in each direction.
        const btScalar kLong = c.kForward + radius * radius / c.inertia;
        const float wantLong = kLong > 0.0f ? (w.omega_ * radius - v.dot(c.forward)) / kLong : 0.0f;
        const float wantLat = c.kSide > 0.0f ? -v.dot(c.side) / c.kSide : 0.0f;
        const float newLong = std::clamp(w.longImpulse_ + wantLong, -w.longLimit_, w.longLimit_);
        const float newLat = std::clamp(w.latImpulse_ + wantLat, -w.latLimit_, w.latLimit_);
        const float dLong = newLong - w.longImpulse_;
        const float dLat = newLat - w.latImpulse_;
        w.longImpulse_ = newLong;
        w.latImpulse_ = newLat;
        const btVector3 impulse = c.forward * dLong + c.side * dLat;
        rb->applyImpulse(impulse, c.rel);
        if (c.ground) c.ground->applyImpulse(-impulse, c.groundRel);
        w.omega_ -= dLong * radius / c.inertia;
      }
      // The brakes hold the spin, up to their torque.
      for (WheelRec* wr : b.wheels) {
        Wheel& w = wr->wheel;
        if (!w.enabled || !(w.brakeTorque > 0.0f) || !Sane(w)) continue;
        const float radius = std::max(w.settings.radius, 1e-3f);
        const float inertia = std::max(0.5f * w.settings.mass * radius * radius, 1e-4f);
        const float capacity = w.brakeTorque * dt;
        const float wanted = std::clamp(w.brakeImpulse_ - w.omega_ * inertia, -capacity, capacity);
        w.omega_ += (wanted - w.brakeImpulse_) / inertia;
        w.brakeImpulse_ = wanted;
      }
    }
    rb->setLinearVelocity(rb->getLinearVelocity() - linAhead);
    rb->setAngularVelocity(rb->getAngularVelocity() - angAhead);
  }

  for (WheelRec* wr : b.wheels) {
    Wheel& w = wr->wheel;
    if (!w.enabled || !Sane(w)) continue;
    const float spin = std::fmod(w.spinAngle_ + glm::degrees(w.omega_ * dt), 360.0f);
    w.spinAngle_ = spin < 0.0f ? spin + 360.0f : spin;
    const glm::quat steerRot = glm::angleAxis(glm::radians(w.steerAngle), glm::vec3(0.0f, 1.0f, 0.0f));
    const glm::quat spinRot = glm::angleAxis(glm::radians(w.spinAngle_), glm::vec3(1.0f, 0.0f, 0.0f));
    w.worldRotation_ = bodyRotation * steerRot * spinRot;
  }
}

}  // namespace detail
}  // namespace cc
