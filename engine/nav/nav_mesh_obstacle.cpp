/*
 * Describes a box obstacle in world terms and signs it in and out of the navigation system as it
 * is enabled and disabled. WorldBox is computed afresh from the transform on each call.
 */
#include "engine/nav/nav_mesh_obstacle.h"

#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/nav/navigation_system.h"

namespace cc {
namespace {

const auto kRegistration = Register<NavMeshObstacle>("NavMeshObstacle")
                               .Field("center", &NavMeshObstacle::center)
                               .Field("size", &NavMeshObstacle::size)
                               .Field("carveOnlyStationary", &NavMeshObstacle::carveOnlyStationary)
                               .Field("carvingMoveThreshold", &NavMeshObstacle::carvingMoveThreshold)
                               .Field("carvingTimeToStationary", &NavMeshObstacle::carvingTimeToStationary);

}  // namespace

NavObstacleBox NavMeshObstacle::WorldBox() const {
  const Transform& t = transform();
  NavObstacleBox box;
  box.centre = t.TransformPoint(center);
  // The absolute value keeps the size positive under mirroring: size (1, 2, 1) at scale (-2, 1, 3)
  // gives (2, 2, 3).
  box.size = glm::abs(size * t.lossyScale());
  // Only the turn about Y shapes the hole; a tipped box cuts as if it stood upright.
  const Vector3 forward = t.forward();
  // Yaw is measured from +z toward +x, so forward (1, 0, 0) gives 90 degrees. When forward points
  // straight up or down it has no usable heading, so the Euler yaw is used.
  box.yawDegrees = (std::abs(forward.x) + std::abs(forward.z) > 1e-6f)
                       ? std::atan2(forward.x, forward.z) * mathf::Rad2Deg
                       : t.eulerAngles().y;
  return box;
}

void NavMeshObstacle::OnEnable() { gameObject().engine().System<NavigationSystem>().AddObstacle(*this); }

void NavMeshObstacle::OnDisable() {
  if (auto* system = gameObject().engine().FindSystem<NavigationSystem>()) system->RemoveObstacle(*this);
}

}  // namespace cc
