#pragma once
// The walkable surface of a scene: a tiled Recast build of the scene's walkable geometry,
// held as a Detour navigation mesh. It answers the questions the game asks of the ground
// (nearest walkable point, a path, the triangles of the surface), carries the run-time box
// obstacles that cut holes into it, and is what the crowd walks on.
//
// Tiles keep obstacle changes cheap: moving a box rebuilds only the tiles it touched and
// touches now. A build can be cached on disk, keyed by a hash of the geometry and settings,
// so a scene that did not change loads its surface instead of voxelising the city again.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/nav/nav_geometry.h"

class dtNavMesh;
class dtNavMeshQuery;
class dtQueryFilter;

namespace cc {

class NavTileBuilder;

struct NavBuildSettings {
  float agentRadius = 0.5f;     // m; walls and drops keep an agent's centre this far away
  float agentHeight = 2.0f;     // m; the lowest ceiling an agent still walks under
  float agentMaxClimb = 0.4f;   // m; the highest step an agent walks up or down
  float agentMaxSlope = 45.0f;  // degrees; steeper ground is not walkable
  float cellSize = 0.25f;       // m; horizontal voxel size (finer = truer edges, slower build)
  float cellHeight = 0.2f;      // m; vertical voxel size
  int tileSize = 64;            // voxels along a tile side; obstacles rebuild whole tiles
  float minRegionArea = 1.0f;   // m²; walkable islands smaller than this are dropped
  float mergeRegionArea = 6.0f;   // m²; regions smaller than this merge into a neighbour
  float edgeMaxLength = 12.0f;    // m; longest outline edge before it is split
  float edgeMaxError = 1.3f;      // voxels; how far a simplified outline may stray
  float detailSampleDistance = 6.0f;  // voxels between height samples (below 0.9: none)
  float detailSampleMaxError = 1.0f;  // voxel heights the surface may stray from the ground

  // Empty when usable; else what is wrong.
  std::string Validate() const;
};

struct NavMeshHit {
  glm::vec3 position{0.0f};
  float distance = 0.0f;  // from the sampled point
  NavAreaMask mask = 0;   // the bit of the area the point lies on
  bool hit = false;
};

enum class NavPathStatus { Complete, Partial, Invalid };

struct NavPath {
  NavPathStatus status = NavPathStatus::Invalid;
  std::vector<glm::vec3> corners;  // start, turning points, end
  float Length() const;
};

struct NavTriangulation {
  std::vector<glm::vec3> vertices;
  std::vector<int> indices;  // three per triangle
  std::vector<int> areas;    // one area type per triangle
};

// A box that cuts the surface: full size around centre, turned by yaw about the Y axis
// (positive turns forward toward right). It cuts the ground within its height span.
struct NavObstacleBox {
  glm::vec3 centre{0.0f};
  glm::vec3 size{1.0f};
  float yawDegrees = 0.0f;
};

struct NavBuildInfo {
  std::uint64_t contentHash = 0;
  bool fromCache = false;
  std::filesystem::path cacheFile;  // empty when built without a cache
  std::string cacheProblem;  // why the cache file was not used or not written (empty: fine)
  int tilesX = 0, tilesZ = 0;
  int tilesWithSurface = 0;
};

class NavSurface {
 public:
  // Builds the surface, or reads it from cacheDir when a file for the same geometry and
  // settings is there and intact (an empty cacheDir builds without a cache). Returns null
  // with `error` set when the geometry or settings cannot be built.
  static std::unique_ptr<NavSurface> Build(NavGeometry geometry, const NavBuildSettings& settings,
                                           const std::filesystem::path& cacheDir,
                                           std::string& error);
  ~NavSurface();
  NavSurface(const NavSurface&) = delete;
  NavSurface& operator=(const NavSurface&) = delete;

  const NavBuildInfo& BuildInfo() const { return info_; }
  const NavBuildSettings& Settings() const { return settings_; }

  // The nearest walkable point within maxDistance of source (straight-line distance) on an
  // area in areaMask. False, and hit.hit false, when there is none.
  bool SamplePosition(const glm::vec3& source, NavMeshHit& hit, float maxDistance,
                      NavAreaMask areaMask) const;
  // A walkable path between two points that lie on (or close above) the surface. Partial when
  // the end cannot be reached: the path then ends at the reachable point nearest to it.
  bool CalculatePath(const glm::vec3& from, const glm::vec3& to, NavAreaMask areaMask,
                     NavPath& path) const;
  NavTriangulation CalculateTriangulation() const;

  // Obstacles take effect at the next ApplyObstacleChanges, which rebuilds the touched tiles
  // and returns how many it rebuilt.
  int AddObstacle(const NavObstacleBox& box);  // returns its id (> 0)
  bool MoveObstacle(int id, const NavObstacleBox& box);
  bool RemoveObstacle(int id);
  int ApplyObstacleChanges();
  bool HasPendingObstacleChanges() const { return !dirtyTiles_.empty(); }
  int ObstacleCount() const { return static_cast<int>(obstacles_.size()); }

  // For the crowd and other Detour users.
  dtNavMesh* DetourMesh() const { return mesh_; }
  dtNavMeshQuery* DetourQuery() const { return query_; }
  // The Detour polygon flags that stand for the areas in areaMask on this surface.
  unsigned short IncludeFlags(NavAreaMask areaMask) const;
  void FillFilter(NavAreaMask areaMask, dtQueryFilter& filter) const;
  // How far around a point the surface looks for the polygon under it.
  glm::vec3 QueryHalfExtents() const;
  // Counts every change to the tiles (obstacles applied), so walkers know to look again.
  std::uint64_t Revision() const { return revision_; }

 private:
  NavSurface() = default;
  bool InitMesh(std::string& error);
  bool LoadCache(std::string& problem);
  void SaveCache();
  bool BuildAllTiles(std::string& error);
  std::vector<NavObstacleBox> ObstaclesNear(int tx, int tz) const;
  void MarkTilesUnder(const NavObstacleBox& box);
  NavAreaMask AreaBit(unsigned char detourArea) const;

  NavBuildSettings settings_;
  NavBuildInfo info_;
  std::unique_ptr<NavTileBuilder> builder_;
  dtNavMesh* mesh_ = nullptr;
  dtNavMeshQuery* query_ = nullptr;
  int flagBitOfArea_[kNavAreaCount];  // Detour flag bit per area type, -1 when unused
  std::map<int, NavObstacleBox> obstacles_;
  std::set<std::pair<int, int>> dirtyTiles_;
  int nextObstacleId_ = 1;
  std::uint64_t revision_ = 0;
};

}  // namespace cc
