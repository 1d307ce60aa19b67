#include "engine/core/geometry.h"

#include <algorithm>
#include <cmath>

namespace cc {

bool Bounds::Contains(Vector3 p) const {
  Vector3 d = glm::abs(p - center);
  return d.x <= extents.x && d.y <= extents.y && d.z <= extents.z;
}

bool Bounds::Intersects(const Bounds& other) const {
  Vector3 d = glm::abs(other.center - center);
  Vector3 reach = extents + other.extents;
  return d.x <= reach.x && d.y <= reach.y && d.z <= reach.z;
}

Bounds Bounds::Transformed(const Matrix4& m) const {
  // The centre moves with the matrix; each world half-extent is the sum of the box's
  // half-extents along the absolute columns of the rotation-and-scale part.
  Bounds out;
  out.center = Vector3(m * Vector4(center, 1));
  for (int row = 0; row < 3; ++row)
    out.extents[row] = std::fabs(m[0][row]) * extents.x + std::fabs(m[1][row]) * extents.y +
                       std::fabs(m[2][row]) * extents.z;
  return out;
}

}  // namespace cc
