#pragma once
// The walkable geometry a navigation surface is built from: a plain triangle soup in world
// space, one area type per triangle. Scenes gather it from their static solid colliders; tests
// and tools write it directly with the helpers below.
//
// Winding follows the engine's front-face rule (clockwise seen from the front, left-handed,
// Y up): a floor triangle is clockwise seen from above. Only triangles facing up within the
// build's slope limit become walkable; everything else still counts as solid.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace cc {

// One bit per area type, area 0 in bit 0. 32 area types exist; "all areas" is every bit.
using NavAreaMask = std::uint32_t;
inline constexpr NavAreaMask kNavAllAreas = 0xFFFFFFFFu;
inline constexpr int kNavAreaCount = 32;
// Area 0 is the ordinary walkable ground.
inline constexpr std::uint8_t kNavWalkableArea = 0;
// Area marker for geometry that blocks but is never walked on (roofs, props).
inline constexpr std::uint8_t kNavNotWalkable = 0xFF;

// An upright box known to be solid: voxelised as one column from its base to its top, so
// nothing inside it counts as open ground (its faces alone would leave the floor under a
// building walkable, with the roof as a ceiling).
struct NavSolidColumn {
  glm::vec3 corners[4];  // the footprint, in order round it (y ignored)
  float bottom = 0.0f, top = 0.0f;
  std::uint8_t area = kNavNotWalkable;  // of its top
};

struct NavGeometry {
  std::vector<glm::vec3> vertices;
  std::vector<std::uint32_t> indices;  // three per triangle, into vertices
  std::vector<std::uint8_t> areas;     // one per triangle: 0..31, or kNavNotWalkable
  std::vector<NavSolidColumn> solids;  // filled by AddBox for boxes that stand upright

  std::size_t TriangleCount() const { return indices.size() / 3; }

  // Appends a mesh given in its own space, placed by toWorld. A mirroring placement (negative
  // determinant) has its triangles turned back so that they keep facing outward.
  void AddMesh(std::span<const glm::vec3> meshVertices, std::span<const std::uint32_t> meshIndices,
               std::uint8_t area, const glm::mat4& toWorld = glm::mat4(1.0f));
  // A solid box of the given full size around centre, all six faces outward. Placed upright
  // (turned about Y only) it is also kept as a solid column.
  void AddBox(const glm::vec3& centre, const glm::vec3& size, std::uint8_t area,
              const glm::mat4& toWorld = glm::mat4(1.0f));

  // Empty when the soup can be built; else one sentence saying what is wrong and where.
  std::string Validate() const;
};

}  // namespace cc
