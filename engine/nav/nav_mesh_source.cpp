/*
 * Turns scene components into the input of a surface build. A source adds either a box or its own
 * mesh to the shared geometry, depending on whether it has vertices, and a settings component
 * converts its fields to the builder's form. Both kinds sign in with the navigation system when
 * enabled and sign out when disabled.
 */
#include "engine/nav/nav_mesh_source.h"

#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/nav/navigation_system.h"

namespace cc {
namespace {

const auto kSourceRegistration = Register<NavMeshSource>("NavMeshSource")
                                     .Field("center", &NavMeshSource::center)
                                     .Field("size", &NavMeshSource::size)
                                     .Field("vertices", &NavMeshSource::vertices)
                                     .Field("indices", &NavMeshSource::indices)
                                     .Field("area", &NavMeshSource::area)
                                     .Field("walkable", &NavMeshSource::walkable);

const auto kSettingsRegistration = Register<NavMeshBuildSettings>("NavMeshBuildSettings")
                                       .Field("agentRadius", &NavMeshBuildSettings::agentRadius)
                                       .Field("agentHeight", &NavMeshBuildSettings::agentHeight)
                                       .Field("agentClimb", &NavMeshBuildSettings::agentClimb)
                                       .Field("agentSlope", &NavMeshBuildSettings::agentSlope)
                                       .Field("voxelSize", &NavMeshBuildSettings::voxelSize)
                                       .Field("tileSize", &NavMeshBuildSettings::tileSize);

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

// On failure it returns false with the reason in problem and leaves geometry untouched, because
// each check runs before anything is appended. On success problem is not written.
bool NavMeshSource::AppendTo(NavGeometry& geometry, std::string& problem) const {
  // Must precede the cast to eight bits, where 256 would wrap to area 0 and 255 would read as
  // kNavNotWalkable. It applies to sources that are not walkable too.
  if (area < 0 || area >= kNavAreaCount) {
    problem = "area " + std::to_string(area) + " is outside 0..31";
    return false;
  }
  const std::uint8_t areaType = walkable ? static_cast<std::uint8_t>(area) : kNavNotWalkable;
  const Matrix4 toWorld = transform().localToWorldMatrix();
  // Without vertices the source is a box, and any indices are ignored.
  if (vertices.empty()) {
    // Zero height is allowed, for a flat floor. The Finite tests are needed because NaN compares
    // false and would slip past the size limits.
    if (!Finite(center) || !Finite(size) || size.x <= 0 || size.y < 0 || size.z <= 0) {
      problem = "the box needs a finite centre and a size above 0 across (height 0 or more)";
      return false;
    }
    geometry.AddBox(center, size, areaType, toWorld);
    return true;
  }
  if (indices.size() % 3 != 0) {
    problem = "indices has " + std::to_string(indices.size()) + " entries, which is not three per triangle";
    return false;
  }
  for (const Vector3& v : vertices) {
    if (!Finite(v)) {
      problem = "a vertex is not a finite point";
      return false;
    }
  }
  std::vector<std::uint32_t> triangles;
  triangles.reserve(indices.size());
  for (int i : indices) {
    // The sign is tested before the conversion to unsigned, which would turn -1 into 4294967295.
    // Checking against this source's own vertices matters because AddMesh shifts indices without
    // checking them, so a bad one could land on another mesh's vertex.
    if (i < 0 || i >= static_cast<int>(vertices.size())) {
      problem = "indices names vertex " + std::to_string(i) + " of " + std::to_string(vertices.size());
      return false;
    }
    triangles.push_back(static_cast<std::uint32_t>(i));
  }
  // Vertices go in local space and AddMesh applies toWorld; transforming them here as well would
  // place the mesh twice. Vertices with no indices succeed but add no triangles.
  geometry.AddMesh(vertices, triangles, areaType, toWorld);
  return true;
}

void NavMeshSource::OnEnable() { gameObject().engine().System<NavigationSystem>().AddSource(*this); }

void NavMeshSource::OnDisable() {
  if (auto* system = gameObject().engine().FindSystem<NavigationSystem>()) system->RemoveSource(*this);
}

NavBuildSettings NavMeshBuildSettings::ToBuildSettings() const {
  NavBuildSettings s;
  s.agentRadius = agentRadius;
  s.agentHeight = agentHeight;
  s.agentMaxClimb = agentClimb;
  s.agentMaxSlope = agentSlope;
  s.cellSize = voxelSize;
  // Voxels are a little flatter than they are wide: a voxelSize of 0.25 gives a cellHeight of 0.2.
  // Changing voxelSize therefore alters the vertical resolution as well.
  s.cellHeight = voxelSize * 0.8f;
  s.tileSize = tileSize;
  return s;
}

void NavMeshBuildSettings::OnEnable() { gameObject().engine().System<NavigationSystem>().AddSettings(*this); }

void NavMeshBuildSettings::OnDisable() {
  if (auto* system = gameObject().engine().FindSystem<NavigationSystem>()) system->RemoveSettings(*this);
}

}  // namespace cc
