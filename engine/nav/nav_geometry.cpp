/*
 * Gathers world-space triangles and upright solid columns, and checks that the result can be
 * built. AddBox turns a box into twelve triangles and passes them to AddMesh, which places them in
 * the world and appends them to the shared lists; an upright box then also gets a column. Both
 * only append, so several sources can fill one geometry. Validate is the check to run once
 * everything has been added.
 */
#include "engine/nav/nav_geometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

namespace cc {

// Keeps the lists in step: three indices and one area entry per triangle, which Validate later
// insists on.
void NavGeometry::AddMesh(std::span<const glm::vec3> meshVertices,
                          std::span<const std::uint32_t> meshIndices, std::uint8_t area,
                          const glm::mat4& toWorld) {
  // Mesh indices count from the mesh's own first vertex, so they are shifted by what is already
  // stored: with 8 vertices present, index 2 becomes 10. Take this before the loop below grows the
  // list.
  const auto base = static_cast<std::uint32_t>(vertices.size());
  for (const glm::vec3& v : meshVertices) vertices.push_back(glm::vec3(toWorld * glm::vec4(v, 1.0f)));
  const bool mirrored = glm::determinant(glm::mat3(toWorld)) < 0.0f;
  // Leftover indices that do not fill a triangle are dropped: 7 indices give two triangles.
  for (std::size_t i = 0; i + 2 < meshIndices.size(); i += 3) {
    indices.push_back(base + meshIndices[i]);
    indices.push_back(base + meshIndices[i + (mirrored ? 2 : 1)]);
    indices.push_back(base + meshIndices[i + (mirrored ? 1 : 2)]);
    areas.push_back(area);
  }
}

void NavGeometry::AddBox(const glm::vec3& centre, const glm::vec3& size, std::uint8_t area,
                         const glm::mat4& toWorld) {
  const glm::vec3 h = size * 0.5f;
  std::array<glm::vec3, 8> corners;
  for (int i = 0; i < 8; ++i) {
    // Bits 0, 1 and 2 of the corner number pick the positive side in x, y and z, so corner 5
    // (binary 101) is at +x, -y, +z. The face table and footprint below rely on this numbering.
    corners[i] = centre + glm::vec3((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z);
  }
  // Each face as a quad of corner numbers; the winding is settled below from the outward
  // normal, so the table only has to go round each face in order.
  static constexpr int kFaces[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                       {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
  static constexpr float kOutward[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0},
                                           {0, 1, 0},  {0, 0, -1}, {0, 0, 1}};
  std::vector<std::uint32_t> boxIndices;
  for (int f = 0; f < 6; ++f) {
    const int* q = kFaces[f];
    const glm::vec3 outward(kOutward[f][0], kOutward[f][1], kOutward[f][2]);
    const glm::vec3 front =
        glm::cross(corners[q[1]] - corners[q[0]], corners[q[2]] - corners[q[0]]);
    // For the first face, 0 2 6 4, the cross product points to +x while outward is -x, so b and d
    // swap and the quad runs 0 4 6 2. This happens in the box's own space; AddMesh deals with a
    // mirroring placement.
    const bool keep = glm::dot(front, outward) > 0.0f;
    const std::uint32_t a = q[0], b = keep ? q[1] : q[3], c = q[2], d = keep ? q[3] : q[1];
    boxIndices.insert(boxIndices.end(), {a, b, c, a, c, d});
  }
  AddMesh(corners, boxIndices, area, toWorld);

  // Upright means the box's own up stays the world's up (any scale, any turn about Y).
  const glm::vec3 up = glm::normalize(glm::vec3(toWorld * glm::vec4(0, 1, 0, 0)));
  const glm::vec3 side = glm::vec3(toWorld * glm::vec4(1, 0, 0, 0));
  const glm::vec3 ahead = glm::vec3(toWorld * glm::vec4(0, 0, 1, 0));
  // A tilted box keeps only its triangles. The up test allows a lean of about 0.8 degrees; side
  // and ahead are not normalized, so their tolerance is in world units and also catches shear.
  if (up.y < 0.9999f || std::abs(side.y) > 1e-4f || std::abs(ahead.y) > 1e-4f) return;
  NavSolidColumn column;
  const int footprint[4] = {0, 1, 5, 4};  // the bottom corners, in order round the box
  for (int i = 0; i < 4; ++i) column.corners[i] = glm::vec3(toWorld * glm::vec4(corners[footprint[i]], 1.0f));
  // Corners 0 and 2 differ only in y, so they give the two ends of the column. Taking min and max
  // keeps bottom below top even if size.y is negative.
  const float y0 = glm::vec3(toWorld * glm::vec4(corners[0], 1.0f)).y;
  const float y1 = glm::vec3(toWorld * glm::vec4(corners[2], 1.0f)).y;
  column.bottom = std::min(y0, y1);
  column.top = std::max(y0, y1);
  column.area = area;
  solids.push_back(column);
}

// Returns the first problem found. The count checks come first because the later loops name
// triangles by dividing an index position by three. Geometry with nothing in it passes.
std::string NavGeometry::Validate() const {
  if (indices.size() % 3 != 0) {
    return "the index list has " + std::to_string(indices.size()) +
           " entries, which is not three per triangle";
  }
  if (vertices.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()) ||
      indices.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    return "the geometry is too large to build";
  }
  if (areas.size() != TriangleCount()) {
    return "there are " + std::to_string(areas.size()) + " area entries for " +
           std::to_string(TriangleCount()) + " triangles";
  }
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    const glm::vec3& v = vertices[i];
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) {
      return "vertex " + std::to_string(i) + " is not a finite point";
    }
  }
  for (std::size_t i = 0; i < indices.size(); ++i) {
    if (indices[i] >= vertices.size()) {
      return "triangle " + std::to_string(i / 3) + " refers to vertex " +
             std::to_string(indices[i]) + " of " + std::to_string(vertices.size());
    }
  }
  for (std::size_t i = 0; i < solids.size(); ++i) {
    const NavSolidColumn& c = solids[i];
    bool finite = std::isfinite(c.bottom) && std::isfinite(c.top);
    for (const glm::vec3& v : c.corners) finite = finite && std::isfinite(v.x) && std::isfinite(v.z);
    // A flat box, with top equal to bottom, is accepted. Corner heights are not tested because the
    // column ignores them.
    if (!finite || c.top < c.bottom) return "solid column " + std::to_string(i) + " is not a finite upright box";
    if (c.area >= kNavAreaCount && c.area != kNavNotWalkable) {
      return "solid column " + std::to_string(i) + " has area " + std::to_string(c.area) + "; areas run from 0 to 31";
    }
  }
  for (std::size_t t = 0; t < areas.size(); ++t) {
    if (areas[t] >= kNavAreaCount && areas[t] != kNavNotWalkable) {
      return "triangle " + std::to_string(t) + " has area " + std::to_string(areas[t]) +
             "; areas run from 0 to 31";
    }
  }
  return {};
}

}  // namespace cc
