#pragma once
// Boxes, rays and planes in world space, shared by the physics queries, the cameras and the
// visibility pass. Space is the engine's: left-handed, Y up, Z forward, X right.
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

}  // namespace cc
