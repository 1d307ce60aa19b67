/*
 * Ties collider components to the physics system and describes their shapes for it. Enabling a
 * collider joins it to the system and disabling it leaves; in between, a changed setting touches
 * the transform so that the system looks again. Describe then combines the local settings with the
 * object's scale into a ColliderDesc. The registrations at the end expose the settings by name,
 * and the codec assigns loaded values through ColliderSetting, so they take the same path as
 * changes made in code.
 */
#include "engine/physics/collider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/registry.h"
#include "engine/physics/physics_system.h"

namespace cc {

namespace {

// A sphere cannot stretch along one axis, so the largest scale counts: (1, 3, 2) gives 3.
float Largest(Vector3 s) { return std::max({s.x, s.y, s.z}); }

// A capsule lies along its local Y; these turn it onto X or Z.
Quaternion AlongAxis(int direction) {
  // Turning -90 degrees about Z carries +Y onto +X; below, +90 degrees about X carries +Y onto +Z.
  if (direction == 0) return glm::angleAxis(glm::radians(-90.0f), Vector3(0, 0, 1));
  if (direction == 2) return glm::angleAxis(glm::radians(90.0f), Vector3(1, 0, 0));
  // The identity turn; glm's constructor takes w first.
  return Quaternion(1, 0, 0, 0);
}

}  // namespace

// Before the collider has joined, a new value is merely stored and nobody is told.
void Collider::SettingChanged() {
  if (joined_) transform().Touched();
}

void Collider::OnEnable() { gameObject().engine().System<PhysicsSystem>().Join(*this); }

void Collider::OnDisable() {
  // FindSystem can give null, and then there is nothing to leave.
  if (auto* system = gameObject().engine().FindSystem<PhysicsSystem>()) system->Leave(*this);
}

// Without a system, or when the world has no box for id_, the result is a zero-size box at the
// object's position, ignoring the collider's center. lo and hi start unset and are read only after
// Bounds succeeds.
Bounds Collider::bounds() const {
  auto* system = gameObject().engine().FindSystem<PhysicsSystem>();
  glm::vec3 lo, hi;
  if (!system || !system->world().Bounds(id_, lo, hi)) return Bounds{transform().position(), Vector3(0.0f)};
  return Bounds::FromMinMax(lo, hi);
}

// Scale applies per axis: size (2, 1, 2) under scale (1, 3, 1) becomes (2, 3, 2). A negative edge
// length counts as positive, while center keeps its sign.
void BoxCollider::Describe(ColliderDesc& d, Vector3 scale) const {
  d.shape = ShapeType::Box;
  d.size = glm::abs(size.value()) * scale;
  d.center = center.value() * scale;
}

// The center still scales per axis although the radius takes one factor: radius 0.5 under scale
// (1, 3, 2) becomes 1.5.
void SphereCollider::Describe(ColliderDesc& d, Vector3 scale) const {
  d.shape = ShapeType::Sphere;
  d.radius = std::fabs(radius.value()) * Largest(scale);
  d.center = center.value() * scale;
}

// Height follows the scale along the capsule's axis, radius the larger of the other two. With
// direction 0, radius 0.5, height 2 and scale (4, 1, 2), the radius becomes 1 and the height 8.
// The center is in the object's axes, not the turned capsule's.
void CapsuleCollider::Describe(ColliderDesc& d, Vector3 scale) const {
  d.shape = ShapeType::Capsule;
  // Keeps scale[axis] in range: a direction of 5 counts as 2, and -1 as 0.
  int axis = std::clamp(direction.value(), 0, 2);
  float along = scale[axis];
  float across = axis == 0 ? std::max(scale.y, scale.z) : axis == 1 ? std::max(scale.x, scale.z) : std::max(scale.x, scale.y);
  d.radius = std::fabs(radius.value()) * across;
  d.height = std::fabs(height.value()) * along;
  d.center = center.value() * scale;
  d.rotation = AlongAxis(axis);
}

// The scale is baked into the vertices, so a new scale needs a new description. Old vertices are
// cleared first, since the desc may have been filled before.
void MeshCollider::Describe(ColliderDesc& d, Vector3 scale) const {
  d.shape = ShapeType::Mesh;
  d.vertices.clear();
  d.vertices.reserve(vertices.size());
  for (const Vector3& v : vertices) d.vertices.push_back(v * scale);
  d.indices.assign(triangles.begin(), triangles.end());  // a negative index reads as out of range
}

// Writing to vertices or triangles directly tells nobody. The version is raised before the signal
// because Fields reports that number instead of the mesh data, so even an identical mesh counts as
// a change.
void MeshCollider::SetMesh(std::vector<Vector3> newVertices, std::vector<int> newTriangles) {
  vertices = std::move(newVertices);
  triangles = std::move(newTriangles);
  ++meshVersion_;
  SettingChanged();
}

// Scene files and copies set a collider's settings through the setting, so the change is told.
template <class T>
struct HasOwnCodec<ColliderSetting<T>> : std::true_type {};
template <class T>
struct Codec<ColliderSetting<T>> {
  static void Read(const nlohmann::json& v, ColliderSetting<T>& out, LoadContext& ctx) {
    // Starts from the current value, so whatever Codec<T>::Read leaves alone is kept. The
    // assignment back signals only if the value differs.
    T value = out;
    Codec<T>::Read(v, value, ctx);
    out = value;
  }
};

static const auto materialRecord = Record<PhysicMaterial>("PhysicMaterial")
                                       .Field("dynamicFriction", &PhysicMaterial::dynamicFriction)
                                       .Field("staticFriction", &PhysicMaterial::staticFriction)
                                       .Field("bounciness", &PhysicMaterial::bounciness);

// isTrigger and material belong to Collider but are listed again for each shape, so a new shared
// setting must be added to every registration here.
static const auto boxRegistration = Register<BoxCollider>("BoxCollider")
                                        .Field("isTrigger", &BoxCollider::isTrigger)
                                        .Field("material", &BoxCollider::material)
                                        .Field("center", &BoxCollider::center)
                                        .Field("size", &BoxCollider::size);

static const auto sphereRegistration = Register<SphereCollider>("SphereCollider")
                                           .Field("isTrigger", &SphereCollider::isTrigger)
                                           .Field("material", &SphereCollider::material)
                                           .Field("center", &SphereCollider::center)
                                           .Field("radius", &SphereCollider::radius);

static const auto capsuleRegistration = Register<CapsuleCollider>("CapsuleCollider")
                                            .Field("isTrigger", &CapsuleCollider::isTrigger)
                                            .Field("material", &CapsuleCollider::material)
                                            .Field("center", &CapsuleCollider::center)
                                            .Field("radius", &CapsuleCollider::radius)
                                            .Field("height", &CapsuleCollider::height)
                                            .Field("direction", &CapsuleCollider::direction);

// vertices and triangles are plain vectors, so loading them raises neither meshVersion_ nor a
// change signal.
static const auto meshRegistration = Register<MeshCollider>("MeshCollider")
                                         .Field("isTrigger", &MeshCollider::isTrigger)
                                         .Field("material", &MeshCollider::material)
                                         .Field("vertices", &MeshCollider::vertices)
                                         .Field("triangles", &MeshCollider::triangles);

}  // namespace cc
