#pragma once
// The navigation service of the engine: it owns the scene's walkable surface and the crowd
// of agents on it. The surface is built from the scene's NavMeshSource objects when the scene
// has loaded (or at first use, for scenes made in code), read from the disk cache under the
// data folder when the same geometry was built before. Once a frame, after the sequences and
// before the animation update, it cuts the obstacles' holes, steps the crowd and moves the
// agents' objects.
//
// NavMesh is the facade game code asks about the surface.
#include <memory>
#include <vector>

#include "engine/core/engine.h"
#include "engine/nav/nav_crowd.h"
#include "engine/nav/nav_surface.h"

namespace cc {

class NavMeshAgent;
class NavMeshObstacle;
class NavMeshSource;
class NavMeshBuildSettings;

using NavMeshTriangulation = NavTriangulation;
using NavMeshPath = NavPath;

class NavigationSystem : public EngineSystem {
 public:
  explicit NavigationSystem(Engine& engine);
  ~NavigationSystem() override;
  int Order() const override { return 90; }  // ahead of the animation system (100)
  void AnimationUpdate(float dt) override;
  void SceneLoaded() override;

  // The surface as the scene's sources are now (built first when they changed).
  NavSurface& Surface();
  // Where surfaces are cached; empty for runs without a data folder (tests).
  std::filesystem::path CacheDir() const;

  // Membership, from the components' OnEnable / OnDisable.
  void AddSource(NavMeshSource& source);
  void RemoveSource(NavMeshSource& source);
  void AddSettings(NavMeshBuildSettings& settings);
  void RemoveSettings(NavMeshBuildSettings& settings);
  void AddAgent(NavMeshAgent& agent);
  void RemoveAgent(NavMeshAgent& agent);
  void AddObstacle(NavMeshObstacle& obstacle);
  void RemoveObstacle(NavMeshObstacle& obstacle);

  // The crowd with this agent placed in it (placing it first if needed); null when the
  // agent is not enabled.
  NavCrowd* CrowdFor(NavMeshAgent& agent);

 private:
  void Rebuild();
  void Place(NavMeshAgent& agent);
  void UpdateObstacles();
  template <class T>
  static void Forget(std::vector<T*>& list, T& item);

  std::unique_ptr<NavSurface> surface_;
  std::unique_ptr<NavCrowd> crowd_;
  bool dirty_ = true;
  std::vector<NavMeshSource*> sources_;
  std::vector<NavMeshBuildSettings*> settings_;
  std::vector<NavMeshAgent*> agents_;
  std::vector<NavMeshObstacle*> obstacles_;
};

class NavMesh {
 public:
  static constexpr int AllAreas = -1;
  // The nearest walkable point within maxDistance of sourcePosition on an area in areaMask.
  static bool SamplePosition(Vector3 sourcePosition, NavMeshHit& hit, float maxDistance, int areaMask);
  static bool CalculatePath(Vector3 sourcePosition, Vector3 targetPosition, int areaMask, NavMeshPath& path);
  static NavMeshTriangulation CalculateTriangulation();
};

}  // namespace cc
