#pragma once
// The physics world: Bullet rigid bodies with our colliders, layers, queries, contact
// reports and wheels. Everything here is plain library code; the scene components sit
// on top of it. Units and axes: see physics_types.h.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/physics/physics_types.h"
#include "engine/physics/wheel.h"

namespace cc {

namespace detail {
struct WorldImpl;
}

class PhysicsWorld {
 public:
  PhysicsWorld();
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // ---- world ----
  void SetGravity(glm::vec3 gravity);  // m/s², default (0, −9.81, 0)
  // An empty world forgets what earlier scenes left in Bullet's broadphase trees, pair cache
  // counters and solver, so that a scene plays the same whatever was loaded before it.
  // Does nothing while anything is in the world.
  void StartAfresh();
  glm::vec3 Gravity() const;
  // The layer-collision matrix, symmetric, every pair colliding by default.
  void SetLayerCollision(int layerA, int layerB, bool collide);
  bool LayersCollide(int layerA, int layerB) const;
  // Advances the world by dt seconds (one Bullet step) and refreshes ContactEvents().
  void Step(float dt);
  // Pairs that entered, stayed or exited during the last Step, ordered by collider.
  const std::vector<ContactEvent>& ContactEvents() const;
  // Times a body was taken out of the Bullet world and put back because its set of shapes
  // or their kinds changed (a collider moved on its body is updated in place instead).
  std::uint64_t BodyRebuilds() const;

  // ---- bodies ----
  BodyId CreateBody(const BodyDesc& desc);
  void DestroyBody(BodyId body);  // also removes its colliders and wheels
  bool IsValid(BodyId body) const;
  BodyType GetBodyType(BodyId body) const;
  // Dynamic and kinematic bodies switch freely; a static body stays static.
  void SetKinematic(BodyId body, bool kinematic);
  bool IsKinematic(BodyId body) const;
  std::uintptr_t BodyUser(BodyId body) const;

  // Teleport: the body is there now, with no velocity implied.
  void SetPose(BodyId body, glm::vec3 position, glm::quat rotation);
  // Kinematic bodies: reach this pose by the end of the next step, moving there, so
  // that what they push gets the right speed.
  void MoveKinematic(BodyId body, glm::vec3 position, glm::quat rotation);
  glm::vec3 Position(BodyId body) const;
  glm::quat Rotation(BodyId body) const;

  void SetVelocity(BodyId body, glm::vec3 velocity);  // m/s of the centre of mass
  glm::vec3 Velocity(BodyId body) const;
  void SetAngularVelocity(BodyId body, glm::vec3 degreesPerSecond);
  glm::vec3 AngularVelocity(BodyId body) const;        // deg/s, world axes
  glm::vec3 PointVelocity(BodyId body, glm::vec3 worldPoint) const;

  void SetMass(BodyId body, float mass);
  float Mass(BodyId body) const;
  void SetDrag(BodyId body, float drag);
  float Drag(BodyId body) const;
  void SetAngularDrag(BodyId body, float angularDrag);
  float AngularDrag(BodyId body) const;
  void SetUseGravity(BodyId body, bool useGravity);
  bool UseGravity(BodyId body) const;
  void SetConstraints(BodyId body, std::uint32_t constraints);
  std::uint32_t Constraints(BodyId body) const;
  void SetMaxAngularVelocity(BodyId body, float degreesPerSecond);
  // Centre of mass in the body's frame. Until set it follows the solid colliders
  // (their volume-weighted centre); ResetCenterOfMass goes back to that.
  void SetCenterOfMass(BodyId body, glm::vec3 local);
  void ResetCenterOfMass(BodyId body);
  glm::vec3 CenterOfMass(BodyId body) const;
  glm::vec3 WorldCenterOfMass(BodyId body) const;
  glm::vec3 InertiaTensor(BodyId body) const;  // kg·m², diagonal in the body's frame

  void AddForce(BodyId body, glm::vec3 force, ForceMode mode = ForceMode::Force);
  void AddForceAtPosition(BodyId body, glm::vec3 force, glm::vec3 worldPoint,
                          ForceMode mode = ForceMode::Force);
  void AddTorque(BodyId body, glm::vec3 torque, ForceMode mode = ForceMode::Force);

  bool IsSleeping(BodyId body) const;
  void WakeUp(BodyId body);
  void Sleep(BodyId body);

  // ---- colliders ----
  // Fails (returns an invalid handle) on a bad body, a layer outside 0..31, a
  // non-positive size, or a mesh that is empty, has indices out of range, or sits on
  // a body that is not static.
  ColliderId AddCollider(BodyId body, const ColliderDesc& desc);
  // Why AddCollider would refuse this description on a body of that type ("" if it
  // would not), worded for a content error message.
  static std::string CheckCollider(const ColliderDesc& desc, BodyType bodyType);
  void RemoveCollider(ColliderId collider);
  bool IsValid(ColliderId collider) const;
  BodyId BodyOf(ColliderId collider) const;
  const ColliderDesc* Describe(ColliderId collider) const;
  std::uintptr_t ColliderUser(ColliderId collider) const;
  void SetColliderEnabled(ColliderId collider, bool enabled);
  void SetTrigger(ColliderId collider, bool isTrigger);
  void SetColliderLayer(ColliderId collider, int layer);
  void SetColliderCenter(ColliderId collider, glm::vec3 center);
  void SetColliderPose(ColliderId collider, glm::vec3 center, glm::quat rotation);
  void SetColliderMaterial(ColliderId collider, float friction, float bounciness);
  void SetSphereRadius(ColliderId collider, float radius);
  void SetCapsule(ColliderId collider, float radius, float height);
  void SetBoxSize(ColliderId collider, glm::vec3 size);
  // World-space box around the collider, as of its last placement.
  bool Bounds(ColliderId collider, glm::vec3& min, glm::vec3& max) const;

  // ---- queries ----
  // maxDistance may be infinite (capped at kUnlimitedRayLength). A ray or sphere that
  // starts inside a box, sphere or capsule does not hit it; meshes are two-sided surfaces.
  // A ray may look past one body's colliders (`ignore`).
  std::optional<RayHit> Raycast(glm::vec3 origin, glm::vec3 direction,
                                    float maxDistance = std::numeric_limits<float>::infinity(),
                                    std::uint32_t layerMask = kDefaultRaycastLayers,
                                    bool hitTriggers = true, BodyId ignore = {}) const;
  // Every collider along the ray, nearest first.
  std::vector<RayHit> RaycastAll(glm::vec3 origin, glm::vec3 direction,
                                     float maxDistance = std::numeric_limits<float>::infinity(),
                                     std::uint32_t layerMask = kDefaultRaycastLayers,
                                     bool hitTriggers = true) const;
  std::optional<RayHit> SphereCast(glm::vec3 origin, float radius, glm::vec3 direction,
                                       float maxDistance = std::numeric_limits<float>::infinity(),
                                       std::uint32_t layerMask = kDefaultRaycastLayers,
                                       bool hitTriggers = true) const;
  // Colliders touching or inside the sphere, in creation order.
  std::vector<ColliderId> OverlapSphere(glm::vec3 center, float radius,
                                        std::uint32_t layerMask = kDefaultRaycastLayers,
                                        bool hitTriggers = true) const;

  // ---- wheels ----
  WheelId AddWheel(BodyId body, glm::vec3 mount, const WheelSettings& settings = {});
  void RemoveWheel(WheelId wheel);
  Wheel* GetWheel(WheelId wheel);
  const Wheel* GetWheel(WheelId wheel) const;

 private:
  std::unique_ptr<detail::WorldImpl> impl_;
};

}  // namespace cc
