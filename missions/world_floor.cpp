#include "missions/world_floor.h"

#include <limits>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/nav/navigation_system.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"

namespace cc {

static const auto registration = Register<WorldFloor>("WorldFloor")
                                     .Field("floorHeight", &WorldFloor::floorHeight)
                                     .Field("fallback", &WorldFloor::fallback);

namespace {

bool IsVehicle(const GameObject& o) {
  return o.CompareTag("Vehicle") || o.CompareTag("BikeVehicle") || o.CompareTag("AIVehicle");
}

// The road node nearest to `at` (nodes carry colliders on the road-node layer), searched
// in widening rings; false when the scene has none near.
bool NearestNode(Vector3 at, Vector3& node) {
  const int mask = static_cast<int>(Layers::Mask({"RoadNode"}).value);
  for (float radius : {40.0f, 150.0f, 600.0f, 2000.0f}) {
    float best = std::numeric_limits<float>::max();
    for (Collider* c : Physics::OverlapSphere(at, radius, mask)) {
      const Vector3 p = c->transform().position();
      const float d = mathf::Distance(p, at);
      if (d < best) {
        best = d;
        node = p;
      }
    }
    if (best < std::numeric_limits<float>::max()) return true;
  }
  return false;
}

}  // namespace

void WorldFloor::FixedUpdate() {
  const std::vector<Rigidbody*> bodies = Engine::Current().System<PhysicsSystem>().bodies();
  for (Rigidbody* body : bodies)
    if (!body->isKinematic && body->position().y < floorHeight) PutBack(*body);
}

void WorldFloor::PutBack(Rigidbody& body) {
  GameObject& object = body.gameObject();
  const Vector3 lost = body.position();
  const Vector3 above(lost.x, 0.5f, lost.z);
  Vector3 to;
  bool found = false;
  if (IsVehicle(object) && NearestNode(above, to)) {
    to.y += 1.0f;  // the node sits half a metre over the road; the wheels come down on it
    found = true;
  }
  NavMeshHit hit;
  if (!found && NavMesh::SamplePosition(above, hit, 80, NavMesh::AllAreas)) {
    to = hit.position + Vector3(0, IsVehicle(object) ? 1.0f : 0.1f, 0);
    found = true;
  }
  if (!found) {
    if (!fallback) return;
    to = fallback->position() + Vector3(0, 1, 0);
  }
  // Upright, facing the way it was heading, at rest.
  const Vector3 euler = mathf::EulerAngles(body.rotation());
  body.SetPosition(to);
  body.SetRotation(mathf::Euler(Vector3(0, euler.y, 0)));
  body.SetVelocity(Vector3(0));
  body.SetAngularVelocity(Vector3(0));
  object.transform().SetPositionAndRotation(to, mathf::Euler(Vector3(0, euler.y, 0)));
  Log("Fell below the world and was put back: " + object.name);
}

}  // namespace cc
