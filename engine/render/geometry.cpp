#include "engine/render/geometry.h"

#include <cmath>

namespace cc {

Frustum Frustum::FromMatrix(const Matrix4& m) {
  // Each plane is the last row of the matrix plus or minus one of the other rows.
  auto row = [&](int i) { return Vector4(m[0][i], m[1][i], m[2][i], m[3][i]); };
  const Vector4 w = row(3);
  const Vector4 rows[6] = {w + row(0), w - row(0), w + row(1), w - row(1), w + row(2), w - row(2)};
  Frustum f;
  for (int i = 0; i < 6; ++i) {
    Vector3 n(rows[i]);
    float len = glm::length(n);
    if (len <= 0) len = 1;
    f.planes[i] = {n / len, rows[i].w / len};
  }
  return f;
}

bool Frustum::Contains(Vector3 p) const {
  for (const Plane& plane : planes)
    if (plane.GetDistanceToPoint(p) < 0) return false;
  return true;
}

bool Frustum::Intersects(const Bounds& b) const {
  for (const Plane& plane : planes) {
    float reach = glm::dot(b.extents, glm::abs(plane.normal));
    if (plane.GetDistanceToPoint(b.center) + reach < 0) return false;
  }
  return true;
}

}  // namespace cc
