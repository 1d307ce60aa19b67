#pragma once
// Bullet-side records of the physics world. Only the physics sources include this.

#include <cmath>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

// Bullet's own inline code trips GCC's maybe-uninitialized check (btBoxShape::getPlane);
// the warning is about their header, not about us.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>
#include <LinearMath/btAabbUtil2.h>
#pragma GCC diagnostic pop

#include "engine/physics/physics_types.h"
#include "engine/physics/wheel.h"

namespace cc::detail {

inline btVector3 ToBt(glm::vec3 v) { return btVector3(v.x, v.y, v.z); }
inline glm::vec3 ToGlm(const btVector3& v) { return glm::vec3(v.x(), v.y(), v.z()); }
inline btQuaternion ToBt(glm::quat q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline glm::quat ToGlm(const btQuaternion& q) { return glm::quat(q.w(), q.x(), q.y(), q.z()); }

// Marks Bullet objects and shapes that belong to a PhysicsWorld, so that the global
// Bullet hooks leave anybody else's objects alone.
inline constexpr int kOwnTag = 0x43435048;
enum ObjectKind : int { kKindBody = 1, kKindCollider = 2 };

inline bool IsOwn(const btCollisionObject* o) { return o && o->getUserIndex2() == kOwnTag; }
inline bool Finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

struct WorldImpl;
struct BodyRec;

struct ColliderRec {
  ColliderId id;
  std::uint32_t serial = 0;  // creation order: stable pair keys and report order
  BodyRec* body = nullptr;
  ColliderDesc desc;
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btTriangleIndexVertexArray> meshData;
  // Triggers and the colliders of static bodies are objects of their own.
  std::unique_ptr<btCollisionObject> object;
  bool objectInWorld = false;
  int childIndex = -1;  // place in the body's compound shape, or −1
};

struct WheelRec {
  WheelId id;
  BodyRec* body = nullptr;
  Wheel wheel;
};

struct BodyRec {
  WorldImpl* world = nullptr;
  BodyId id;
  BodyDesc desc;
  // Kinematic and dynamic bodies: a Bullet rigid body whose own frame sits at the
  // centre of mass, turned like the body; its shape is the compound of the solid
  // colliders, or an empty shape while there are none.
  std::unique_ptr<btRigidBody> rigid;
  std::unique_ptr<btDefaultMotionState> motion;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btEmptyShape> empty;
  bool rigidInWorld = false;
  bool built = false;  // Rebuild has run once: the Bullet body's pose and motion are the body's
  // Pose of the body origin: the truth for static bodies, cached for the others.
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 com{0.0f};
  glm::vec3 bulletCom{0.0f};  // the centre of mass the Bullet body was last built around
  bool comSet = false;
  glm::vec3 inertia{1.0f};
  std::vector<ColliderRec*> colliders;
  std::vector<WheelRec*> wheels;
  glm::vec3 velocityBefore{0.0f};

  bool IsRigid() const { return rigid != nullptr; }
};

template <typename T, typename Id>
class SlotMap {
 public:
  Id Insert(std::unique_ptr<T> item) {
    std::uint32_t index;
    if (!free_.empty()) {
      index = free_.back();
      free_.pop_back();
    } else {
      index = static_cast<std::uint32_t>(slots_.size());
      slots_.push_back({});
    }
    Slot& slot = slots_[index];
    slot.generation = slot.generation + 1;
    if (slot.generation == 0) slot.generation = 1;
    slot.item = std::move(item);
    return Id{index, slot.generation};
  }
  T* Find(Id id) const {
    if (id.generation == 0 || id.index >= slots_.size()) return nullptr;
    const Slot& slot = slots_[id.index];
    return slot.generation == id.generation ? slot.item.get() : nullptr;
  }
  std::unique_ptr<T> Remove(Id id) {
    if (!Find(id)) return nullptr;
    Slot& slot = slots_[id.index];
    std::unique_ptr<T> item = std::move(slot.item);
    free_.push_back(id.index);
    return item;
  }
  template <typename F>
  void ForEach(F&& f) const {
    for (const Slot& slot : slots_)
      if (slot.item) f(*slot.item);
  }

 private:
  struct Slot {
    std::unique_ptr<T> item;
    std::uint32_t generation = 0;
  };
  std::vector<Slot> slots_;
  std::vector<std::uint32_t> free_;
};

// Which collider a Bullet object (plus a compound child index) stands for.
ColliderRec* ColliderOfObject(const btCollisionObject* object, int childIndex);
// Which collider a wrapper handed to a Bullet callback stands for (index: the
// compound child index Bullet passes along).
ColliderRec* ColliderOfWrapper(const btCollisionObjectWrapper* wrapper, int index);
BodyRec* BodyOfObject(const btCollisionObject* object);
// The closest solid collider a wheel on `layer` can stand on between from and to,
// ignoring the wheel's own body. fraction is 0..1 along the ray.
bool WheelRay(const WorldImpl& world, const BodyRec& own, int layer, const btVector3& from, const btVector3& to,
              RayHit& hit, float& fraction);

struct PairRec {
  ColliderId a, b;
  BodyId bodyA, bodyB;
  std::uintptr_t userA = 0, userB = 0, bodyUserA = 0, bodyUserB = 0;
  bool trigger = false;
  std::vector<ContactSample> points;
  glm::vec3 relativeVelocity{0.0f};
};

// Lets a pair through the broadphase only where bodies, triggers and layers allow.
class OverlapFilter : public btOverlapFilterCallback {
 public:
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

struct WorldImpl {
  WorldImpl();
  ~WorldImpl();

  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  std::unique_ptr<btDiscreteDynamicsWorld> world;
  std::unique_ptr<OverlapFilter> filter;

  SlotMap<BodyRec, BodyId> bodies;
  SlotMap<ColliderRec, ColliderId> colliders;
  SlotMap<WheelRec, WheelId> wheels;
  std::vector<BodyRec*> wheeledBodies;
  std::vector<BodyRec*> rigidBodies;  // kinematic and dynamic: the ones a step looks at
  std::uint32_t nextSerial = 1;
  std::uint32_t layerMatrix[kLayerCount];
  glm::vec3 gravity{0.0f, -9.81f, 0.0f};
  float dampingStep = 0.02f;  // the step the Bullet damping factors were worked out for
  mutable bool aabbsStale = false;
  mutable int restingLeaves = -1;  // size of the broadphase's resting tree when last balanced for queries
  std::uint64_t rebuilds = 0;  // of bodies built before

  std::unordered_map<std::uint64_t, PairRec> pairs;  // touching after the last step
  // Pairs close enough for Bullet to track, with their relative velocity when they
  // first came that close: Bullet starts slowing an approach before the shapes touch,
  // and a landing should report how fast it came in, not what was left of that.
  std::unordered_map<std::uint64_t, glm::vec3> approach;
  std::vector<ContactEvent> events;

  bool LayersCollide(int a, int b) const {
    return (layerMatrix[a & 31] >> (b & 31)) & 1u;
  }
  // Placement of a body's colliders and of the body itself in the Bullet world.
  void Rebuild(BodyRec& body);
  // Colliders moved on their body: places, centre of mass and inertia updated in place.
  void Repose(BodyRec& body);
  void UpdateMassProperties(BodyRec& body);
  void ApplyMass(BodyRec& body);
  void ApplyDamping(BodyRec& body);
  void ApplyConstraints(BodyRec& body);
  void ApplyGravityFlag(BodyRec& body);
  void RemoveFromWorld(BodyRec& body);
  void WakeTouching(const btCollisionObject* object);
  void PlaceStandalone(BodyRec& body);  // moves triggers / static colliders with the body
  btTransform BulletTransform(const BodyRec& body, glm::vec3 position, glm::quat rotation) const;
  void ReadPose(BodyRec& body) const;   // refresh position/rotation from Bullet
  void EnforceLimits(BodyRec& body);    // frozen axes and the spin cap
  void RefreshAabbs() const;
  void RefilterAll();

  void PreTick(float dt);
  void CollectContacts();
};

// Points Bullet's filters and callbacks at our records (bullet_hooks.cpp).
void InstallBulletHooks(WorldImpl& world);

struct WheelSolver {
  // Runs every wheel of one body for a step of dt seconds.
  static void StepBody(WorldImpl& world, BodyRec& body, float dt);
  // Shares `mass` out over the enabled wheels so that their loads balance.
  static void SprungMasses(BodyRec& body, float mass);
};

}  // namespace cc::detail
