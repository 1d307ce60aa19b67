#pragma once
// Colliders: the shapes an object has in the physics world. A collider belongs to the
// nearest Rigidbody on its object or above it and moves with that body; without one it is
// static. Sizes are in the object's local units (its scale applies on top); code may change
// them at any time (a robot widening its detection sphere, a character shrinking its
// capsule), and the world has the change by the next physics step or query. Switching a
// collider off or deactivating its object takes it out of the world.
//
// What the contact callbacks receive: OnCollisionEnter/Stay/Exit get a Collision that
// describes the other side; OnTriggerEnter/Stay/Exit get the other Collider.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/geometry.h"
#include "engine/core/mathf.h"
#include "engine/physics/physics_types.h"

namespace cc {

class Rigidbody;
class PhysicsSystem;
struct ColliderShapes;

// A collider's settable fields as the physics system last saw them: unchanged fields and an
// unmoved object mean nothing to do for it in a step.
struct ColliderFields {
  Vector3 center{0.0f}, size{0.0f};
  float radius = 0.0f, height = 0.0f;
  int direction = 0, meshVersion = 0;
  bool isTrigger = false;
  int layer = 0;
  float friction = 0.0f, bounciness = 0.0f;
  bool operator==(const ColliderFields&) const = default;
};

// How a surface slides and bounces; a touching pair uses the mean of its two materials.
struct PhysicMaterial {
  float dynamicFriction = 0.6f;  // friction while sliding (dimensionless)
  float staticFriction = 0.6f;   // kept for scene files; contacts use dynamicFriction
  float bounciness = 0.0f;       // 0 no bounce … 1 full bounce
  bool operator==(const PhysicMaterial&) const = default;
};

class Collider;

// One of a collider's settings. It reads like the value it holds (`box->size`, or
// `box->size->x` for a part of it) and is set whole (`box->size = {2, 1, 2}`); setting a new
// value tells the physics system, so a collider that stands alone costs nothing in the
// frames it keeps its settings and stays where it is.
template <class T>
class ColliderSetting {
 public:
  ColliderSetting(Collider* owner, T value) : value_(value), owner_(owner) {}
  ColliderSetting(const ColliderSetting&) = delete;
  ColliderSetting& operator=(const ColliderSetting& other) { return *this = other.value_; }
  ColliderSetting& operator=(const T& value);
  operator const T&() const { return value_; }
  const T& value() const { return value_; }
  const T* operator->() const { return &value_; }

  // Arithmetic and comparison as with the value (glm's operators are templates, which a
  // conversion alone would not reach).
  template <class U>
  friend auto operator==(const ColliderSetting& a, const U& b) -> decltype(a.value() == b) {
    return a.value() == b;
  }
  template <class U>
  friend auto operator+(const ColliderSetting& a, const U& b) -> decltype(a.value() + b) { return a.value() + b; }
  template <class U>
  friend auto operator-(const ColliderSetting& a, const U& b) -> decltype(a.value() - b) { return a.value() - b; }
  template <class U>
  friend auto operator*(const ColliderSetting& a, const U& b) -> decltype(a.value() * b) { return a.value() * b; }
  template <class U>
  friend auto operator/(const ColliderSetting& a, const U& b) -> decltype(a.value() / b) { return a.value() / b; }
  template <class U>
  friend auto operator*(const U& a, const ColliderSetting& b) -> decltype(a * b.value()) { return a * b.value(); }

 private:
  T value_;
  Collider* owner_;
};

class Collider : public Behaviour {
 public:
  ColliderSetting<bool> isTrigger{this, false};  // reports overlaps through OnTrigger…, pushes nothing
  ColliderSetting<PhysicMaterial> material{this, {}};

  // A setting changed: the physics system looks at the collider again.
  void SettingChanged();

  // The body this collider moves with; null for a static collider (or before it joined).
  Rigidbody* attachedRigidbody() const { return attached_.Get(); }
  // The world box around the collider as the physics world last placed it.
  Bounds bounds() const;

  void OnEnable() override;
  void OnDisable() override;

 protected:
  // The shape in the object's own frame: kind, sizes (scaled), centre and turn.
  virtual void Describe(ColliderDesc& desc, Vector3 scale) const = 0;
  // The shape's own fields, for the change check.
  virtual void Fields(ColliderFields& fields) const = 0;

 private:
  friend class PhysicsSystem;
  friend struct ColliderShapes;
  bool joined_ = false;  // enabled and known to the system (with or without a world shape)
  ColliderId id_;
  BodyId body_;         // its own static body, or the attached rigidbody's
  Ref<Rigidbody> attached_;
  std::uint64_t serial_ = 0;  // the handle the world reports it by
  ColliderDesc applied_;      // what the world was last told
  std::uint64_t seenVersion_ = ~0ull;
  int meshVersionApplied_ = -1;
  Vector3 appliedScale_{1.0f};
  std::string refusedFor_;  // the reason last logged, so that it is said once
  ColliderFields seenFields_;
  std::uint64_t joinOrder_ = 0;  // when it last joined: the sync visits colliders in this order
  bool riding_ = false;          // on the system's list of colliders that ride a body
  bool moved_ = false;           // standing alone, and its object moved since the last sync
};

class BoxCollider : public Collider {
 public:
  ColliderSetting<Vector3> center{this, Vector3(0.0f)};  // local offset of the box's middle
  ColliderSetting<Vector3> size{this, Vector3(1.0f)};    // local edge lengths

 protected:
  void Describe(ColliderDesc& desc, Vector3 scale) const override;
  void Fields(ColliderFields& f) const override {
    f.center = center;
    f.size = size;
  }
};

class SphereCollider : public Collider {
 public:
  ColliderSetting<Vector3> center{this, Vector3(0.0f)};
  ColliderSetting<float> radius{this, 0.5f};  // local units; the largest scale axis applies

 protected:
  void Describe(ColliderDesc& desc, Vector3 scale) const override;
  void Fields(ColliderFields& f) const override {
    f.center = center;
    f.radius = radius;
  }
};

class CapsuleCollider : public Collider {
 public:
  ColliderSetting<Vector3> center{this, Vector3(0.0f)};
  ColliderSetting<float> radius{this, 0.5f};
  ColliderSetting<float> height{this, 2.0f};  // end to end, caps included
  ColliderSetting<int> direction{this, 1};    // the axis it lies along: 0 X, 1 Y, 2 Z

 protected:
  void Describe(ColliderDesc& desc, Vector3 scale) const override;
  void Fields(ColliderFields& f) const override {
    f.center = center;
    f.radius = radius;
    f.height = height;
    f.direction = direction;
  }
};

// Static geometry as triangles, in the object's local space. A mesh collider under a
// Rigidbody is refused (logged once) and takes no part.
class MeshCollider : public Collider {
 public:
  std::vector<Vector3> vertices;
  std::vector<int> triangles;  // three vertex indices per triangle
  // Replaces the mesh after the collider has joined the world.
  void SetMesh(std::vector<Vector3> newVertices, std::vector<int> newTriangles);

 protected:
  void Describe(ColliderDesc& desc, Vector3 scale) const override;
  void Fields(ColliderFields& f) const override { f.meshVersion = meshVersion_; }

 private:
  friend class PhysicsSystem;
  int meshVersion_ = 0;
};

template <class T>
ColliderSetting<T>& ColliderSetting<T>::operator=(const T& value) {
  if (value_ == value) return *this;
  value_ = value;
  owner_->SettingChanged();
  return *this;
}

// One point of a solid contact, seen from the receiving collider.
struct ContactPoint {
  Vector3 point{0.0f};
  Vector3 normal{0.0f};  // away from the other collider, toward this one
  float separation = 0.0f;  // negative while the shapes overlap
  Collider* thisCollider = nullptr;
  Collider* otherCollider = nullptr;
};

// What OnCollisionEnter/Stay/Exit tell about the other side of a solid contact.
struct Collision {
  Collider* collider = nullptr;    // the other collider
  Rigidbody* rigidbody = nullptr;  // the body it moves with (null: static)
  GameObject* gameObject = nullptr;
  Transform* transform = nullptr;
  Vector3 relativeVelocity{0.0f};  // this side's velocity minus the other's, m/s (on enter: as they met)
  std::vector<ContactPoint> contacts;  // empty on exit
  int contactCount() const { return static_cast<int>(contacts.size()); }
  const ContactPoint& GetContact(int index) const { return contacts.at(static_cast<std::size_t>(index)); }
};

}  // namespace cc
