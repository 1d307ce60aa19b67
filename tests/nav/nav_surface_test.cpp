#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/trigonometric.hpp>
#include <recastnavigation/DetourNavMesh.h>

#include "engine/nav/nav_surface.h"
#include "nav_fixtures.h"

namespace cc {
namespace {

using navtest::AddBlock;
using navtest::AddFloor;
using navtest::BuildSurface;

constexpr float kInf = std::numeric_limits<float>::infinity();
// Voxels put the surface a little above the true floor and its edges within a voxel or so.
constexpr float kHeightTolerance = 0.25f;
constexpr float kEdgeTolerance = 0.3f;

// Two halves of a 20 x 20 floor: area 0 for x < 0, area 3 for x > 0. With the default agent
// radius of 0.5 the walkable surface ends half a metre inside the outer edges.
NavGeometry TwoAreaFloor() {
  NavGeometry g;
  AddFloor(g, -5, 0, 10, 20, 0);
  AddFloor(g, 5, 0, 10, 20, 3);
  return g;
}

TEST(NavSurfaceSample, FindsTheNearestWalkablePointWithinTheDistanceAndAreaMask) {
  auto surface = BuildSurface(TwoAreaFloor());
  ASSERT_TRUE(surface);
  struct Case {
    const char* what;
    glm::vec3 source;
    float maxDistance;
    NavAreaMask mask;
    bool hit;
    glm::vec3 expected;
    NavAreaMask expectedMask;
  };
  const Case cases[] = {
      {"just above the floor", {-3, 0.8f, 2}, 1, kNavAllAreas, true, {-3, 0, 2}, 1u << 0},
      {"too high above it", {-3, 3, 2}, 1, kNavAllAreas, false, {}, 0},
      {"beside the edge", {-11, 0, 0}, 2, kNavAllAreas, true, {-9.5f, 0, 0}, 1u << 0},
      {"beside the edge, too far", {-11, 0, 0}, 1, kNavAllAreas, false, {}, 0},
      {"over the other area only", {5, 0.2f, 0}, 1, 1u << 0, false, {}, 0},
      {"nearest point of the wanted area", {5, 0.2f, 0}, 6, 1u << 0, true, {0, 0, 0}, 1u << 0},
      {"its own area", {5, 0.2f, 0}, 1, 1u << 3, true, {5, 0, 0}, 1u << 3},
      {"any area", {5, 0.2f, 0}, 1, kNavAllAreas, true, {5, 0, 0}, 1u << 3},
      {"an area the surface lacks", {5, 0.2f, 0}, 50, 1u << 7, false, {}, 0},
      {"far off with a huge distance", {1000, 50, 1000}, 1e30f, kNavAllAreas, true, {9.5f, 0, 9.5f}, 1u << 3},
      {"negative distance", {-3, 0.1f, 2}, -1, kNavAllAreas, false, {}, 0},
      {"not a point", {std::nanf(""), 0, 0}, 5, kNavAllAreas, false, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NavMeshHit hit;
    hit.hit = !c.hit;  // must be overwritten either way
    EXPECT_EQ(surface->SamplePosition(c.source, hit, c.maxDistance, c.mask), c.hit);
    EXPECT_EQ(hit.hit, c.hit);
    if (!c.hit) continue;
    EXPECT_NEAR(hit.position.x, c.expected.x, kEdgeTolerance);
    EXPECT_NEAR(hit.position.y, c.expected.y, kHeightTolerance);
    EXPECT_NEAR(hit.position.z, c.expected.z, kEdgeTolerance);
    EXPECT_NEAR(hit.distance, glm::distance(hit.position, c.source), 1e-3f);
    EXPECT_LE(hit.distance, c.maxDistance);
    EXPECT_EQ(hit.mask, c.expectedMask);
  }
}

TEST(NavSurfacePath, GoesAroundWallsAndEndsShortOfWhatItCannotReach) {
  // A wall across the middle leaves a gap at each end; an island floats 7 m off the east edge.
  NavGeometry g;
  AddFloor(g, 0, 0, 20, 20);
  AddBlock(g, 0, 0, 1, 16);
  AddFloor(g, 30, 0, 6, 6);
  auto surface = BuildSurface(g);
  ASSERT_TRUE(surface);

  NavPath around;
  ASSERT_TRUE(surface->CalculatePath({-5, 0, 0}, {5, 0, 0}, kNavAllAreas, around));
  EXPECT_EQ(around.status, NavPathStatus::Complete);
  ASSERT_GE(around.corners.size(), 3u);
  EXPECT_NEAR(glm::distance(around.corners.front(), glm::vec3(-5, 0, 0)), 0.0f, kHeightTolerance);
  EXPECT_NEAR(glm::distance(around.corners.back(), glm::vec3(5, 0, 0)), 0.0f, kHeightTolerance);
  // Round the end of the wall: at least 2 * |(5, 8)|, and never through it.
  EXPECT_GT(around.Length(), 2.0f * std::sqrt(25.0f + 64.0f));
  for (size_t i = 1; i < around.corners.size(); ++i) {
    for (float t = 0; t <= 1.0f; t += 0.05f) {
      const glm::vec3 p = glm::mix(around.corners[i - 1], around.corners[i], t);
      EXPECT_FALSE(std::abs(p.x) < 0.5f && std::abs(p.z) < 8.0f) << "through the wall at " << p.x << ", " << p.z;
    }
  }

  NavPath toIsland;
  ASSERT_TRUE(surface->CalculatePath({-5, 0, 9}, {30, 0, 0}, kNavAllAreas, toIsland));
  EXPECT_EQ(toIsland.status, NavPathStatus::Partial);
  // It stops at the east edge facing the island (Detour picks the end polygon by its edge
  // midpoints, so along the edge it is only roughly the nearest point).
  EXPECT_NEAR(toIsland.corners.back().x, 9.5f, kEdgeTolerance);
  EXPECT_LT(std::abs(toIsland.corners.back().z), 3.0f);

  NavPath fromNowhere;
  fromNowhere.status = NavPathStatus::Complete;
  EXPECT_FALSE(surface->CalculatePath({-5, -30, 0}, {5, 0, 0}, kNavAllAreas, fromNowhere));
  EXPECT_EQ(fromNowhere.status, NavPathStatus::Invalid);
  EXPECT_TRUE(fromNowhere.corners.empty());
}

// Summed XZ area of the triangles of one area type (all types for -1).
float GroundArea(const NavTriangulation& t, int area) {
  float total = 0.0f;
  for (size_t i = 0; i < t.areas.size(); ++i) {
    if (area >= 0 && t.areas[i] != area) continue;
    const glm::vec3 a = t.vertices[t.indices[i * 3]], b = t.vertices[t.indices[i * 3 + 1]],
                    c = t.vertices[t.indices[i * 3 + 2]];
    total += 0.5f * std::abs((b.x - a.x) * (c.z - a.z) - (c.x - a.x) * (b.z - a.z));
  }
  return total;
}

TEST(NavSurfaceTriangulation, CoversTheWalkableGroundWithItsAreaTypes) {
  auto surface = BuildSurface(TwoAreaFloor());
  ASSERT_TRUE(surface);
  const NavTriangulation t = surface->CalculateTriangulation();
  ASSERT_FALSE(t.areas.empty());
  ASSERT_EQ(t.indices.size(), t.areas.size() * 3);
  glm::vec3 lo(kInf), hi(-kInf);
  for (int i : t.indices) {
    ASSERT_GE(i, 0);
    ASSERT_LT(i, static_cast<int>(t.vertices.size()));
  }
  for (const glm::vec3& v : t.vertices) {
    lo = glm::min(lo, v);
    hi = glm::max(hi, v);
  }
  EXPECT_NEAR(lo.x, -9.5f, kEdgeTolerance);
  EXPECT_NEAR(hi.x, 9.5f, kEdgeTolerance);
  EXPECT_NEAR(lo.z, -9.5f, kEdgeTolerance);
  EXPECT_NEAR(hi.z, 9.5f, kEdgeTolerance);
  EXPECT_NEAR(hi.y, 0.0f, kHeightTolerance);
  // 19 x 19 m walkable, split at x = 0 between the two areas (give or take a voxel column).
  EXPECT_NEAR(GroundArea(t, -1), 19.0f * 19.0f, 19.0f * 19.0f * 0.03f);
  EXPECT_NEAR(GroundArea(t, 0), 9.5f * 19.0f, 19.0f * 0.5f);
  EXPECT_NEAR(GroundArea(t, 3), 9.5f * 19.0f, 19.0f * 0.5f);
  EXPECT_FLOAT_EQ(GroundArea(t, 0) + GroundArea(t, 3), GroundArea(t, -1));
}

bool Walkable(const NavSurface& s, float x, float z) {
  NavMeshHit hit;
  return s.SamplePosition({x, 0.1f, z}, hit, 0.3f, kNavAllAreas);
}

TEST(NavSurfaceObstacles, CutTheGroundUnderTheBoxAndRebuildOnlyTheTilesTheyTouch) {
  // 40 x 40 m in 8 m tiles (32 voxels of 0.25 m): tile x runs from -20, so (0, 0) lies in the
  // middle of tile (2, 2) and x = 4 on the seam between tiles 2 and 3.
  NavGeometry g;
  AddFloor(g, 0, 0, 40, 40);
  NavBuildSettings settings;
  settings.tileSize = 32;
  auto surface = BuildSurface(g, settings);
  ASSERT_TRUE(surface);
  ASSERT_EQ(surface->BuildInfo().tilesX, 5);
  const dtNavMesh* mesh = surface->DetourMesh();
  const dtTileRef corner = mesh->getTileRefAt(0, 0, 0);
  const dtTileRef middle = mesh->getTileRefAt(2, 2, 0);
  ASSERT_NE(corner, 0u);
  ASSERT_TRUE(Walkable(*surface, 0, 0));

  const int id = surface->AddObstacle({{0, 0.5f, 0}, {2, 1, 2}, 0});
  EXPECT_TRUE(surface->HasPendingObstacleChanges());
  EXPECT_TRUE(Walkable(*surface, 0, 0)) << "changes wait for ApplyObstacleChanges";
  EXPECT_EQ(surface->ApplyObstacleChanges(), 1);
  EXPECT_FALSE(surface->HasPendingObstacleChanges());
  EXPECT_FALSE(Walkable(*surface, 0, 0));
  EXPECT_FALSE(Walkable(*surface, 0.9f, -0.9f));
  EXPECT_TRUE(Walkable(*surface, 2.0f, 0)) << "beyond the box and the agent radius";
  EXPECT_EQ(mesh->getTileRefAt(0, 0, 0), corner) << "a far tile was rebuilt";
  EXPECT_NE(mesh->getTileRefAt(2, 2, 0), middle);

  ASSERT_TRUE(surface->MoveObstacle(id, {{4, 0.5f, 0}, {2, 1, 2}, 0}));
  EXPECT_EQ(surface->ApplyObstacleChanges(), 2) << "the old tile and the two under the seam";
  EXPECT_TRUE(Walkable(*surface, 0, 0));
  EXPECT_FALSE(Walkable(*surface, 4, 0));
  EXPECT_FALSE(Walkable(*surface, 3.3f, 0));
  EXPECT_FALSE(Walkable(*surface, 4.7f, 0));

  // Yaw turns the box: a long thin box at 0 degrees lies along X, at 90 along Z.
  struct Turn {
    float yaw;
    bool cutAlongX, cutAlongZ;
  };
  for (const Turn& turn : {Turn{0, true, false}, Turn{90, false, true}, Turn{-90, false, true}}) {
    SCOPED_TRACE(turn.yaw);
    ASSERT_TRUE(surface->MoveObstacle(id, {{-8, 0.5f, -8}, {6, 1, 0.6f}, turn.yaw}));
    surface->ApplyObstacleChanges();
    EXPECT_EQ(!Walkable(*surface, -8 + 2.5f, -8), turn.cutAlongX);
    EXPECT_EQ(!Walkable(*surface, -8, -8 + 2.5f), turn.cutAlongZ);
    EXPECT_FALSE(Walkable(*surface, -8, -8));
  }

  // A box hanging above head height cuts nothing.
  const int high = surface->AddObstacle({{8, 5, 8}, {2, 1, 2}, 0});
  surface->ApplyObstacleChanges();
  EXPECT_TRUE(Walkable(*surface, 8, 8));

  EXPECT_TRUE(surface->RemoveObstacle(id));
  EXPECT_TRUE(surface->RemoveObstacle(high));
  EXPECT_FALSE(surface->RemoveObstacle(id));
  EXPECT_GE(surface->ApplyObstacleChanges(), 1);
  EXPECT_TRUE(Walkable(*surface, -8, -8));
  EXPECT_TRUE(Walkable(*surface, -5.5f, -8));
  EXPECT_EQ(surface->ObstacleCount(), 0);

  EXPECT_GT(surface->AddObstacle({{500, 0, 500}, {2, 2, 2}, 0}), 0);
  EXPECT_EQ(surface->ApplyObstacleChanges(), 0) << "a box off the surface touches no tile";
  EXPECT_EQ(surface->AddObstacle({{0, std::nanf(""), 0}, {2, 2, 2}, 0}), 0);
}

TEST(NavSurfaceBuild, RejectsBadGeometryAndSettingsWithAReason) {
  NavGeometry good;
  AddFloor(good, 0, 0, 10, 10);
  struct Case {
    const char* what;
    NavGeometry geometry;
    NavBuildSettings settings;
    const char* expected;
  };
  std::vector<Case> cases;
  auto add = [&](const char* what, auto changeGeometry, auto changeSettings, const char* expected) {
    Case c{what, good, {}, expected};
    changeGeometry(c.geometry);
    changeSettings(c.settings);
    cases.push_back(std::move(c));
  };
  auto same = [](auto&) {};
  add("index list not in threes", [](NavGeometry& g) { g.indices.pop_back(); }, same, "three per triangle");
  add("index past the vertices", [](NavGeometry& g) { g.indices[4] = 99; }, same, "refers to vertex 99");
  add("vertex not a number", [](NavGeometry& g) { g.vertices[2].y = std::nanf(""); }, same, "vertex 2 is not a finite");
  add("missing area", [](NavGeometry& g) { g.areas.pop_back(); }, same, "area entries");
  add("area out of range", [](NavGeometry& g) { g.areas[1] = 40; }, same, "has area 40");
  add("too many area types", [](NavGeometry& g) {
        for (int a = 0; a < 17; ++a) AddFloor(g, 20.0f + a * 12.0f, 0, 10, 10, static_cast<std::uint8_t>(a));
      }, same, "17 area types");
  add("far-flung vertex", [](NavGeometry& g) { g.vertices[0].x = 1e9f; }, same, "spans too far");
  add("zero cell size", same, [](NavBuildSettings& s) { s.cellSize = 0; }, "cellSize");
  add("agent lower than three voxels", same, [](NavBuildSettings& s) { s.agentHeight = 0.3f; }, "agentHeight");
  add("vertical slope limit", same, [](NavBuildSettings& s) { s.agentMaxSlope = 90; }, "agentMaxSlope");
  add("tiny tiles", same, [](NavBuildSettings& s) { s.tileSize = 2; }, "tileSize");
  add("too many tiles", same, [](NavBuildSettings& s) {
        s.cellSize = 0.005f;
        s.tileSize = 8;
      }, "raise tileSize");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    EXPECT_EQ(NavSurface::Build(c.geometry, c.settings, {}, error), nullptr);
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
  }
}

TEST(NavSurfaceBuild, EmptyGeometryGivesASurfaceWithNothingOnIt) {
  auto surface = BuildSurface(NavGeometry{});
  ASSERT_TRUE(surface);
  NavMeshHit hit;
  EXPECT_FALSE(surface->SamplePosition({0, 0, 0}, hit, 100, kNavAllAreas));
  NavPath path;
  EXPECT_FALSE(surface->CalculatePath({0, 0, 0}, {1, 0, 0}, kNavAllAreas, path));
  EXPECT_TRUE(surface->CalculateTriangulation().vertices.empty());
}

TEST(NavSurfaceBuild, AClosedBuildingHasNoGroundInsideItButItsFacesAloneWould) {
  // A 6 x 6 x 3 m block on a floor: as an upright box it is solid to the ground. The same six
  // faces given as a bare mesh (or a tipped box) enclose a room with 3 m of headroom.
  NavGeometry solid;
  AddFloor(solid, 0, 0, 20, 20);
  AddBlock(solid, 4, 0, 6, 6);
  NavGeometry faces = solid;
  faces.solids.clear();
  auto withColumn = BuildSurface(solid);
  auto facesOnly = BuildSurface(faces);
  ASSERT_TRUE(withColumn && facesOnly);
  NavMeshHit hit;
  EXPECT_FALSE(withColumn->SamplePosition({4, 0.1f, 0}, hit, 0.5f, kNavAllAreas));
  EXPECT_TRUE(facesOnly->SamplePosition({4, 0.1f, 0}, hit, 0.5f, kNavAllAreas));
  EXPECT_TRUE(withColumn->SamplePosition({-4, 0.1f, 0}, hit, 0.5f, kNavAllAreas));
  // Upright but turned: still solid. Tipped over a little: faces only.
  NavGeometry turned, tipped;
  AddFloor(turned, 0, 0, 20, 20);
  AddFloor(tipped, 0, 0, 20, 20);
  const glm::mat4 yaw = glm::rotate(glm::mat4(1.0f), glm::radians(30.0f), glm::vec3(0, 1, 0));
  const glm::mat4 tilt = glm::rotate(glm::mat4(1.0f), glm::radians(5.0f), glm::vec3(1, 0, 0));
  turned.AddBox({4, 1.5f, 0}, {6, 3, 6}, kNavNotWalkable, yaw);
  tipped.AddBox({4, 1.5f, 0}, {6, 3, 6}, kNavNotWalkable, tilt);
  EXPECT_EQ(turned.solids.size(), 2u);
  EXPECT_EQ(tipped.solids.size(), 1u) << "only the floor";
}

TEST(NavSurfaceBuild, SteepAndUnwalkableTrianglesCarryNoSurface) {
  NavGeometry g;
  // A ramp rising at 30 degrees and a flat roof marked not walkable.
  const float rise = 10.0f * std::tan(glm::radians(30.0f));
  const glm::vec3 ramp[] = {{0, 0, 0}, {0, rise, 10}, {4, 0, 0}, {4, rise, 10}};
  const std::uint32_t rampTris[] = {0, 1, 2, 2, 1, 3};
  g.AddMesh(ramp, rampTris, kNavWalkableArea);
  g.AddBox({20, 5, 5}, {6, 0.5f, 6}, kNavNotWalkable);
  NavBuildSettings steepOk;
  steepOk.agentMaxSlope = 35;
  NavBuildSettings steepNot;
  steepNot.agentMaxSlope = 25;
  NavMeshHit hit;
  auto walkable = BuildSurface(g, steepOk);
  auto blocked = BuildSurface(g, steepNot);
  ASSERT_TRUE(walkable && blocked);
  EXPECT_TRUE(walkable->SamplePosition({2, rise / 2, 5}, hit, 0.5f, kNavAllAreas));
  EXPECT_FALSE(blocked->SamplePosition({2, rise / 2, 5}, hit, 0.5f, kNavAllAreas));
  EXPECT_FALSE(walkable->SamplePosition({20, 5.4f, 5}, hit, 1.0f, kNavAllAreas));
}

}  // namespace
}  // namespace cc
