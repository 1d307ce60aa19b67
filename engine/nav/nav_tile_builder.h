#pragma once
// Turns the walkable geometry into Detour tile data, one tile at a time: the Recast pipeline
// from voxels to polygons, with the obstacle boxes that touch a tile cut into it. Used by
// NavSurface for the first build and for the tiles that obstacles dirty.
#include <array>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/nav/nav_geometry.h"
#include "engine/nav/nav_surface.h"

namespace cc {

struct NavTileGrid {
  glm::vec3 bmin{0.0f}, bmax{0.0f};  // bounds of all geometry; tile (0, 0) starts at bmin
  int tilesX = 1, tilesZ = 1;
  float tileWorldSize = 1.0f;  // m along a tile side
  int borderCells = 0;         // voxels each tile's build reaches into its neighbours
};

// Tile data as Detour takes it (allocated with dtAlloc; whoever adds it to a mesh with
// DT_TILE_FREE_DATA hands it over). Null data: the tile holds no walkable surface.
struct NavTileData {
  int tx = 0, tz = 0;
  unsigned char* data = nullptr;
  int size = 0;
};
void FreeNavTileData(NavTileData& tile);

class NavTileBuilder {
 public:
  // flagBitOfArea gives the Detour polygon flag bit for each area type (-1 when unused).
  NavTileBuilder(NavGeometry geometry, const NavBuildSettings& settings,
                 const int (&flagBitOfArea)[kNavAreaCount]);

  const NavTileGrid& Grid() const { return grid_; }
  const NavGeometry& Geometry() const { return geometry_; }

  // The tiles whose builds an XZ rectangle reaches (their borders included). False when it
  // misses the grid.
  bool TilesTouching(const glm::vec2& min, const glm::vec2& max, int& tx0, int& tz0, int& tx1,
                     int& tz1) const;

  // Builds the given tiles, each with its own obstacles, on worker threads; out holds one
  // result per tile in the same order. On failure frees what it built and says why.
  bool BuildTiles(const std::vector<std::pair<int, int>>& tiles,
                  const std::vector<std::vector<NavObstacleBox>>& obstacles,
                  std::vector<NavTileData>& out, std::string& error);

 private:
  bool BuildTile(int tx, int tz, const std::vector<NavObstacleBox>& obstacles, NavTileData& out,
                 std::string& error) const;
  void SortTrianglesIntoTiles();

  NavGeometry geometry_;
  NavBuildSettings settings_;
  int flagBitOfArea_[kNavAreaCount];
  NavTileGrid grid_;
  std::vector<unsigned char> recastAreas_;      // per triangle: Recast area id
  std::vector<std::vector<int>> tileTriangles_;  // per tile: triangle numbers it touches
  std::vector<std::vector<int>> tileSolids_;     // per tile: solid columns it touches
  bool sorted_ = false;
};

// The Recast area id of an area type (Recast keeps 0 for "not walkable").
inline unsigned char RecastAreaOf(int area) { return static_cast<unsigned char>(area + 1); }
inline int AreaOfRecastArea(unsigned char id) { return static_cast<int>(id) - 1; }

}  // namespace cc
