/*
 * Runs the Recast pipeline that turns world geometry into packed Detour tiles. The constructor
 * fixes the tile grid and decides once which triangles are walkable. BuildTiles sorts triangles
 * and solid boxes into per-tile lists on its first call, then lets several threads build tiles
 * that read this shared data and write to separate slots. Each tile goes from voxels through
 * regions and outlines to polygons, and ends as a buffer the caller owns.
 */
#include "engine/nav/nav_tile_builder.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>
#include <recastnavigation/DetourAlloc.h>
#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshBuilder.h>
#include <recastnavigation/Recast.h>

namespace cc {
namespace {

// Recast reports failures through its context; the first error line is what we pass on.
class RecastErrors : public rcContext {
 public:
  // Passing true turns on both logging and timers. Logging must stay on for doLog to be called;
  // the timers are not needed.
  RecastErrors() : rcContext(true) { enableTimer(false); }
  std::string first;

 protected:
  void doLog(const rcLogCategory category, const char* msg, const int len) override {
    if (category == RC_LOG_ERROR && first.empty()) first.assign(msg, static_cast<size_t>(len));
  }
};

// Makes a unique_ptr deleter of Recast's free functions, so each early return in BuildTile
// releases its intermediate results.
template <class T, void (*Free)(T*)>
struct RecastFree {
  void operator()(T* p) const { Free(p); }
};
using HeightfieldPtr = std::unique_ptr<rcHeightfield, RecastFree<rcHeightfield, rcFreeHeightField>>;
using CompactPtr = std::unique_ptr<rcCompactHeightfield,
                                   RecastFree<rcCompactHeightfield, rcFreeCompactHeightfield>>;
using ContoursPtr = std::unique_ptr<rcContourSet, RecastFree<rcContourSet, rcFreeContourSet>>;
using PolyMeshPtr = std::unique_ptr<rcPolyMesh, RecastFree<rcPolyMesh, rcFreePolyMesh>>;
using DetailPtr =
    std::unique_ptr<rcPolyMeshDetail, RecastFree<rcPolyMeshDetail, rcFreePolyMeshDetail>>;

// The four ground corners of an obstacle box, turned by its yaw (forward toward right).
std::array<glm::vec3, 4> ObstacleCorners(const NavObstacleBox& box) {
  // At yaw 0 forward is +Z; at 90 degrees it becomes +X and right becomes -Z. The corners come out
  // in order round the box, as the polygon marking needs, and all at the centre's height.
  const float yaw = glm::radians(box.yawDegrees);
  const glm::vec3 right(std::cos(yaw), 0.0f, -std::sin(yaw));
  const glm::vec3 forward(std::sin(yaw), 0.0f, std::cos(yaw));
  const glm::vec3 hx = right * (box.size.x * 0.5f), hz = forward * (box.size.z * 0.5f);
  return {box.centre - hx - hz, box.centre + hx - hz, box.centre + hx + hz, box.centre - hx + hz};
}

// Whether (x, z) lies inside a convex footprint given in order round it, either way round.
bool InsideFootprint(const NavSolidColumn& c, float x, float z) {
  // The cross product tells on which side of each edge the point lies. Inside, the sides all
  // agree; a point on an edge gives 0 there and counts as inside.
  bool anyLeft = false, anyRight = false;
  for (int i = 0; i < 4; ++i) {
    const glm::vec3& a = c.corners[i];
    const glm::vec3& b = c.corners[(i + 1) % 4];
    const float cross = (b.x - a.x) * (z - a.z) - (b.z - a.z) * (x - a.x);
    anyLeft = anyLeft || cross > 0.0f;
    anyRight = anyRight || cross < 0.0f;
  }
  return !(anyLeft && anyRight);
}

// The y of these 2D bounds holds world Z, here and in TilesTouching.
void FootprintBounds(const NavSolidColumn& c, glm::vec2& min, glm::vec2& max) {
  min = max = glm::vec2(c.corners[0].x, c.corners[0].z);
  for (const glm::vec3& v : c.corners) {
    min = glm::min(min, glm::vec2(v.x, v.z));
    max = glm::max(max, glm::vec2(v.x, v.z));
  }
}

}  // namespace

// Clears the pointer and size, so a second call on the same tile does nothing.
void FreeNavTileData(NavTileData& tile) {
  if (tile.data) dtFree(tile.data);
  tile.data = nullptr;
  tile.size = 0;
}

NavTileBuilder::NavTileBuilder(NavGeometry geometry, const NavBuildSettings& settings,
                               const int (&flagBitOfArea)[kNavAreaCount])
    : geometry_(std::move(geometry)), settings_(settings) {
  // The builder keeps its own copy of the table, as it goes on building tiles after the
  // constructor returns.
  std::copy(std::begin(flagBitOfArea), std::end(flagBitOfArea), flagBitOfArea_);
  const auto& verts = geometry_.vertices;
  if (!verts.empty()) {
    grid_.bmin = grid_.bmax = verts.front();
    for (const glm::vec3& v : verts) {
      grid_.bmin = glm::min(grid_.bmin, v);
      grid_.bmax = glm::max(grid_.bmax, v);
    }
  }
  int cellsX = 0, cellsZ = 0;
  rcCalcGridSize(&grid_.bmin.x, &grid_.bmax.x, settings_.cellSize, &cellsX, &cellsZ);
  const int ts = settings_.tileSize;
  // Rounds up to whole tiles. 100 m at 0.25 m is 400 cells, and (400 + 63) / 64 gives 7 tiles. An
  // axis without extent still gets one.
  grid_.tilesX = std::max(1, (cellsX + ts - 1) / ts);
  grid_.tilesZ = std::max(1, (cellsZ + ts - 1) / ts);
  grid_.tileWorldSize = static_cast<float>(ts) * settings_.cellSize;
  // Erosion and region building look a few voxels past the tile edge; without that reach
  // tiles would not meet cleanly at their seams.
  grid_.borderCells = static_cast<int>(std::ceil(settings_.agentRadius / settings_.cellSize)) + 3;

  // Walkable triangles face up within the slope limit; the front face is the one the
  // engine's winding gives (see nav_geometry.h).
  const float minUp = std::cos(glm::radians(settings_.agentMaxSlope));
  // Starts with each triangle as null area. Those that stay so are still voxelised and block, but
  // carry no ground.
  recastAreas_.assign(geometry_.TriangleCount(), RC_NULL_AREA);
  for (size_t t = 0; t < recastAreas_.size(); ++t) {
    const std::uint8_t area = geometry_.areas[t];
    if (area == kNavNotWalkable) continue;
    const glm::vec3& a = verts[geometry_.indices[t * 3]];
    const glm::vec3& b = verts[geometry_.indices[t * 3 + 1]];
    const glm::vec3& c = verts[geometry_.indices[t * 3 + 2]];
    // The length of the cross product is zero for a triangle without area, which the test below
    // keeps out of the division.
    const glm::vec3 n = glm::cross(b - a, c - a);
    const float len = glm::length(n);
    // n.y / len is the cosine of the slope. At a limit of 45 degrees minUp is about 0.707: ground
    // at 30 degrees gives 0.866 and passes, and a face looking down is negative and fails.
    if (len > 0.0f && n.y / len > minUp) recastAreas_[t] = RecastAreaOf(area);
  }
}

bool NavTileBuilder::TilesTouching(const glm::vec2& min, const glm::vec2& max, int& tx0, int& tz0,
                                   int& tx1, int& tz1) const {
  // Tiles are voxelised with a border, so anything within that border matters to them as well. The
  // defaults give ceil(0.5 / 0.25) + 3 = 5 cells, or 1.25 m.
  const float reach = static_cast<float>(grid_.borderCells) * settings_.cellSize;
  const float tw = grid_.tileWorldSize;
  // floor is needed because a plain cast would round -0.3 up to tile 0. On 16 m tiles starting at
  // 0, a span from 15 to 15.5 grows to 13.75 to 16.75 and touches tiles 0 and 1.
  tx0 = static_cast<int>(std::floor((min.x - reach - grid_.bmin.x) / tw));
  tx1 = static_cast<int>(std::floor((max.x + reach - grid_.bmin.x) / tw));
  tz0 = static_cast<int>(std::floor((min.y - reach - grid_.bmin.z) / tw));
  tz1 = static_cast<int>(std::floor((max.y + reach - grid_.bmin.z) / tw));
  // Must be tested before the clamping, which would pull a range off the grid onto an edge tile.
  if (tx1 < 0 || tz1 < 0 || tx0 >= grid_.tilesX || tz0 >= grid_.tilesZ) return false;
  tx0 = std::max(tx0, 0);
  tz0 = std::max(tz0, 0);
  tx1 = std::min(tx1, grid_.tilesX - 1);
  tz1 = std::min(tz1, grid_.tilesZ - 1);
  return true;
}

void NavTileBuilder::SortTrianglesIntoTiles() {
  // The geometry does not change after construction, so the lists are made once. This has to
  // happen before the helper threads start, since they read the lists without a lock.
  if (sorted_) return;
  sorted_ = true;
  tileTriangles_.assign(static_cast<size_t>(grid_.tilesX) * grid_.tilesZ, {});
  tileSolids_.assign(tileTriangles_.size(), {});
  for (size_t i = 0; i < geometry_.solids.size(); ++i) {
    glm::vec2 min, max;
    FootprintBounds(geometry_.solids[i], min, max);
    int tx0, tz0, tx1, tz1;
    if (!TilesTouching(min, max, tx0, tz0, tx1, tz1)) continue;
    for (int tz = tz0; tz <= tz1; ++tz) {
      for (int tx = tx0; tx <= tx1; ++tx) {
        // Tiles are stored row by row, at tz * tilesX + tx.
        tileSolids_[static_cast<size_t>(tz) * grid_.tilesX + tx].push_back(static_cast<int>(i));
      }
    }
  }
  const auto& verts = geometry_.vertices;
  for (size_t t = 0; t < geometry_.TriangleCount(); ++t) {
    const glm::vec3& a = verts[geometry_.indices[t * 3]];
    const glm::vec3& b = verts[geometry_.indices[t * 3 + 1]];
    const glm::vec3& c = verts[geometry_.indices[t * 3 + 2]];
    // The bounding rectangle may list a slanted triangle in a tile it does not really cross. That
    // costs some work but changes nothing, as Recast clips triangles to the voxel field.
    const glm::vec2 min(std::min({a.x, b.x, c.x}), std::min({a.z, b.z, c.z}));
    const glm::vec2 max(std::max({a.x, b.x, c.x}), std::max({a.z, b.z, c.z}));
    int tx0, tz0, tx1, tz1;
    if (!TilesTouching(min, max, tx0, tz0, tx1, tz1)) continue;
    for (int tz = tz0; tz <= tz1; ++tz) {
      for (int tx = tx0; tx <= tx1; ++tx) {
        tileTriangles_[static_cast<size_t>(tz) * grid_.tilesX + tx].push_back(static_cast<int>(t));
      }
    }
  }
}

// tiles, obstacles and out run parallel: obstacles[i] are the boxes for tiles[i], and its result
// lands in out[i]. On false out is empty and error names a tile.
bool NavTileBuilder::BuildTiles(const std::vector<std::pair<int, int>>& tiles,
                                const std::vector<std::vector<NavObstacleBox>>& obstacles,
                                std::vector<NavTileData>& out, std::string& error) {
  SortTrianglesIntoTiles();
  out.assign(tiles.size(), NavTileData{});
  // One slot per tile, so threads never write to the same string and need no lock.
  std::vector<std::string> errors(tiles.size());
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  auto work = [&] {
    for (;;) {
      // Hands each index to exactly one thread. After a failure no new tile is begun, but tiles
      // already under way are finished.
      const size_t i = next.fetch_add(1);
      if (i >= tiles.size() || failed.load()) return;
      if (!BuildTile(tiles[i].first, tiles[i].second, obstacles[i], out[i], errors[i])) {
        failed.store(true);
      }
    }
  };
  // Tiles are independent, so the first build of a city spreads over the cores. The results
  // do not depend on which thread built which tile.
  const size_t threads = std::min<size_t>({tiles.size(), std::max(1u, std::thread::hardware_concurrency()), 16});
  {
    // The jthreads join at the end of this block, so all results are complete before they are read
    // below.
    std::vector<std::jthread> helpers;
    for (size_t i = 1; i < threads; ++i) helpers.emplace_back(work);
    work();
  }
  if (!failed.load()) return true;
  // Takes the error of the lowest failed index, not of the thread that failed first. It is stored
  // only if the caller passed in an empty string.
  for (size_t i = 0; i < errors.size(); ++i) {
    if (!errors[i].empty() && error.empty()) error = errors[i];
  }
  // Tiles that did succeed are freed too, so after a failure the caller owns nothing.
  for (NavTileData& tile : out) FreeNavTileData(tile);
  out.clear();
  return false;
}

// Returns true with null data when the tile has no walkable surface; false is kept for a step that
// failed.
bool NavTileBuilder::BuildTile(int tx, int tz, const std::vector<NavObstacleBox>& obstacles,
                               NavTileData& out, std::string& error) const {
  // The coordinates are set even for a tile that stays empty, because ApplyObstacleChanges uses
  // them to find the old tile to remove.
  out = NavTileData{tx, tz, nullptr, 0};
  const std::vector<int>& triangles = tileTriangles_[static_cast<size_t>(tz) * grid_.tilesX + tx];
  if (triangles.empty() && tileSolids_[static_cast<size_t>(tz) * grid_.tilesX + tx].empty()) return true;

  const NavBuildSettings& s = settings_;
  rcConfig cfg;
  std::memset(&cfg, 0, sizeof cfg);
  cfg.cs = s.cellSize;
  cfg.ch = s.cellHeight;
  cfg.walkableSlopeAngle = s.agentMaxSlope;
  // Rounding goes against the agent: headroom and radius up, climb down. The defaults give 10
  // voxels of height, 2 of climb and 2 of radius.
  cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / s.cellHeight));
  cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / s.cellHeight));
  cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / s.cellSize));
  cfg.maxEdgeLen = static_cast<int>(s.edgeMaxLength / s.cellSize);
  cfg.maxSimplificationError = s.edgeMaxError;
  // Areas turn from square metres into cells: at 0.25 m, 1 m² is 16 cells and 6 m² is 96.
  cfg.minRegionArea = static_cast<int>(s.minRegionArea / (s.cellSize * s.cellSize));
  cfg.mergeRegionArea = static_cast<int>(s.mergeRegionArea / (s.cellSize * s.cellSize));
  cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
  cfg.tileSize = s.tileSize;
  cfg.borderSize = grid_.borderCells;
  // The field is the tile plus a border on both sides, 64 + 2 * 5 = 74 cells by default.
  cfg.width = cfg.height = cfg.tileSize + cfg.borderSize * 2;
  cfg.detailSampleDist = s.detailSampleDistance < 0.9f ? 0.0f : s.cellSize * s.detailSampleDistance;
  cfg.detailSampleMaxError = s.cellHeight * s.detailSampleMaxError;
  const float tw = grid_.tileWorldSize, reach = static_cast<float>(cfg.borderSize) * cfg.cs;
  // With the defaults and a grid starting at 0, tile 1 covers 14.75 to 33.25, so it overlaps tile
  // 0. Both then see the same geometry along their seam.
  cfg.bmin[0] = grid_.bmin.x + static_cast<float>(tx) * tw - reach;
  cfg.bmin[1] = grid_.bmin.y;
  // All tiles share the same floor height, so their voxel layers line up across the seams.
  cfg.bmin[2] = grid_.bmin.z + static_cast<float>(tz) * tw - reach;
  cfg.bmax[0] = grid_.bmin.x + static_cast<float>(tx + 1) * tw + reach;
  cfg.bmax[1] = grid_.bmax.y;
  cfg.bmax[2] = grid_.bmin.z + static_cast<float>(tz + 1) * tw + reach;

  RecastErrors ctx;
  // Names the tile and step, adds Recast's first error if there is one, and returns false so a
  // step can end with return fail(...).
  auto fail = [&](const char* step) {
    error = "tile (" + std::to_string(tx) + ", " + std::to_string(tz) + "): " + step;
    if (!ctx.first.empty()) error += ": " + ctx.first;
    return false;
  };

  std::vector<int> tris;
  std::vector<unsigned char> areas;
  tris.reserve(triangles.size() * 3);
  areas.reserve(triangles.size());
  for (int t : triangles) {
    // The indices point into the whole vertex array, so that array is passed to Recast without
    // being cut down to the tile.
    for (int k = 0; k < 3; ++k) tris.push_back(static_cast<int>(geometry_.indices[t * 3 + k]));
    areas.push_back(recastAreas_[t]);
  }

  HeightfieldPtr solid(rcAllocHeightfield());
  if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax,
                                     cfg.cs, cfg.ch)) {
    return fail("could not make the voxel field");
  }
  // A tile may hold solid boxes alone. Skipping the call then also avoids taking vertices[0] of an
  // empty array.
  if (!tris.empty() && !rcRasterizeTriangles(&ctx, &geometry_.vertices[0].x,
                            static_cast<int>(geometry_.vertices.size()), tris.data(), areas.data(),
                            static_cast<int>(areas.size()), *solid, cfg.walkableClimb)) {
    return fail("could not voxelise the geometry");
  }
  // Solid boxes fill their columns, every voxel whose centre lies in the footprint.
  for (int i : tileSolids_[static_cast<size_t>(tz) * grid_.tilesX + tx]) {
    const NavSolidColumn& c = geometry_.solids[i];
    glm::vec2 min, max;
    FootprintBounds(c, min, max);
    // The footprint can reach past the field, so its range of columns is clamped to the field on
    // both axes.
    const int x0 = std::max(0, static_cast<int>(std::floor((min.x - cfg.bmin[0]) / cfg.cs)));
    const int x1 = std::min(cfg.width - 1, static_cast<int>(std::floor((max.x - cfg.bmin[0]) / cfg.cs)));
    const int z0 = std::max(0, static_cast<int>(std::floor((min.y - cfg.bmin[2]) / cfg.cs)));
    const int z1 = std::min(cfg.height - 1, static_cast<int>(std::floor((max.y - cfg.bmin[2]) / cfg.cs)));
    const int lo = std::clamp(static_cast<int>(std::floor((c.bottom - cfg.bmin[1]) / cfg.ch)), 0, RC_SPAN_MAX_HEIGHT - 1);
    // At least lo + 1, so that even a flat box fills one voxel. With 0.2 m layers from height 0, a
    // box from 1.0 to 1.3 fills layers 5 up to 7.
    const int hi = std::clamp(static_cast<int>(std::ceil((c.top - cfg.bmin[1]) / cfg.ch)), lo + 1, RC_SPAN_MAX_HEIGHT);
    // A box that is not walkable still fills its columns and so blocks, but its top is no ground.
    const unsigned char area = c.area == kNavNotWalkable ? RC_NULL_AREA : RecastAreaOf(c.area);
    for (int z = z0; z <= z1; ++z) {
      for (int x = x0; x <= x1; ++x) {
        const float cx = cfg.bmin[0] + (static_cast<float>(x) + 0.5f) * cfg.cs;
        const float cz = cfg.bmin[2] + (static_cast<float>(z) + 0.5f) * cfg.cs;
        if (!InsideFootprint(c, cx, cz)) continue;
        // Merges with spans already in the column. When the tops lie within walkableClimb of each
        // other, the merged span keeps the higher area value.
        if (!rcAddSpan(&ctx, *solid, x, z, static_cast<unsigned short>(lo), static_cast<unsigned short>(hi), area,
                       cfg.walkableClimb)) {
          return fail("could not fill a solid box");
        }
      }
    }
  }
  // Kerbs and low steps stay walkable; ledges and spots without headroom do not.
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
  // Has to follow the filter for low obstacles, which could otherwise give spans rejected here
  // their area back.
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

  // Switches from the solid spans to the open space above them, which the steps from here on work
  // with.
  CompactPtr open(rcAllocCompactHeightfield());
  if (!open || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *open)) {
    return fail("could not compact the voxel field");
  }
  // The compact field holds all that is needed from now on, so the large solid one is released
  // early.
  solid.reset();
  // Obstacles are cut before the erosion, so agents keep their radius from boxes exactly as
  // they do from walls. The cut reaches one climb below the box, which catches ground that
  // the voxels put a little under the box's base.
  for (const NavObstacleBox& box : obstacles) {
    const auto corners = ObstacleCorners(box);
    float verts[12];
    for (int i = 0; i < 4; ++i) std::memcpy(&verts[i * 3], &corners[i].x, sizeof(float) * 3);
    // For a box 2 m high centred at height 1 with a climb of 0.4, the cut runs from -0.4 to 2.
    const float hmin = box.centre.y - box.size.y * 0.5f - s.agentMaxClimb;
    const float hmax = box.centre.y + box.size.y * 0.5f;
    rcMarkConvexPolyArea(&ctx, verts, 4, hmin, hmax, RC_NULL_AREA, *open);
  }
  // A radius of 0 cells leaves nothing to erode, so the step is skipped.
  if (cfg.walkableRadius > 0 && !rcErodeWalkableArea(&ctx, cfg.walkableRadius, *open)) {
    return fail("could not keep the agent radius from walls");
  }
  // The regions grow out of the distance field, so it must be built first. borderSize keeps the
  // border cells out of the regions, so neighbouring tiles do not both make polygons there.
  if (!rcBuildDistanceField(&ctx, *open) ||
      !rcBuildRegions(&ctx, *open, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea)) {
    return fail("could not split the ground into regions");
  }
  ContoursPtr contours(rcAllocContourSet());
  if (!contours || !rcBuildContours(&ctx, *open, cfg.maxSimplificationError, cfg.maxEdgeLen,
                                    *contours)) {
    return fail("could not trace the region outlines");
  }
  // No outlines means no ground was left, for instance when obstacles cover all of it. That is a
  // success with an empty tile.
  if (contours->nconts == 0) return true;
  PolyMeshPtr polys(rcAllocPolyMesh());
  if (!polys || !rcBuildPolyMesh(&ctx, *contours, cfg.maxVertsPerPoly, *polys)) {
    return fail("could not make polygons");
  }
  if (polys->npolys == 0) return true;
  DetailPtr detail(rcAllocPolyMeshDetail());
  // Samples heights from the compact field, which therefore has to live until here.
  if (!detail || !rcBuildPolyMeshDetail(&ctx, *polys, *open, cfg.detailSampleDist,
                                        cfg.detailSampleMaxError, *detail)) {
    return fail("could not fit the surface heights");
  }
  for (int i = 0; i < polys->npolys; ++i) {
    const int area = AreaOfRecastArea(polys->areas[i]);
    const int bit = (area >= 0 && area < kNavAreaCount) ? flagBitOfArea_[area] : -1;
    // An area with bit 1 gets flags 2. A polygon with flags 0 is passed by no filter.
    polys->flags[i] = bit >= 0 ? static_cast<unsigned short>(1u << bit) : 0;
  }

  dtNavMeshCreateParams params;
  std::memset(&params, 0, sizeof params);
  // These are pointers into polys and detail, not copies, so both must stay alive until
  // dtCreateNavMeshData has packed them.
  params.verts = polys->verts;
  params.vertCount = polys->nverts;
  params.polys = polys->polys;
  params.polyAreas = polys->areas;
  params.polyFlags = polys->flags;
  params.polyCount = polys->npolys;
  params.nvp = polys->nvp;
  params.detailMeshes = detail->meshes;
  params.detailVerts = detail->verts;
  params.detailVertsCount = detail->nverts;
  params.detailTris = detail->tris;
  params.detailTriCount = detail->ntris;
  // Detour wants these three in metres, unlike the voxel counts in cfg.
  params.walkableHeight = s.agentHeight;
  params.walkableRadius = s.agentRadius;
  params.walkableClimb = s.agentMaxClimb;
  // Detour's tile y is the grid's tz. The mesh looks tiles up by this pair, so it must match the
  // coordinates in out.
  params.tileX = tx;
  params.tileY = tz;
  params.tileLayer = 0;
  // Recast has already taken the border off these bounds, so they describe the tile itself.
  rcVcopy(params.bmin, polys->bmin);
  rcVcopy(params.bmax, polys->bmax);
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  params.buildBvTree = true;
  unsigned char* data = nullptr;
  int size = 0;
  if (!dtCreateNavMeshData(&params, &data, &size)) {
    return fail("could not pack the polygons into a tile (too many vertices for one tile?)");
  }
  // The buffer comes from dtAlloc and now belongs to the caller, who hands it to the mesh or to
  // FreeNavTileData.
  out.data = data;
  out.size = size;
  return true;
}

}  // namespace cc
