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
//    The damper is never allowed to push harder than it takes to stop the travel within
//    the step, which keeps stiff settings stable at 50 steps per second. A wheel pressed
//    past full compression stops the body like a solid contact would.
// 2. Tyre. Where the wheel touches, the ground's plane gets a rolling and a sideways
//    direction. The wheel spins on its own axle (inertia m·r²/2): motor torque spins it,
//    the brake holds it, the bearing damping slows it. The slips (defined in wheel.h) read
//    the two friction curves; grip × stiffness × load is the most force each direction
//    may give, grip first capped at gripLimit, because a curve that keeps climbing (the
//    car's asymptote of 5000) means "never lets go", not a 5000 g tyre.
// 3. Forces as impulses. Each step solves, like a contact solver, for the impulses that
//    would make the tyre roll without sliding — longitudinally against the wheel's spin,
//    sideways against the body — and clamps them to the friction ellipse of the two
//    limits. A tyre never pushes more than it takes to stop sliding: a parked car stays
//    put without creeping or shaking, and huge grip values cannot overshoot. When the
//    ellipse clips, the force leans toward the direction that slides most; a locked wheel
//    spends its grip on the skid and has little left sideways, which is what lets a car
//    slide under the handbrake. Four passes over the wheels share the work between them.
// 4. Forces act at the contact point, raised by forceAppPointDistance. Drive models lower
//    the centre of mass toward the contact height so that cornering cannot roll the car.
// 5. Sleeping bodies keep their wheels' last results; a motor torque wakes them.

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
constexpr float kSlipSpeedFloor = 0.1f;  // m/s; see the slip definitions in wheel.h

// How much the velocity of `rb` at `rel` along `dir` changes per unit of impulse there.
btScalar ImpulseDenominator(const btRigidBody& rb, const btVector3& rel, const btVector3& dir) {
  if (rb.getInvMass() == 0.0f) return 0.0f;
  btVector3 lin = dir * rb.getLinearFactor();
  btVector3 spin = (rb.getInvInertiaTensorWorld() * rel.cross(lin)) * rb.getAngularFactor();
  return rb.getInvMass() * lin.dot(dir) + spin.dot(rel.cross(dir));
}

struct Contact {
  Wheel* wheel = nullptr;
  btVector3 rel, forward, side;
  btRigidBody* ground = nullptr;  // a dynamic body under the wheel, pushed back
  btVector3 groundRel;
  btScalar kForward = 0, kSide = 0;
  btScalar inertia = 1;
};

}  // namespace

void WheelSolver::SprungMasses(BodyRec& b, float mass) {
  // Loads that balance about the centre of mass: the least-squares split of the mass
  // with Σm = M, Σm·x = 0, Σm·z = 0 (x, z: wheel positions from the centre of mass).
  glm::dmat3 aat(0.0);
  int n = 0;
  for (WheelRec* w : b.wheels) {
    if (!w->wheel.enabled) continue;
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
    if (!w->wheel.enabled) continue;
    double m = y.x + y.y * (w->wheel.mount.x - b.com.x) + y.z * (w->wheel.mount.z - b.com.z);
    w->wheel.load_ = static_cast<float>(std::max(m, 0.0));  // parked here until the sprung mass is set
    total += std::max(m, 0.0);
  }
  for (WheelRec* w : b.wheels) {
    if (!w->wheel.enabled) continue;
    float share = total > 0.0 ? static_cast<float>(w->wheel.load_ * mass / total) : mass / n;
    w->wheel.load_ = share;
  }
}


void WheelSolver::StepBody(WorldImpl& world, BodyRec& b, float dt) {
  btRigidBody* rb = b.rigid.get();
  if (!rb || !b.rigidInWorld || b.wheels.empty()) return;
  bool dynamic = b.desc.type == BodyType::Dynamic;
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
  float mass = dynamic ? b.desc.mass : 0.0f;
  SprungMasses(b, mass);
  const float weight = dynamic ? rb->getGravity().length() : 0.0f;  // m/s² pulling this body

  Contact contacts[16];
  int contactCount = 0;

  for (WheelRec* wr : b.wheels) {
    Wheel& w = wr->wheel;
    if (!w.enabled) {
      w.grounded_ = false;
      continue;
    }
    WheelSettings& s = w.settings;
    const float radius = std::max(s.radius, 1e-3f);
    const float travel = std::max(s.suspensionDistance, 0.0f);
    const btScalar inertia = std::max(0.5f * s.mass * radius * radius, 1e-4f);
    w.sprungMass_ = w.load_;
    w.longImpulse_ = w.latImpulse_ = w.brakeImpulse_ = 0.0f;
    w.longLimit_ = w.latLimit_ = 0.0f;

    const btVector3 mountWorld = t * ToBt(w.mount - b.com);
    const btQuaternion steer(up, glm::radians(w.steerAngle));
    const btVector3 wheelForward = quatRotate(steer, bodyForward);

    // Spin from the motor and the bearings, before the tyre speaks.
    w.omega_ += w.motorTorque * dt / inertia;
    w.omega_ *= std::max(0.0f, 1.0f - std::max(s.wheelDampingRate, 0.0f) * dt / inertia);

    RaycastHit hit;
    float fraction = 1.0f;
    const float rayLength = travel + radius;
    bool touching = WheelRay(world, b, w.layer, mountWorld, mountWorld - up * rayLength, hit, fraction);
    if (!touching) {
      w.grounded_ = false;
      w.hit_ = WheelHit{};
      w.extension_ = travel;
      w.worldCenter_ = ToGlm(mountWorld - up * travel);
      w.load_ = 0.0f;
      continue;
    }
    const float distance = fraction * rayLength;
    const float extension = std::clamp(distance - radius, 0.0f, travel);
    const float compression = travel - extension;
    btVector3 normal = ToBt(hit.normal);
    if (normal.dot(up) < 0.0f) normal = -normal;
    const btVector3 contactPoint = ToBt(hit.point);
    const btVector3 forcePoint = contactPoint + up * s.forceAppPointDistance;
    const btVector3 rel = forcePoint - com;

    btRigidBody* groundRigid = nullptr;
    btVector3 groundRel(0, 0, 0);
    if (BodyRec* gb = world.bodies.Find(hit.body); gb && gb->rigid && gb != &b) {
      groundRigid = gb->rigid.get();
      groundRel = forcePoint - groundRigid->getCenterOfMassPosition();
    }
    btRigidBody* pushedGround =
        groundRigid && world.bodies.Find(hit.body)->desc.type == BodyType::Dynamic ? groundRigid : nullptr;
    auto relativeVelocity = [&]() {
      btVector3 v = rb->getVelocityInLocalPoint(rel);
      if (groundRigid) v -= groundRigid->getVelocityInLocalPoint(groundRel);
      return v;
    };

    // Suspension.
    float pushed = 0.0f;  // impulse along up, N·s
    if (dynamic) {
      btScalar kUp = ImpulseDenominator(*rb, rel, up);
      if (pushedGround) kUp += ImpulseDenominator(*pushedGround, groundRel, up);
      const float closing = -relativeVelocity().dot(up);  // compression speed, m/s
      const SuspensionSpring& spring = s.suspensionSpring;
      float springForce =
          w.sprungMass_ * weight + spring.spring * (compression - std::clamp(spring.targetPosition, 0.0f, 1.0f) * travel);
      float damperImpulse = spring.damper * closing * dt;
      if (kUp > 0.0f) {
        float stop = std::fabs(closing) / kUp;
        damperImpulse = std::clamp(damperImpulse, -stop, stop);
      }
      pushed = std::max(0.0f, springForce * dt + damperImpulse);
      if (distance < radius && kUp > 0.0f) {
        // Bottomed out: what is still closing after the spring stops like a solid contact.
        float stillClosing = closing - pushed * kUp;
        if (stillClosing > 0.0f) pushed += stillClosing / kUp;
      }
      rb->applyImpulse(up * pushed, rel);
      if (pushedGround) pushedGround->applyImpulse(-up * pushed, groundRel);
    }
    const float load = pushed / dt;

    // The tyre's frame on the ground.
    btVector3 forward = wheelForward - normal * wheelForward.dot(normal);
    if (forward.length2() < 1e-8f) forward = basis.getColumn(0).cross(normal);  // standing on its nose
    forward.normalize();
    const btVector3 side = normal.cross(forward);  // the tyre's right

    const btVector3 v = relativeVelocity();
    const float vForward = v.dot(forward);
    const float vSide = v.dot(side);
    const float slipBase = std::max(std::fabs(vForward), kSlipSpeedFloor);
    const float forwardSlip = (w.omega_ * radius - vForward) / slipBase;
    const float sidewaysSlip = vSide / slipBase;

    w.grounded_ = true;
    w.extension_ = extension;
    w.worldCenter_ = ToGlm(mountWorld - up * extension);
    w.hit_.point = hit.point;
    w.hit_.normal = ToGlm(normal);
    w.hit_.forwardDir = ToGlm(forward);
    w.hit_.sidewaysDir = ToGlm(side);
    w.hit_.force = load;
    w.hit_.forwardSlip = forwardSlip;
    w.hit_.sidewaysSlip = sidewaysSlip;
    w.hit_.collider = hit.collider;
    w.hit_.body = hit.body;
    w.hit_.user = hit.user;
    w.load_ = load;

    if (!dynamic) {
      w.omega_ = vForward / radius;  // carried along: it just rolls
      continue;
    }
    const float gripCap = std::max(s.gripLimit, 0.0f);
    w.longLimit_ = std::min(s.forwardFriction.Shape(forwardSlip), gripCap) *
                   std::max(s.forwardFriction.stiffness, 0.0f) * load * dt;
    w.latLimit_ = std::min(s.sidewaysFriction.Shape(sidewaysSlip), gripCap) *
                  std::max(s.sidewaysFriction.stiffness, 0.0f) * load * dt;
    if (contactCount < 16) {
      Contact& c = contacts[contactCount++];
      c.wheel = &w;
      c.rel = rel;
      c.forward = forward;
      c.side = side;
      c.ground = pushedGround;
      c.groundRel = groundRel;
      c.kForward = ImpulseDenominator(*rb, rel, forward);
      c.kSide = ImpulseDenominator(*rb, rel, side);
      if (pushedGround) {
        c.kForward += ImpulseDenominator(*pushedGround, groundRel, forward);
        c.kSide += ImpulseDenominator(*pushedGround, groundRel, side);
      }
      c.inertia = inertia;
    }
  }

  if (dynamic) {
    for (int pass = 0; pass < kSolverPasses; ++pass) {
      for (int i = 0; i < contactCount; ++i) {
        Contact& c = contacts[i];
        Wheel& w = *c.wheel;
        const float radius = std::max(w.settings.radius, 1e-3f);
        btVector3 v = rb->getVelocityInLocalPoint(c.rel);
        if (c.ground) v -= c.ground->getVelocityInLocalPoint(c.groundRel);
        // Impulses that would leave the tyre rolling without sliding.
        btScalar kLong = c.kForward + radius * radius / c.inertia;
        float wantLong = kLong > 0.0f ? (w.omega_ * radius - v.dot(c.forward)) / kLong : 0.0f;
        float wantLat = c.kSide > 0.0f ? -v.dot(c.side) / c.kSide : 0.0f;
        float newLong = w.longLimit_ > 0.0f ? w.longImpulse_ + wantLong : 0.0f;
        float newLat = w.latLimit_ > 0.0f ? w.latImpulse_ + wantLat : 0.0f;
        float ellipse = 0.0f;
        if (w.longLimit_ > 0.0f) ellipse += (newLong / w.longLimit_) * (newLong / w.longLimit_);
        if (w.latLimit_ > 0.0f) ellipse += (newLat / w.latLimit_) * (newLat / w.latLimit_);
        if (ellipse > 1.0f) {
          float scale = 1.0f / std::sqrt(ellipse);
          newLong *= scale;
          newLat *= scale;
        }
        float dLong = newLong - w.longImpulse_;
        float dLat = newLat - w.latImpulse_;
        w.longImpulse_ = newLong;
        w.latImpulse_ = newLat;
        btVector3 impulse = c.forward * dLong + c.side * dLat;
        rb->applyImpulse(impulse, c.rel);
        if (c.ground) c.ground->applyImpulse(-impulse, c.groundRel);
        w.omega_ -= dLong * radius / c.inertia;
      }
      // The brakes hold the spin, up to their torque.
      for (WheelRec* wr : b.wheels) {
        Wheel& w = wr->wheel;
        if (!w.enabled || !(w.brakeTorque > 0.0f)) continue;
        const float radius = std::max(w.settings.radius, 1e-3f);
        const float inertia = std::max(0.5f * w.settings.mass * radius * radius, 1e-4f);
        float capacity = w.brakeTorque * dt;
        float wanted = std::clamp(w.brakeImpulse_ - w.omega_ * inertia, -capacity, capacity);
        w.omega_ += (wanted - w.brakeImpulse_) / inertia;
        w.brakeImpulse_ = wanted;
      }
    }
    rb->setLinearVelocity(rb->getLinearVelocity() - linAhead);
    rb->setAngularVelocity(rb->getAngularVelocity() - angAhead);
  }

  for (WheelRec* wr : b.wheels) {
    Wheel& w = wr->wheel;
    if (!w.enabled) continue;
    float spin = std::fmod(w.spinAngle_ + glm::degrees(w.omega_ * dt), 360.0f);
    w.spinAngle_ = spin < 0.0f ? spin + 360.0f : spin;
    glm::quat steerRot = glm::angleAxis(glm::radians(w.steerAngle), glm::vec3(0.0f, 1.0f, 0.0f));
    glm::quat spinRot = glm::angleAxis(glm::radians(w.spinAngle_), glm::vec3(1.0f, 0.0f, 0.0f));
    w.worldRotation_ = bodyRotation * steerRot * spinRot;
  }
}

}  // namespace detail
}  // namespace cc
