#pragma once
// View frustums: what the cameras and the visibility pass measure with (boxes, rays and
// planes are the core's). Space is the engine's: left-handed, Y up, Z forward, X right.
#include <array>

#include "engine/core/geometry.h"
#include "engine/core/mathf.h"

namespace cc {

// The six planes of a view volume, normals facing inwards.
class Frustum {
 public:
  // From a view-projection matrix whose clip depth runs from -w to w (the OpenGL range our
  // projections use).
  static Frustum FromMatrix(const Matrix4& viewProjection);
  bool Contains(Vector3 p) const;
  // False only when the box lies wholly outside one plane. A box just beyond a corner of
  // the volume can still answer true; that errs on the side of "seen", which is what a
  // clean-up that must never remove a drawn object wants.
  bool Intersects(const Bounds& b) const;

  std::array<Plane, 6> planes;  // left, right, bottom, top, near, far
};

}  // namespace cc
