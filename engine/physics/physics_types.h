#pragma once
// Plain data shared by the physics world, its queries and its contact reports.
// Space: left-handed, Y up, Z forward, X right. Lengths in metres, masses in kg,
// forces in newtons, torques in N·m, angles and angular rates in degrees.

#include <cstdint>
#include <limits>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace cc {

inline constexpr int kLayerCount = 32;
inline constexpr int kIgnoreRaycastLayer = 2;
// Every layer but "ignore raycast": what rays, sphere casts and overlaps test by default.
inline constexpr std::uint32_t kDefaultRaycastLayers = ~(1u << kIgnoreRaycastLayer);
inline constexpr std::uint32_t kAllLayers = 0xffffffffu;
// Rays asked for "no limit" stop here: 10 km covers the whole city and keeps the
// hit distance exact to well under a millimetre in single precision.
inline constexpr float kUnlimitedRayLength = 10000.0f;

// Handles. A handle stays unique for the life of the world: a removed body or collider
// never comes back under the same handle, so a stale one is simply "not valid".
struct BodyId {
  std::uint32_t index = 0;
  std::uint32_t generation = 0;
  explicit operator bool() const { return generation != 0; }
  bool operator==(const BodyId&) const = default;
};
struct ColliderId {
  std::uint32_t index = 0;
  std::uint32_t generation = 0;
  explicit operator bool() const { return generation != 0; }
  bool operator==(const ColliderId&) const = default;
};
struct WheelId {
  std::uint32_t index = 0;
  std::uint32_t generation = 0;
  explicit operator bool() const { return generation != 0; }
  bool operator==(const WheelId&) const = default;
};

enum class BodyType { Static, Kinematic, Dynamic };

// How AddForce / AddTorque read their vector.
enum class ForceMode {
  Force,           // N (or N·m), spread over the step, scaled by 1/mass
  Acceleration,    // m/s² (or deg/s²), spread over the step, mass ignored
  Impulse,         // N·s (or N·m·s), applied at once, scaled by 1/mass
  VelocityChange,  // m/s (or deg/s), applied at once, mass ignored
};

// Freeze flags. The numbers are the ones scene files and game code use
// (for instance 64 locks a motorbike's roll). Axes are world axes.
enum RigidbodyConstraints : std::uint32_t {
  kConstraintNone = 0,
  kFreezePositionX = 2,
  kFreezePositionY = 4,
  kFreezePositionZ = 8,
  kFreezeRotationX = 16,
  kFreezeRotationY = 32,
  kFreezeRotationZ = 64,
  kFreezePosition = 14,
  kFreezeRotation = 112,
  kFreezeAll = 126,
};

struct BodyDesc {
  BodyType type = BodyType::Dynamic;
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  float mass = 1.0f;               // kg
  float drag = 0.0f;               // 1/s: velocity loses drag·dt of itself each step
  float angularDrag = 0.05f;       // 1/s: the same for spin
  bool useGravity = true;
  std::uint32_t constraints = kConstraintNone;  // RigidbodyConstraints bits
  float maxAngularVelocity = 401.07f;  // deg/s (7 rad/s): keeps knocked cars from spinning wildly
  bool canSleep = true;            // a body at rest stops being simulated until touched
  std::uintptr_t user = 0;         // the owner's handle, handed back in queries and reports
};

enum class ShapeType { Box, Sphere, Capsule, Mesh };

struct ColliderDesc {
  ShapeType shape = ShapeType::Box;
  glm::vec3 size{1.0f};            // box: full edge lengths, m
  float radius = 0.5f;             // sphere and capsule, m
  float height = 2.0f;             // capsule: total length along its local Y, caps included, m
  glm::vec3 center{0.0f};          // offset from the body origin, in the body's frame, m
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};  // orientation in the body's frame
  std::vector<glm::vec3> vertices; // mesh: points in the collider's frame (placed by center, rotation)
  std::vector<std::uint32_t> indices;  // mesh: three per triangle
  bool isTrigger = false;          // reports overlaps, never pushes
  bool enabled = true;
  int layer = 0;                   // 0..31
  float friction = 0.6f;           // contact friction; a pair uses the mean of both sides
  float bounciness = 0.0f;         // 0 = no bounce, 1 = full bounce; mean of both sides
  std::uintptr_t user = 0;
};

struct RayHit {
  glm::vec3 point{0.0f};
  glm::vec3 normal{0.0f};
  float distance = 0.0f;           // from the ray origin (or the sphere's start centre)
  ColliderId collider;
  BodyId body;
  std::uintptr_t user = 0;         // the collider's user handle
};

enum class ContactPhase { Enter, Stay, Exit };

struct ContactSample {
  glm::vec3 point{0.0f};
  glm::vec3 normal{0.0f};          // points from collider B toward collider A
  float separation = 0.0f;         // negative while the shapes overlap
};

// One pair of colliders that started, kept or stopped touching during a step.
// A is the collider created first. Exit reports also name colliders that were
// removed or disabled since the previous step (their handles are then stale).
struct ContactEvent {
  ContactPhase phase = ContactPhase::Enter;
  bool trigger = false;            // at least one side is a trigger: an overlap, no push
  ColliderId colliderA, colliderB;
  BodyId bodyA, bodyB;
  std::uintptr_t userA = 0, userB = 0;
  std::uintptr_t bodyUserA = 0, bodyUserB = 0;
  glm::vec3 relativeVelocity{0.0f};  // velocity of A's body minus B's, before the step, m/s
  std::vector<ContactSample> points;  // solid contacts only; empty on exit
};

}  // namespace cc
