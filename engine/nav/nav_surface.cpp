/*
 * Turns checked geometry and settings into a Detour mesh, then answers position and path queries
 * on it. Build sets up the tile builder, then an empty mesh shaped by the builder's grid, and
 * fills it from the cache or by building every tile. The builder is kept afterwards, so obstacle
 * edits can rebuild tiles. Those edits first collect in the obstacle map and the set of dirty
 * tiles, and ApplyObstacleChanges later swaps the affected tiles in the mesh. Queries go through
 * one shared Detour query object and a filter made from the area mask.
 */
#include "engine/nav/nav_surface.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>
#include <recastnavigation/DetourAlloc.h>
#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshQuery.h>

#include "engine/nav/nav_cache.h"
#include "engine/nav/nav_tile_builder.h"

namespace cc {
namespace {

// A walk across the whole city opens tens of thousands of search nodes.
constexpr int kQueryNodes = 65535;
// findPath keeps the first polygons of a longer route; the last one is then not the end polygon,
// so CalculatePath reports Partial.
constexpr int kMaxPathPolys = 4096;
constexpr int kMaxPathCorners = 2048;
// Detour packs tile and polygon numbers into 22 bits of a reference; the rest is a change
// counter it wants at least 10 bits for.
constexpr int kRefBits = 22;
// At 14 tile bits there is room for 16384 tiles and 22 - 14 = 8 bits of polygons, so 256 in each
// tile.
constexpr int kMaxTileBits = 14;

bool Finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The corners of an obstacle box projected on the ground, as an XZ rectangle that holds them.
void ObstacleFootprint(const NavObstacleBox& box, glm::vec2& min, glm::vec2& max) {
  // Absolute sine and cosine give the extent of the turned box without looking at its corners. A
  // box of 4 x 2 turned by 90 degrees gets half extents (1, 2), and one of 2 x 2 turned by 45 gets
  // about 1.41 both ways.
  const float yaw = glm::radians(box.yawDegrees);
  const float c = std::abs(std::cos(yaw)), s = std::abs(std::sin(yaw));
  const float hx = box.size.x * 0.5f, hz = box.size.z * 0.5f;
  const glm::vec2 half(hx * c + hz * s, hx * s + hz * c);
  min = glm::vec2(box.centre.x, box.centre.z) - half;
  max = glm::vec2(box.centre.x, box.centre.z) + half;
}

// Keeps the nearest point of the polygons it is shown, within a distance.
class NearestPoint : public dtPolyQuery {
 public:
  // The best squared distance starts at the limit, so a polygon farther away than `within` is
  // never taken and ref stays 0.
  NearestPoint(const dtNavMeshQuery& query, const glm::vec3& source, float within)
      : query_(query), source_(source), best2_(within * within) {}
  // Detour hands over polygons in batches, so the best result lives in members and carries over
  // from one call to the next.
  void process(const dtMeshTile*, dtPoly**, dtPolyRef* refs, int count) override {
    for (int i = 0; i < count; ++i) {
      glm::vec3 closest;
      bool over = false;
      if (dtStatusFailed(query_.closestPointOnPoly(refs[i], &source_.x, &closest.x, &over))) continue;
      const glm::vec3 d = closest - source_;
      const float d2 = glm::dot(d, d);
      // A point exactly at the limit still counts, and of two equally near polygons the later one
      // wins.
      if (d2 <= best2_) {
        best2_ = d2;
        ref = refs[i];
        point = closest;
      }
    }
  }
  // 0 is Detour's null reference. While it is 0, point has no meaning and Distance() returns the
  // limit, so callers test ref first.
  dtPolyRef ref = 0;
  glm::vec3 point{0.0f};
  float Distance() const { return std::sqrt(best2_); }

 private:
  const dtNavMeshQuery& query_;
  glm::vec3 source_;
  float best2_;
};

}  // namespace

// Sums the straight pieces between neighbouring corners. Starting at 1 makes an empty path or a
// single corner come out as 0.
float NavPath::Length() const {
  float total = 0.0f;
  for (size_t i = 1; i < corners.size(); ++i) total += glm::distance(corners[i - 1], corners[i]);
  return total;
}

// The finite test has to come first: comparisons with NaN are false, so a NaN would slip through
// the range tests below it.
std::string NavBuildSettings::Validate() const {
  for (float f : {agentRadius, agentHeight, agentMaxClimb, agentMaxSlope, cellSize, cellHeight,
                  minRegionArea, mergeRegionArea, edgeMaxLength, edgeMaxError,
                  detailSampleDistance, detailSampleMaxError}) {
    if (!std::isfinite(f)) return "a setting is not a number";
  }
  if (cellSize <= 0.0f || cellHeight <= 0.0f) return "cellSize and cellHeight must be above 0";
  if (agentRadius < 0.0f || agentMaxClimb < 0.0f) return "agentRadius and agentMaxClimb cannot be negative";
  // Recast needs at least three voxels of headroom. The defaults give 2.0 / 0.2 = 10.
  if (agentHeight < cellHeight * 3.0f) return "agentHeight must be at least three cellHeights";
  if (agentRadius / cellSize > 250.0f) return "agentRadius is too many cells wide";
  if (agentMaxSlope < 0.0f || agentMaxSlope >= 90.0f) return "agentMaxSlope must lie in [0, 90)";
  if (tileSize < 8 || tileSize > 1024) return "tileSize must lie in [8, 1024] voxels";
  if (minRegionArea < 0.0f || mergeRegionArea < 0.0f || edgeMaxLength < 0.0f ||
      edgeMaxError < 0.0f || detailSampleDistance < 0.0f || detailSampleMaxError < 0.0f) {
    return "region, edge and detail settings cannot be negative";
  }
  return {};
}

std::unique_ptr<NavSurface> NavSurface::Build(NavGeometry geometry, const NavBuildSettings& settings,
                                              const std::filesystem::path& cacheDir,
                                              std::string& error) {
  error.clear();
  // Settings are checked before the geometry, because the span test below divides by cellSize and
  // cellHeight.
  if (std::string why = settings.Validate(); !why.empty()) {
    error = "navigation build settings: " + why;
    return nullptr;
  }
  if (std::string why = geometry.Validate(); !why.empty()) {
    error = "walkable geometry: " + why;
    return nullptr;
  }
  // Geometry without vertices skips the span test, since front() needs at least one.
  if (!geometry.vertices.empty()) {
    glm::vec3 lo = geometry.vertices.front(), hi = lo;
    for (const glm::vec3& v : geometry.vertices) {
      lo = glm::min(lo, v);
      hi = glm::max(hi, v);
    }
    const glm::vec3 span = hi - lo;
    // With the default voxels this allows 1,000,000 m across and 1600 m of height. The height
    // limit stays under the 13 bits Recast has for the top of a span.
    if (std::max(span.x, span.z) / settings.cellSize > 4.0e6f || span.y / settings.cellHeight > 8000.0f) {
      error = "walkable geometry: it spans too far for the voxel size";
      return nullptr;
    }
  }

  // The constructor is private, so make_unique cannot reach it. From here on an early return
  // destroys the half-made surface, and the destructor copes with null pointers.
  std::unique_ptr<NavSurface> surface(new NavSurface());
  surface->settings_ = settings;
  bool used[kNavAreaCount] = {};
  // Triangles marked not walkable claim no flag bit, as they never become ground.
  for (std::uint8_t a : geometry.areas) {
    if (a != kNavNotWalkable) used[a] = true;
  }
  // Detour filters on 16 polygon flag bits; the area types a surface really uses get one each.
  int bits = 0;
  // Bits are handed out in ascending area order. If areas 0, 3 and 7 are used they get bits 0, 1
  // and 2, and the others hold -1.
  for (int a = 0; a < kNavAreaCount; ++a) surface->flagBitOfArea_[a] = used[a] ? bits++ : -1;
  if (bits > 16) {
    error = "walkable geometry: it uses " + std::to_string(bits) +
            " area types, and one surface holds at most 16";
    return nullptr;
  }
  // The hash has to be taken before the next line moves the geometry away.
  surface->info_.contentHash = NavContentHash(geometry, settings);
  surface->builder_ = std::make_unique<NavTileBuilder>(std::move(geometry), settings, surface->flagBitOfArea_);
  // Needs the builder, whose grid decides the origin, tile size and tile count of the mesh.
  if (!surface->InitMesh(error)) return nullptr;
  if (!cacheDir.empty()) {
    surface->info_.cacheFile = NavCacheFile(cacheDir, surface->info_.contentHash);
    std::string problem;
    if (surface->LoadCache(problem)) {
      // The builder stays in place for a cached surface too, so obstacles can rebuild its tiles
      // later.
      surface->info_.fromCache = true;
      return surface;
    }
    surface->info_.cacheProblem = problem;
    // A load that fails after adding tiles always leaves a problem text, so the mesh is set up
    // afresh. Without a text no tile was added and the empty mesh can be used as it is.
    if (!problem.empty() && !surface->InitMesh(error)) return nullptr;
  }
  if (!surface->BuildAllTiles(error)) return nullptr;
  // A failed write does not fail the build; the reason ends up in info_.cacheProblem.
  if (!cacheDir.empty()) surface->SaveCache();
  return surface;
}

// The query points into the mesh, so it goes first. The mesh frees the tile data itself, because
// tiles are added with DT_TILE_FREE_DATA.
NavSurface::~NavSurface() {
  dtFreeNavMeshQuery(query_);
  dtFreeNavMesh(mesh_);
}

// Can run twice in one Build, so it drops what an earlier call made. The pointers are nulled at
// once, or the destructor would free them again after an early return.
bool NavSurface::InitMesh(std::string& error) {
  dtFreeNavMeshQuery(query_);
  dtFreeNavMesh(mesh_);
  query_ = nullptr;
  mesh_ = nullptr;
  const NavTileGrid& grid = builder_->Grid();
  info_.tilesX = grid.tilesX;
  info_.tilesZ = grid.tilesZ;
  info_.tilesWithSurface = 0;
  int tileBits = 0;
  // Finds the smallest power of two that holds the grid. A grid of 10 x 7 needs 70 tiles, so
  // tileBits becomes 7: room for 128 tiles with 1 << 15 = 32768 polygons each.
  while ((1 << tileBits) < grid.tilesX * grid.tilesZ) {
    if (++tileBits > kMaxTileBits) {
      error = "walkable geometry: it needs " + std::to_string(grid.tilesX) + " x " +
              std::to_string(grid.tilesZ) + " tiles, more than a surface can hold; raise tileSize";
      return false;
    }
  }
  dtNavMeshParams params;
  std::memset(&params, 0, sizeof params);
  // Detour works out the tile under a position from this origin and the tile width, so both must
  // match the builder's grid.
  params.orig[0] = grid.bmin.x;
  params.orig[1] = grid.bmin.y;
  params.orig[2] = grid.bmin.z;
  params.tileWidth = params.tileHeight = grid.tileWorldSize;
  params.maxTiles = 1 << tileBits;
  params.maxPolys = 1 << (kRefBits - tileBits);
  mesh_ = dtAllocNavMesh();
  query_ = dtAllocNavMeshQuery();
  if (!mesh_ || !query_ || dtStatusFailed(mesh_->init(&params)) ||
      dtStatusFailed(query_->init(mesh_, kQueryNodes))) {
    // Whatever was allocated stays in the members and is freed by the destructor when Build drops
    // the surface.
    error = "navigation: Detour could not set up the surface";
    return false;
  }
  return true;
}

// Expects the empty mesh InitMesh leaves, since tiles go straight into it. On false some tiles may
// already be in.
bool NavSurface::LoadCache(std::string& problem) {
  std::vector<NavCachedTile> tiles;
  const NavCacheRead read = ReadNavCache(info_.cacheFile, info_.contentHash, *mesh_->getParams(), tiles, problem);
  if (read != NavCacheRead::Loaded) return false;
  for (NavCachedTile& tile : tiles) {
    // The bytes are copied into memory from dtAlloc because Detour releases tile data with dtFree,
    // which must not be given a vector's buffer.
    auto* data = static_cast<unsigned char*>(dtAlloc(static_cast<int>(tile.data.size()), DT_ALLOC_PERM));
    if (!data) {
      problem = "out of memory reading " + info_.cacheFile.string();
      return false;
    }
    std::memcpy(data, tile.data.data(), tile.data.size());
    if (dtStatusFailed(mesh_->addTile(data, static_cast<int>(tile.data.size()), DT_TILE_FREE_DATA, 0, nullptr))) {
      // Detour takes ownership only when addTile succeeds, so a refused buffer is still ours to
      // free.
      dtFree(data);
      problem = info_.cacheFile.string() + ": Detour refused a tile";
      return false;
    }
    ++info_.tilesWithSurface;
  }
  return true;
}

void NavSurface::SaveCache() {
  std::vector<NavTileView> views;
  for (int i = 0; i < mesh_->getMaxTiles(); ++i) {
    // The cast picks the const overload of getTile; the other one is private in dtNavMesh.
    const dtMeshTile* tile = static_cast<const dtNavMesh*>(mesh_)->getTile(i);
    // Slots that hold no tile have no header.
    if (!tile || !tile->header || tile->dataSize <= 0) continue;
    views.push_back({tile->header->x, tile->header->y, tile->data, tile->dataSize});
  }
  // Sorted by row and then column, the same grid order BuildAllTiles adds in, so the slot a tile
  // landed in does not matter.
  std::sort(views.begin(), views.end(),
            [](const NavTileView& a, const NavTileView& b) { return std::tie(a.tz, a.tx) < std::tie(b.tz, b.tx); });
  std::string problem;
  if (!WriteNavCache(info_.cacheFile, info_.contentHash, *mesh_->getParams(), views, problem)) {
    info_.cacheProblem = problem;
  }
}

bool NavSurface::BuildAllTiles(std::string& error) {
  const NavTileGrid& grid = builder_->Grid();
  std::vector<std::pair<int, int>> tiles;
  for (int tz = 0; tz < grid.tilesZ; ++tz) {
    for (int tx = 0; tx < grid.tilesX; ++tx) tiles.emplace_back(tx, tz);
  }
  std::vector<std::vector<NavObstacleBox>> obstacles;
  // The lists run parallel to tiles: entry i holds the boxes for tile i, as BuildTiles expects.
  for (const auto& [tx, tz] : tiles) obstacles.push_back(ObstaclesNear(tx, tz));
  std::vector<NavTileData> built;
  if (!builder_->BuildTiles(tiles, obstacles, built, error)) {
    error = "navigation build failed at " + error;
    return false;
  }
  // Added in grid order, whatever thread finished first, so references come out the same
  // on every run.
  bool ok = true;
  for (NavTileData& tile : built) {
    // A tile without walkable ground has no data, which is not an error.
    if (!tile.data) continue;
    if (ok && dtStatusSucceed(mesh_->addTile(tile.data, tile.size, DT_TILE_FREE_DATA, 0, nullptr))) {
      ++info_.tilesWithSurface;
      continue;
    }
    // After the first refusal no further tile is added, but the loop runs on so that each
    // remaining buffer is freed.
    ok = false;
    FreeNavTileData(tile);
  }
  if (!ok) error = "navigation build failed: Detour refused a tile (too many polygons in one tile?)";
  return ok;
}

// Includes boxes outside the tile that reach into its border, by the same TilesTouching test that
// MarkTilesUnder uses. A tile marked dirty by a box therefore also finds that box when it is
// rebuilt. The map keeps the boxes in id order.
std::vector<NavObstacleBox> NavSurface::ObstaclesNear(int tx, int tz) const {
  std::vector<NavObstacleBox> near;
  for (const auto& [id, box] : obstacles_) {
    glm::vec2 min, max;
    ObstacleFootprint(box, min, max);
    int tx0, tz0, tx1, tz1;
    if (builder_->TilesTouching(min, max, tx0, tz0, tx1, tz1) && tx >= tx0 && tx <= tx1 &&
        tz >= tz0 && tz <= tz1) {
      near.push_back(box);
    }
  }
  return near;
}

void NavSurface::MarkTilesUnder(const NavObstacleBox& box) {
  glm::vec2 min, max;
  ObstacleFootprint(box, min, max);
  int tx0, tz0, tx1, tz1;
  // A box off the grid marks nothing. It stays in obstacles_ and can be moved onto the surface
  // later.
  if (!builder_->TilesTouching(min, max, tx0, tz0, tx1, tz1)) return;
  for (int tz = tz0; tz <= tz1; ++tz) {
    for (int tx = tx0; tx <= tx1; ++tx) dirtyTiles_.emplace(tx, tz);
  }
}

int NavSurface::AddObstacle(const NavObstacleBox& box) {
  // 0 means refused. Ids start at 1 and count up, so 0 is never a real id and a removed id is not
  // handed out again.
  if (!Finite(box.centre) || !Finite(box.size) || !std::isfinite(box.yawDegrees)) return 0;
  NavObstacleBox clean = box;
  // A negative size, as a mirrored object may give, would turn the half extents and the height
  // span inside out.
  clean.size = glm::abs(box.size);
  const int id = nextObstacleId_++;
  obstacles_[id] = clean;
  MarkTilesUnder(clean);
  return id;
}

bool NavSurface::MoveObstacle(int id, const NavObstacleBox& box) {
  auto it = obstacles_.find(id);
  // Bad numbers leave the obstacle where it was, with no tile marked.
  if (it == obstacles_.end() || !Finite(box.centre) || !Finite(box.size) || !std::isfinite(box.yawDegrees)) {
    return false;
  }
  // The old place is marked before the box is overwritten, so its hole closes; the second call
  // marks the new place. The set merges tiles both touch.
  MarkTilesUnder(it->second);
  it->second = box;
  it->second.size = glm::abs(box.size);
  MarkTilesUnder(it->second);
  return true;
}

bool NavSurface::RemoveObstacle(int id) {
  auto it = obstacles_.find(id);
  if (it == obstacles_.end()) return false;
  // Must come before erase, which makes the iterator invalid.
  MarkTilesUnder(it->second);
  obstacles_.erase(it);
  return true;
}

int NavSurface::ApplyObstacleChanges() {
  if (dirtyTiles_.empty()) return 0;
  // The set holds each tile once, so a box moved many times between two calls still costs one
  // rebuild per tile.
  std::vector<std::pair<int, int>> tiles(dirtyTiles_.begin(), dirtyTiles_.end());
  dirtyTiles_.clear();
  std::vector<std::vector<NavObstacleBox>> obstacles;
  for (const auto& [tx, tz] : tiles) obstacles.push_back(ObstaclesNear(tx, tz));
  std::vector<NavTileData> built;
  std::string error;
  // The same geometry built before, so this does not fail short of running out of memory;
  // if it does, the tiles stay as they were.
  if (!builder_->BuildTiles(tiles, obstacles, built, error)) return 0;
  for (NavTileData& tile : built) {
    // A fresh reference (not the old one) on purpose: walkers holding polygons of the old
    // tile see them go stale and plan again.
    if (const dtTileRef old = mesh_->getTileRefAt(tile.tx, tile.tz, 0)) {
      // The old tile goes first, because Detour refuses a second tile at the same grid place and
      // layer.
      mesh_->removeTile(old, nullptr, nullptr);
      --info_.tilesWithSurface;
    }
    // Obstacles can cut away all the ground of a tile. Its place in the mesh then stays empty.
    if (!tile.data) continue;
    if (dtStatusSucceed(mesh_->addTile(tile.data, tile.size, DT_TILE_FREE_DATA, 0, nullptr))) {
      ++info_.tilesWithSurface;
    } else {
      FreeNavTileData(tile);
    }
  }
  // Goes up once per applied batch, however many tiles it held.
  ++revision_;
  return static_cast<int>(tiles.size());
}

// Areas this surface does not use add nothing. With area 0 on bit 0 and area 3 on bit 1, a mask of
// areas 0, 3 and 5 gives flags 3, and a mask of area 5 alone gives 0.
unsigned short NavSurface::IncludeFlags(NavAreaMask areaMask) const {
  unsigned flags = 0;
  for (int a = 0; a < kNavAreaCount; ++a) {
    if ((areaMask >> a) & 1u && flagBitOfArea_[a] >= 0) flags |= 1u << flagBitOfArea_[a];
  }
  return static_cast<unsigned short>(flags);
}

void NavSurface::FillFilter(NavAreaMask areaMask, dtQueryFilter& filter) const {
  // Detour accepts a polygon that shares at least one include flag, so include flags of 0 match
  // nothing.
  filter.setIncludeFlags(IncludeFlags(areaMask));
  filter.setExcludeFlags(0);
}

NavAreaMask NavSurface::AreaBit(unsigned char detourArea) const {
  const int area = AreaOfRecastArea(detourArea);
  // An area number out of range gives an empty mask instead of an oversized shift.
  return area >= 0 && area < kNavAreaCount ? 1u << area : 0u;
}

glm::vec3 NavSurface::QueryHalfExtents() const {
  // The defaults give 0.5 * 2 + 0.25 * 2 = 1.5 m to each side and 2 m up and down.
  const float across = settings_.agentRadius * 2.0f + settings_.cellSize * 2.0f;
  return glm::vec3(across, settings_.agentHeight, across);
}

bool NavSurface::SamplePosition(const glm::vec3& source, NavMeshHit& hit, float maxDistance,
                                NavAreaMask areaMask) const {
  hit = NavMeshHit{};
  // Written as a negated test so that a NaN distance is refused along with negative ones.
  if (!Finite(source) || !(maxDistance >= 0.0f)) return false;
  dtQueryFilter filter;
  FillFilter(areaMask, filter);
  if (filter.getIncludeFlags() == 0) return false;
  const NavTileGrid& grid = builder_->Grid();
  // Search growing boxes: a point found within the current reach is the nearest overall,
  // since anything nearer would lie inside the same box. Most samples end in the first box.
  const float firstReach = std::max(settings_.agentHeight, grid.tileWorldSize * 0.25f);
  // By default a tile is 16 m wide, so the first reach is max(2, 4) = 4 m. With maxDistance 10 the
  // searches use 4, 8 and then 10.
  float reach = std::min(maxDistance, firstReach);
  for (;;) {
    // Keep the box inside the surface so a huge distance costs no more than the whole map.
    const glm::vec3 lo = glm::max(source - reach, grid.bmin - 1.0f);
    const glm::vec3 hi = glm::min(source + reach, grid.bmax + 1.0f);
    // When the source lies farther than reach outside the bounds, the clamped box is inside out;
    // the search is skipped and the reach grows.
    if (lo.x <= hi.x && lo.y <= hi.y && lo.z <= hi.z) {
      const glm::vec3 centre = (lo + hi) * 0.5f, half = (hi - lo) * 0.5f;
      // The corners of the box lie farther away than reach, so the limit given here is what makes
      // a hit the true nearest.
      NearestPoint nearest(*query_, source, reach);
      query_->queryPolygons(&centre.x, &half.x, &filter, &nearest);
      if (nearest.ref) {
        const dtMeshTile* tile = nullptr;
        const dtPoly* poly = nullptr;
        // The unchecked lookup is enough, as the reference came from the query just above.
        mesh_->getTileAndPolyByRefUnsafe(nearest.ref, &tile, &poly);
        hit.position = nearest.point;
        hit.distance = nearest.Distance();
        hit.mask = AreaBit(poly->getArea());
        hit.hit = true;
        return true;
      }
    }
    if (reach >= maxDistance) return false;
    reach = std::min(maxDistance, reach * 2.0f);
  }
}

bool NavSurface::CalculatePath(const glm::vec3& from, const glm::vec3& to, NavAreaMask areaMask,
                               NavPath& path) const {
  // Reset first, so a false return leaves an Invalid path without corners.
  path = NavPath{};
  if (!Finite(from) || !Finite(to)) return false;
  dtQueryFilter filter;
  FillFilter(areaMask, filter);
  const glm::vec3 ext = QueryHalfExtents();
  dtPolyRef startRef = 0, endRef = 0;
  glm::vec3 start(0.0f), end(0.0f);
  // Moves both ends onto the nearest allowed polygon within the query extents; a reference of 0
  // means nothing was in reach.
  query_->findNearestPoly(&from.x, &ext.x, &filter, &startRef, &start.x);
  query_->findNearestPoly(&to.x, &ext.x, &filter, &endRef, &end.x);
  if (!startRef || !endRef) return false;
  std::vector<dtPolyRef> polys(kMaxPathPolys);
  int count = 0;
  const dtStatus status =
      query_->findPath(startRef, endRef, &start.x, &end.x, &filter, polys.data(), &count, kMaxPathPolys);
  if (dtStatusFailed(status) || count == 0) return false;
  // Partial covers a blocked or exhausted search as well as a route cut off at kMaxPathPolys.
  const bool partial = dtStatusDetail(status, DT_PARTIAL_RESULT) || polys[count - 1] != endRef;
  glm::vec3 target = end;
  if (partial) {
    bool over = false;
    // The straight path has to end inside the corridor, so the goal is pulled to the closest point
    // of the last polygon reached.
    query_->closestPointOnPoly(polys[count - 1], &end.x, &target.x, &over);
  }
  std::vector<glm::vec3> corners(kMaxPathCorners);
  int cornerCount = 0;
  if (dtStatusFailed(query_->findStraightPath(&start.x, &target.x, polys.data(), count, &corners[0].x,
                                              nullptr, nullptr, &cornerCount, kMaxPathCorners))) {
    return false;
  }
  // Cuts the buffer from its full capacity down to the corners Detour wrote.
  corners.resize(static_cast<size_t>(cornerCount));
  path.corners = std::move(corners);
  path.status = partial ? NavPathStatus::Partial : NavPathStatus::Complete;
  return true;
}

NavTriangulation NavSurface::CalculateTriangulation() const {
  NavTriangulation out;
  const dtNavMesh* mesh = mesh_;
  for (int i = 0; i < mesh->getMaxTiles(); ++i) {
    const dtMeshTile* tile = mesh->getTile(i);
    if (!tile || !tile->header) continue;
    // Polygon corners are shared within a tile; the detail points belong to one polygon.
    std::vector<int> shared(static_cast<size_t>(tile->header->vertCount), -1);
    for (int p = 0; p < tile->header->polyCount; ++p) {
      const dtPoly& poly = tile->polys[p];
      // Off-mesh links are polygons too, but have no surface triangles.
      if (poly.getType() != DT_POLYTYPE_GROUND) continue;
      const dtPolyDetail& detail = tile->detailMeshes[p];
      std::vector<int> own(detail.vertCount, -1);
      // Maps a detail triangle's corner number to an output vertex, adding that vertex on first
      // use. Numbers below vertCount are polygon corners; the rest count on into the detail
      // points. In a polygon of 5 corners, 3 is its fourth corner and 6 is detail point 1 after
      // vertBase.
      const auto vertexOf = [&](unsigned char k) {
        if (k < poly.vertCount) {
          int& slot = shared[poly.verts[k]];
          if (slot < 0) {
            slot = static_cast<int>(out.vertices.size());
            const float* v = &tile->verts[poly.verts[k] * 3];
            out.vertices.emplace_back(v[0], v[1], v[2]);
          }
          return slot;
        }
        int& slot = own[k - poly.vertCount];
        if (slot < 0) {
          slot = static_cast<int>(out.vertices.size());
          const float* v = &tile->detailVerts[(detail.vertBase + k - poly.vertCount) * 3];
          out.vertices.emplace_back(v[0], v[1], v[2]);
        }
        return slot;
      };
      for (int t = 0; t < detail.triCount; ++t) {
        // Each detail triangle takes four bytes: three corner numbers and one of edge flags, which
        // is not read here.
        const unsigned char* tri = &tile->detailTris[(detail.triBase + t) * 4];
        for (int k = 0; k < 3; ++k) out.indices.push_back(vertexOf(tri[k]));
        out.areas.push_back(AreaOfRecastArea(poly.getArea()));
      }
    }
  }
  return out;
}

}  // namespace cc
