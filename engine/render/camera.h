#pragma once
// Cameras. A camera looks along its object's forward axis (+Z), up is its +Y, right its
// +X (left-handed, as the whole engine). Screen points are pixels from the top-left corner
// of the screen, y growing downwards (the same points the UI and the pointer use), with z
// the distance in front of the camera along its forward axis. Viewport points are the same
// thing over the camera's own part of the screen, 0..1 from its top-left corner.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/mathf.h"
#include "engine/render/geometry.h"

namespace cc {

class Camera : public Behaviour {
 public:
  float fieldOfView = 60;          // degrees, top to bottom of the view
  float nearClipPlane = 0.3f;      // world units in front of the camera
  float farClipPlane = 1000;       // world units in front of the camera
  bool orthographic = false;       // map cameras look straight down without perspective
  float orthographicSize = 5;      // world units from the view's centre to its top edge
  LayerMask cullingMask;           // layers this camera draws (all by default)
  float depth = 0;                 // cameras draw in ascending depth, later ones on top
  int targetDisplay = 0;           // the screen this camera draws to
  Color backgroundColor{0.19f, 0.30f, 0.47f, 1};  // what the view is cleared to
  Rect rect{0, 0, 1, 1};           // the part of the screen it draws into, 0..1 from the top-left
  // Outdoors: the view is cleared to a sky with a horizon instead of the background colour,
  // the sun casts shadows and the haze fades into the horizon.
  bool skybox = false;
  // Where the haze begins and where it hides everything, in world units from the camera;
  // below 0: the renderer's own distances.
  float fogStart = -1;
  float fogEnd = -1;
  // A map: the window shows the scene's map picture (MapPicture) as this camera sees the
  // ground, with the minimap markers, in place of the world; it sees no shapes itself.
  bool showsMap = false;

  // The first enabled camera tagged "MainCamera" on an active object, or null.
  static Camera* main();
  // Every enabled camera on an active object, in ascending depth.
  static std::vector<Camera*> allCameras();

  // Width over height of the camera's part of the screen.
  float aspect() const;
  Rect pixelRect() const;
  Matrix4 worldToCameraMatrix() const;
  Matrix4 projectionMatrix() const;  // left-handed, clip depth -w..w
  Frustum frustum() const;
  // Whether this camera draws a box on this layer: the layer is in the culling mask and the
  // box meets the view volume.
  bool Sees(const Bounds& worldBounds, int layer) const;

  Vector3 WorldToScreenPoint(Vector3 world) const;
  Vector3 WorldToViewportPoint(Vector3 world) const;
  Vector3 ViewportToWorldPoint(Vector3 viewport) const;
  Vector3 ScreenToWorldPoint(Vector3 screen) const;
  Vector3 ScreenToViewportPoint(Vector3 screen) const;
  Vector3 ViewportToScreenPoint(Vector3 viewport) const;
  // A ray from the near plane through a screen point.
  Ray ScreenPointToRay(Vector2 screen) const;
  Ray ScreenPointToRay(Vector3 screen) const { return ScreenPointToRay(Vector2(screen)); }
  Ray ViewportPointToRay(Vector2 viewport) const;

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace cc
