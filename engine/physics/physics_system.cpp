#include "engine/physics/physics_system.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/wheel_collider.h"

namespace cc {

static AutoSystem<PhysicsSystem> autoSystem;

namespace {

template <class T>
void Forget(std::vector<T*>& list, T& item) {
  list.erase(std::remove(list.begin(), list.end(), &item), list.end());
}

int Depth(const Transform& t) {
  int depth = 0;
  for (const Transform* p = t.parent(); p; p = p->parent()) ++depth;
  return depth;
}

bool SamePose(Vector3 p, Quaternion q, Vector3 p2, Quaternion q2) {
  return glm::length(p - p2) < 1e-6f && std::fabs(glm::dot(q, q2)) > 1.0f - 1e-9f;
}

// Where something on an object sits on a body above it (or on the body's own object), and
// how it is turned there: composed from the local poses between the two, never from world
// poses. A body that moves leaves the result bit for bit the same, so the sync sees no
// change (world poses differ by round-off at every step, and each difference would move
// the shapes on the body). Offsets are in the body's unscaled frame, its scale applied.
struct OnBody {
  Vector3 point{0.0f};
  Quaternion turn{1, 0, 0, 0};
};
OnBody PlaceOnBody(const Transform& t, Vector3 localPoint, const Transform& body) {
  OnBody on;
  on.point = localPoint;
  for (const Transform* n = &t; n && n != &body; n = n->parent()) {
    on.point = n->localPosition() + n->localRotation() * (n->localScale() * on.point);
    on.turn = n->localRotation() * on.turn;
  }
  on.point *= body.lossyScale();
  return on;
}

}  // namespace

PhysicsSystem::PhysicsSystem(Engine& engine) : EngineSystem(engine) {}

PhysicsSystem::~PhysicsSystem() = default;

Collider* PhysicsSystem::ColliderFor(std::uintptr_t user) const {
  auto it = bySerial_.find(user);
  return it == bySerial_.end() ? nullptr : it->second.Get();
}

Rigidbody* PhysicsSystem::FindBodyFor(const Transform& t) const {
  for (const Transform* p = &t; p; p = p->parent())
    if (Rigidbody* rb = p->gameObject().GetComponent<Rigidbody>(); rb && rb->body_) return rb;
  return nullptr;
}

// ---- membership ----

void PhysicsSystem::Join(Rigidbody& rb) {
  if (rb.body_) return;
  Transform& t = rb.transform();
  BodyDesc d;
  d.type = rb.isKinematic ? BodyType::Kinematic : BodyType::Dynamic;
  d.position = t.position();
  d.rotation = t.rotation();
  d.mass = rb.mass;
  d.drag = rb.drag;
  d.angularDrag = rb.angularDrag;
  d.useGravity = rb.useGravity;
  d.constraints = rb.constraints;
  d.maxAngularVelocity = rb.maxAngularVelocity;
  rb.body_ = world_.CreateBody(d);
  if (!rb.automaticCenterOfMass) world_.SetCenterOfMass(rb.body_, rb.centerOfMass);
  rb.writtenVersion_ = t.version();
  rb.previousPosition_ = rb.currentPosition_ = d.position;
  rb.previousRotation_ = rb.currentRotation_ = d.rotation;
  bodies_.push_back(&rb);
  // Colliders at or below it that stood alone or rode a body higher up now ride this one.
  for (Collider* c : rb.gameObject().GetComponentsInChildren<Collider>())
    if (c->joined_ && c->attached_.Get() != FindBodyFor(c->transform())) {
      Detach(*c);
      Attach(*c);
    }
}

void PhysicsSystem::Leave(Rigidbody& rb) {
  if (!rb.body_) return;
  Forget(bodies_, rb);
  std::vector<Collider*> riders;
  for (Collider* c : colliders_)
    if (c->attached_.Get() == &rb) riders.push_back(c);
  for (Collider* c : riders) Detach(*c);
  for (WheelCollider* w : wheels_)
    if (w->attached_.Get() == &rb) {
      world_.RemoveWheel(w->id_);
      w->id_ = {};
      w->attached_ = nullptr;
    }
  world_.DestroyBody(rb.body_);
  rb.body_ = {};
  // What it carried falls back to a body above it, or stands alone.
  for (Collider* c : riders) Attach(*c);
}

void PhysicsSystem::Join(Collider& c) {
  if (c.joined_) return;
  if (c.serial_ == 0) c.serial_ = nextSerial_++;
  bySerial_[c.serial_] = &c;
  c.joined_ = true;
  c.joinOrder_ = ++nextJoin_;
  colliders_.push_back(&c);
  Attach(c);
}

void PhysicsSystem::Leave(Collider& c) {
  if (!c.joined_) return;
  Detach(c);
  c.joined_ = false;
  Forget(colliders_, c);
  // Kept until the next step has reported the contacts it ended.
  retiring_.push_back(c.serial_);
}

void PhysicsSystem::Join(WheelCollider& w) {
  if (std::find(wheels_.begin(), wheels_.end(), &w) != wheels_.end()) return;
  wheels_.push_back(&w);
  SyncWheel(w);
}

void PhysicsSystem::Leave(WheelCollider& w) {
  Forget(wheels_, w);
  world_.RemoveWheel(w.id_);
  w.id_ = {};
  w.attached_ = nullptr;
}

// ---- colliders ----

// Describe is the colliders' own business; the system reaches it through this friend.
struct ColliderShapes {
  static void Describe(const Collider& c, ColliderDesc& d, Vector3 scale) { c.Describe(d, scale); }
  static ColliderFields Fields(const Collider& c) {
    ColliderFields f;
    c.Fields(f);
    f.isTrigger = c.isTrigger;
    f.layer = c.gameObject().layer;
    f.friction = c.material->dynamicFriction;
    f.bounciness = c.material->bounciness;
    return f;
  }
};

namespace {

// The collider's description in the frame of the body it joins: its own object's frame for
// a static collider, the rigidbody's object's frame otherwise.
ColliderDesc Describe(const Collider& c, const Rigidbody* rb, std::uint64_t serial) {
  const Transform& t = c.transform();
  ColliderDesc d;
  ColliderShapes::Describe(c, d, glm::abs(t.lossyScale()));
  d.isTrigger = c.isTrigger;
  d.layer = std::clamp(c.gameObject().layer.value(), 0, kLayerCount - 1);
  d.friction = c.material->dynamicFriction;
  d.bounciness = c.material->bounciness;
  d.user = serial;
  if (rb) {
    const OnBody on = PlaceOnBody(t, Vector3(0.0f), rb->transform());
    d.center = on.point + on.turn * d.center;
    d.rotation = on.turn * d.rotation;
  }
  return d;
}

}  // namespace

void PhysicsSystem::Attach(Collider& c) {
  Rigidbody* rb = FindBodyFor(c.transform());
  c.attached_ = rb;
  c.moved_ = false;
  if (rb) {
    // Riders keep the order they joined in, as the sync visits them.
    auto at = std::upper_bound(riders_.begin(), riders_.end(), c.joinOrder_,
                               [](std::uint64_t order, const Collider* r) { return order < r->joinOrder_; });
    riders_.insert(at, &c);
    c.riding_ = true;
  } else {
    standing_.Watch(c.transform());
  }
  c.seenVersion_ = c.transform().version();
  c.seenFields_ = ColliderShapes::Fields(c);
  ColliderDesc d = Describe(c, rb, c.serial_);
  c.appliedScale_ = glm::abs(c.transform().lossyScale());
  if (auto* mesh = dynamic_cast<MeshCollider*>(&c)) c.meshVersionApplied_ = mesh->meshVersion_;
  std::string why = PhysicsWorld::CheckCollider(d, rb ? BodyType::Dynamic : BodyType::Static);
  if (!why.empty()) {
    // Said once per problem: the collider takes no part until its fields change.
    if (why != c.refusedFor_) Log(c.transform().Path() + ": " + c.TypeName() + ": " + why);
    c.refusedFor_ = why;
    c.applied_ = d;
    c.applied_.vertices.clear();
    c.applied_.indices.clear();
    return;
  }
  if (rb) {
    c.body_ = rb->body_;
  } else {
    BodyDesc stand;
    stand.type = BodyType::Static;
    stand.position = c.transform().position();
    stand.rotation = c.transform().rotation();
    c.body_ = world_.CreateBody(stand);
  }
  c.id_ = world_.AddCollider(c.body_, d);
  c.refusedFor_.clear();
  c.applied_ = d;
  c.applied_.vertices.clear();
  c.applied_.indices.clear();
}

void PhysicsSystem::Detach(Collider& c) {
  if (c.id_) world_.RemoveCollider(c.id_);
  if (c.body_ && !c.attached_ && world_.GetBodyType(c.body_) == BodyType::Static) world_.DestroyBody(c.body_);
  c.id_ = {};
  c.body_ = {};
  c.attached_ = nullptr;
  if (c.riding_) {
    Forget(riders_, c);
    c.riding_ = false;
  }
}

void PhysicsSystem::SyncCollider(Collider& c, bool force) {
  c.moved_ = false;
  const Transform& t = c.transform();
  const std::uint64_t version = t.version();
  const bool moved = force || version != c.seenVersion_;
  // Most colliders of a scene stand still and keep their settings: nothing to do.
  ColliderFields fields = ColliderShapes::Fields(c);
  if (!moved && fields == c.seenFields_ && !(c.attached_ && !c.attached_->body_)) return;
  c.seenFields_ = fields;
  // The body a collider rides changes only with the object tree (bodies joining and leaving
  // move their riders themselves).
  Rigidbody* rb = moved && treeChanged_ ? FindBodyFor(t) : c.attached_.Get();
  auto* mesh = dynamic_cast<MeshCollider*>(&c);
  bool rebuild = rb != c.attached_.Get() || (c.attached_ && !c.attached_->body_);
  if (mesh) {
    // Meshes are rebuilt, never edited: on a new mesh or a new scale.
    rebuild = rebuild || mesh->meshVersion_ != c.meshVersionApplied_ || glm::abs(t.lossyScale()) != c.appliedScale_;
    if (rebuild) {
      Detach(c);
      Attach(c);
    } else if (c.id_) {
      if (moved) world_.SetPose(c.body_, t.position(), t.rotation());
      if (c.isTrigger != c.applied_.isTrigger) world_.SetTrigger(c.id_, c.applied_.isTrigger = c.isTrigger);
      int layer = std::clamp(c.gameObject().layer.value(), 0, kLayerCount - 1);
      if (layer != c.applied_.layer) world_.SetColliderLayer(c.id_, c.applied_.layer = layer);
    }
    c.seenVersion_ = version;
    return;
  }
  if (rebuild) {
    Detach(c);
    Attach(c);
    return;
  }
  ColliderDesc d = Describe(c, rb, c.serial_);
  const bool acceptable = PhysicsWorld::CheckCollider(d, rb ? BodyType::Dynamic : BodyType::Static).empty();
  if (!c.id_ || !acceptable) {
    // Refused before, or refused now: Attach says why (once) or joins it again.
    const ColliderDesc& a = c.applied_;
    if (c.id_ || d.shape != a.shape || d.size != a.size || d.radius != a.radius || d.height != a.height ||
        d.layer != a.layer) {
      Detach(c);
      Attach(c);
    }
    c.seenVersion_ = version;
    return;
  }
  if (!rb && moved) world_.SetPose(c.body_, t.position(), t.rotation());
  const ColliderDesc& a = c.applied_;
  if (d.isTrigger != a.isTrigger) world_.SetTrigger(c.id_, d.isTrigger);
  if (d.layer != a.layer) world_.SetColliderLayer(c.id_, d.layer);
  if (d.center != a.center || d.rotation != a.rotation) world_.SetColliderPose(c.id_, d.center, d.rotation);
  switch (d.shape) {
    case ShapeType::Box:
      if (d.size != a.size) world_.SetBoxSize(c.id_, d.size);
      break;
    case ShapeType::Sphere:
      if (d.radius != a.radius) world_.SetSphereRadius(c.id_, d.radius);
      break;
    case ShapeType::Capsule:
      if (d.radius != a.radius || d.height != a.height) world_.SetCapsule(c.id_, d.radius, d.height);
      break;
    case ShapeType::Mesh:
      break;
  }
  if (d.friction != a.friction || d.bounciness != a.bounciness)
    world_.SetColliderMaterial(c.id_, d.friction, d.bounciness);
  c.applied_ = d;
  c.seenVersion_ = version;
}

// ---- bodies ----

void PhysicsSystem::Refresh(Rigidbody& rb) {
  if (rb.body_) SyncBody(rb);
}

void PhysicsSystem::SyncBody(Rigidbody& rb) {
  const BodyId id = rb.body_;
  world_.SetKinematic(id, rb.isKinematic);
  world_.SetMass(id, rb.mass);
  world_.SetDrag(id, rb.drag);
  world_.SetAngularDrag(id, rb.angularDrag);
  world_.SetUseGravity(id, rb.useGravity);
  world_.SetConstraints(id, rb.constraints);
  world_.SetMaxAngularVelocity(id, rb.maxAngularVelocity);
  if (rb.automaticCenterOfMass)
    world_.ResetCenterOfMass(id);
  else
    world_.SetCenterOfMass(id, rb.centerOfMass);
  Transform& t = rb.transform();
  if (t.version() == rb.writtenVersion_) return;
  // Somebody moved the object (or one above it): the body goes there.
  if (rb.isKinematic)
    world_.MoveKinematic(id, t.position(), t.rotation());
  else
    world_.SetPose(id, t.position(), t.rotation());
  rb.writtenVersion_ = t.version();
  rb.previousPosition_ = rb.currentPosition_ = t.position();
  rb.previousRotation_ = rb.currentRotation_ = t.rotation();
}

void PhysicsSystem::WriteBack() {
  // Parents first, so that a body below another keeps the pose physics gave it.
  std::vector<std::pair<int, Rigidbody*>> order;
  order.reserve(bodies_.size());
  for (Rigidbody* rb : bodies_) order.emplace_back(Depth(rb->transform()), rb);
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [depth, rb] : order) {
    Vector3 p = world_.Position(rb->body_);
    Quaternion q = world_.Rotation(rb->body_);
    rb->previousPosition_ = rb->currentPosition_;
    rb->previousRotation_ = rb->currentRotation_;
    rb->currentPosition_ = p;
    rb->currentRotation_ = q;
    Transform& t = rb->transform();
    // Kinematic bodies follow their transforms; physics never moves them, so writing their
    // step pose back would undo a parent that moved during the same step.
    if (!rb->isKinematic && !SamePose(p, q, t.position(), t.rotation())) t.SetPositionAndRotation(p, q);
    rb->writtenVersion_ = t.version();
  }
}

void PhysicsSystem::Render() {
  const TimeState& time = engine_.time();
  const float step = std::max(time.fixedDeltaTime, 1e-6f);
  const float ahead = static_cast<float>(std::max(0.0, time.time - time.fixedTime));
  for (Rigidbody* rb : bodies_) {
    if (rb->interpolation == RigidbodyInterpolation::None || rb->isKinematic) continue;
    Transform& t = rb->transform();
    if (t.version() != rb->writtenVersion_) continue;  // moved by game code since: leave it
    Vector3 p;
    Quaternion q;
    if (rb->interpolation == RigidbodyInterpolation::Interpolate) {
      float a = std::clamp(ahead / step, 0.0f, 1.0f);
      p = glm::mix(rb->previousPosition_, rb->currentPosition_, a);
      q = glm::slerp(rb->previousRotation_, rb->currentRotation_, a);
    } else {
      p = rb->currentPosition_ + world_.Velocity(rb->body_) * std::min(ahead, step);
      q = rb->currentRotation_;
    }
    t.SetPositionAndRotation(p, q);
    rb->writtenVersion_ = t.version();
  }
}

// ---- wheels ----

void PhysicsSystem::SyncWheel(WheelCollider& w) {
  Rigidbody* rb = treeChanged_ || !w.attached_ || !w.attached_->body_ ? FindBodyFor(w.transform()) : w.attached_.Get();
  if (rb != w.attached_.Get() || (w.id_ && !world_.GetWheel(w.id_))) {
    world_.RemoveWheel(w.id_);
    w.id_ = rb ? world_.AddWheel(rb->body_, Vector3(0.0f)) : WheelId{};
    w.attached_ = rb;
  }
  Wheel* sim = world_.GetWheel(w.id_);
  if (!sim) return;
  WheelSettings& s = sim->settings;
  s.radius = w.radius;
  s.mass = w.mass;
  s.suspensionDistance = w.suspensionDistance;
  s.forceAppPointDistance = w.forceAppPointDistance;
  s.wheelDampingRate = w.wheelDampingRate;
  s.gripLimit = w.gripLimit;
  s.suspensionSpring = w.suspensionSpring;
  s.forwardFriction = w.forwardFriction;
  s.sidewaysFriction = w.sidewaysFriction;
  sim->mount = PlaceOnBody(w.transform(), w.center, rb->transform()).point;
  sim->layer = std::clamp(w.gameObject().layer.value(), 0, kLayerCount - 1);
  sim->motorTorque = w.motorTorque;
  sim->brakeTorque = std::max(w.brakeTorque, 0.0f);
  sim->steerAngle = w.steerAngle;
}

// ---- the step ----

// The standing colliders whose objects moved (or an object above them, or their parent
// changed), or whose settings or layer changed, are due in the next frame pass; an object
// with none left stops being watched.
void PhysicsSystem::TakeStandingMoves() {
  for (Transform* t : standing_.TakeMoved()) {
    bool standing = false;
    for (auto& component : t->gameObject().components())
      if (auto* c = dynamic_cast<Collider*>(component.get()); c && c->joined_ && !c->riding_) {
        if (!c->moved_) due_.push_back(c);
        c->moved_ = true;
        standing = true;
      }
    if (!standing) standing_.Unwatch(*t);
  }
}

void PhysicsSystem::SyncScene(bool everything) {
  // Each kind of pass keeps its own mark: the steps' passes leave out the colliders that
  // stand alone, so a change they saw may still be news to the once-a-frame pass.
  std::uint64_t& seen = everything ? treeSeenByFrame_ : treeSeenByStep_;
  treeChanged_ = engine_.hierarchyVersion() != seen;
  seen = engine_.hierarchyVersion();
  for (Rigidbody* rb : bodies_) SyncBody(*rb);
  // The riders, and once a frame the standing colliders that changed, in the order they
  // joined. The city's thousands of standing colliders cost nothing while they keep still.
  due_.clear();
  if (everything) TakeStandingMoves();
  if (due_.empty()) {
    due_ = riders_;
  } else {
    due_.insert(due_.end(), riders_.begin(), riders_.end());
    std::sort(due_.begin(), due_.end(), [](const Collider* a, const Collider* b) { return a->joinOrder_ < b->joinOrder_; });
  }
  // From a copy: a collider that changes body leaves one list and joins the other.
  for (Collider* c : due_)
    if (c->joined_ && (c->riding_ || c->moved_)) SyncCollider(*c, false);
  for (WheelCollider* w : wheels_) SyncWheel(*w);
}

// Colliders without a body (the city's buildings, trigger zones) are looked at once a frame,
// and only those that changed; those riding bodies at every step, since their bodies move.
void PhysicsSystem::EndFrame() { SyncScene(true); }

void PhysicsSystem::FixedStep(float dt) {
  SyncScene(false);
  world_.Step(dt);
  WriteBack();
  Deliver();
  for (std::uint64_t serial : retiring_) {
    auto it = bySerial_.find(serial);
    if (it != bySerial_.end() && !(it->second && it->second->joined_)) bySerial_.erase(it);
  }
  retiring_.clear();
}

namespace {

// The objects that hear about a collider's contacts: its own, and its rigidbody's when that
// sits higher up.
// The objects that hear about a collider's contacts: its own, and its rigidbody's when that
// sits higher up.
int Listeners(Collider& collider, CallbackBit bit, Component** out, int room) {
  GameObject* targets[2] = {&collider.gameObject(), nullptr};
  if (Rigidbody* rb = collider.attachedRigidbody(); rb && &rb->gameObject() != targets[0])
    targets[1] = &rb->gameObject();
  int n = 0;
  for (GameObject* target : targets) {
    if (!target || !target->activeInHierarchy()) continue;
    for (auto& c : target->components())
      if (c->Implements(bit) && n < room) out[n++] = c.get();
  }
  return n;
}

// Components are only removed at the end of the frame, so the list stays good while the
// callbacks run (even when they add components or switch objects off).
template <class F>
void Tell(Engine& engine, Component* const* listeners, int count, const char* callback, F&& call) {
  for (int i = 0; i < count; ++i) engine.Guard(*listeners[i], callback, [&] { call(*listeners[i]); });
}

Collision MakeCollision(Collider& self, Collider& other, const ContactEvent& e, bool selfIsA) {
  Collision col;
  col.collider = &other;
  col.rigidbody = other.attachedRigidbody();
  col.gameObject = &other.gameObject();
  col.transform = &other.transform();
  col.relativeVelocity = selfIsA ? e.relativeVelocity : -e.relativeVelocity;
  col.contacts.reserve(e.points.size());
  for (const ContactSample& s : e.points) {
    ContactPoint p;
    p.point = s.point;
    p.normal = selfIsA ? s.normal : -s.normal;
    p.separation = s.separation;
    p.thisCollider = &self;
    p.otherCollider = &other;
    col.contacts.push_back(p);
  }
  return col;
}

}  // namespace

void PhysicsSystem::Deliver() {
  // Nothing a callback can do changes this list before the next step.
  const std::vector<ContactEvent>& events = world_.ContactEvents();
  constexpr int kRoom = 32;
  Component* forA[kRoom];
  Component* forB[kRoom];
  for (const ContactEvent& e : events) {
    Collider* a = ColliderFor(e.userA);
    Collider* b = ColliderFor(e.userB);
    if (!a || !b) continue;
    const CallbackBit bit = e.trigger ? kCbTrigger : kCbCollision;
    const int na = Listeners(*a, bit, forA, kRoom);
    const int nb = Listeners(*b, bit, forB, kRoom);
    if (na + nb == 0) continue;
    if (e.trigger) {
      const char* name = e.phase == ContactPhase::Enter  ? "OnTriggerEnter"
                         : e.phase == ContactPhase::Stay ? "OnTriggerStay"
                                                         : "OnTriggerExit";
      auto call = [&](Collider& other) {
        return [&, phase = e.phase](Component& c) {
          if (phase == ContactPhase::Enter) c.OnTriggerEnter(other);
          else if (phase == ContactPhase::Stay) c.OnTriggerStay(other);
          else c.OnTriggerExit(other);
        };
      };
      Tell(engine_, forA, na, name, call(*b));
      Tell(engine_, forB, nb, name, call(*a));
      continue;
    }
    const char* name = e.phase == ContactPhase::Enter  ? "OnCollisionEnter"
                       : e.phase == ContactPhase::Stay ? "OnCollisionStay"
                                                       : "OnCollisionExit";
    auto send = [&](Collider& self, Collider& other, bool selfIsA, Component* const* to, int count) {
      if (count == 0) return;
      Collision col = MakeCollision(self, other, e, selfIsA);
      Tell(engine_, to, count, name, [&](Component& c) {
        if (e.phase == ContactPhase::Enter) c.OnCollisionEnter(col);
        else if (e.phase == ContactPhase::Stay) c.OnCollisionStay(col);
        else c.OnCollisionExit(col);
      });
    };
    send(*a, *b, true, forA, na);
    send(*b, *a, false, forB, nb);
  }
}

}  // namespace cc
