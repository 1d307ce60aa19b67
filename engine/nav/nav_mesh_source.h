#pragma once
// What the walkable surface is built from. A NavMeshSource marks its object's static
// geometry for the build — a box (centre and size in the object's space) or, when it lists
// vertices, a triangle mesh in the object's space — with the area type it gives the ground.
// Sources marked not walkable still block (walls, roofs) but are never walked on.
//
// NavMeshBuildSettings, on any one object of the scene, sets the agent size the surface is
// built for and its voxel resolution; a scene without it uses the defaults.
//
// The surface is built when the scene has loaded, and again whenever a source or the
// settings are enabled, disabled or added later on (a full rebuild: meant for loading, not
// for play; moving things are obstacles).
#include <vector>

#include "engine/core/component.h"
#include "engine/core/mathf.h"
#include "engine/nav/nav_surface.h"

namespace cc {

class NavMeshSource : public Behaviour {
 public:
  Vector3 center{0.0f};          // box, local
  Vector3 size{1.0f};            // box, local full size
  std::vector<Vector3> vertices;  // mesh, local; when present the box is not used
  std::vector<int> indices;       // three per triangle, clockwise seen from the front
  int area = 0;                   // 0..31
  bool walkable = true;

  // Adds this source's triangles in world space; false with the reason when its data is bad.
  bool AppendTo(NavGeometry& geometry, std::string& problem) const;

  void OnEnable() override;
  void OnDisable() override;
};

class NavMeshBuildSettings : public Behaviour {
 public:
  float agentRadius = 0.5f;   // m
  float agentHeight = 2.0f;   // m
  float agentClimb = 0.4f;    // m, highest step
  float agentSlope = 45.0f;   // degrees, steepest walkable ground
  float voxelSize = 0.25f;    // m; the voxel height is 0.8 of it
  int tileSize = 64;          // voxels along a tile side

  NavBuildSettings ToBuildSettings() const;

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace cc
