#pragma once
// World-space boxes, rays and view frustums: what the cameras and the visibility pass
// measure with. Space is the engine's: left-handed, Y up, Z forward, X right.
#include <array>

#include "engine/core/mathf.h"

namespace cc {

// An axis-aligned box.
struct Bounds {
  Vector3 center{0};
  Vector3 extents{0};  // half the size along each axis

  Vector3 size() const { return extents * 2.0f; }
  Vector3 min() const { return center - extents; }
  Vector3 max() const { return center + extents; }
  static Bounds FromMinMax(Vector3 lo, Vector3 hi) { return {(lo + hi) * 0.5f, (hi - lo) * 0.5f}; }
  bool Contains(Vector3 p) const;
  bool Intersects(const Bounds& other) const;
  // The world box around this box carried through a matrix (rotation, scale, move).
  Bounds Transformed(const Matrix4& m) const;
};

struct Ray {
  Vector3 origin{0};
  Vector3 direction{0, 0, 1};  // unit length
  Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

// n·p + d = 0; points with n·p + d > 0 are on the side the normal faces.
struct Plane {
  Vector3 normal{0, 1, 0};
  float distance = 0;
  float GetDistanceToPoint(Vector3 p) const { return glm::dot(normal, p) + distance; }
};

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
