/*
 * Converts points and rays between world, viewport and screen space, builds the camera's matrices,
 * and finds enabled cameras through RenderSystem. World points reach the viewport through the view
 * and projection matrices; the way back is computed directly from the lens fields and the object's
 * pose. Screen conversions add the step through pixelRect, which is worked out from the current
 * screen size on each call.
 */
#include "engine/render/camera.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/render/render_system.h"

namespace cc {
namespace {

const auto registration = Register<Camera>("Camera")
                              .Field("fieldOfView", &Camera::fieldOfView)
                              .Field("nearClipPlane", &Camera::nearClipPlane)
                              .Field("farClipPlane", &Camera::farClipPlane)
                              .Field("orthographic", &Camera::orthographic)
                              .Field("orthographicSize", &Camera::orthographicSize)
                              .Field("showsMap", &Camera::showsMap)
                              .Field("cullingMask", &Camera::cullingMask)
                              .Field("depth", &Camera::depth)
                              .Field("targetDisplay", &Camera::targetDisplay)
                              .Field("backgroundColor", &Camera::backgroundColor)
                              .Field("rect", &Camera::rect)
                              .Field("skybox", &Camera::skybox)
                              .Field("fogStart", &Camera::fogStart)
                              .Field("fogEnd", &Camera::fogEnd);

}  // namespace

Camera* Camera::main() {
  RenderSystem* r = RenderSystem::Current();
  if (!r) return nullptr;
  // Searches in the render system's list order, not by depth, so with several tagged cameras the
  // first listed wins.
  for (Camera* c : r->cameras())
    if (c->CompareTag("MainCamera")) return c;
  return nullptr;
}

std::vector<Camera*> Camera::allCameras() {
  RenderSystem* r = RenderSystem::Current();
  if (!r) return {};
  std::vector<Camera*> out = r->cameras();
  // Sorts a copy, leaving the render system's list alone; stable, so cameras of equal depth keep
  // their list order.
  std::stable_sort(out.begin(), out.end(), [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
  return out;
}

void Camera::OnEnable() { gameObject().engine().System<RenderSystem>().Add(*this); }
void Camera::OnDisable() {
  // Uses FindSystem with a null check, so disabling a camera when there is no render system simply
  // skips the removal.
  if (auto* r = gameObject().engine().FindSystem<RenderSystem>()) r->Remove(*this);
}

Rect Camera::pixelRect() const {
  const RenderSystem& r = gameObject().engine().System<RenderSystem>();
  const float w = static_cast<float>(r.screenWidth()), h = static_cast<float>(r.screenHeight());
  return {rect.x * w, rect.y * h, rect.width * w, rect.height * h};
}

float Camera::aspect() const {
  Rect p = pixelRect();
  // An empty view area gives 1, so the projection never gets a zero or infinite ratio.
  return p.height > 0 && p.width > 0 ? p.width / p.height : 1.0f;
}

Matrix4 Camera::worldToCameraMatrix() const {
  // The camera's pose without its object's scale: a scaled camera object must not squash
  // the picture.
  const Transform& t = transform();
  Matrix4 pose = glm::translate(Matrix4(1), t.position()) * glm::mat4_cast(t.rotation());
  return glm::inverse(pose);
}

Matrix4 Camera::projectionMatrix() const {
  const float a = aspect();
  // Keep the volume well formed whatever a scene or a script wrote.
  const float zNear = std::max(nearClipPlane, 1e-4f);
  // Measured from the clamped near plane, so far stays beyond near: near 0.3 with far 0.1 gives
  // 0.301.
  const float zFar = std::max(farClipPlane, zNear + 1e-3f);
  if (orthographic) {
    const float s = std::max(orthographicSize, 1e-4f);
    // The size is half the height: size 5 at aspect 2 shows 10 units by 20.
    return glm::orthoLH_NO(-s * a, s * a, -s, s, zNear, zFar);
  }
  // Kept under 180 degrees, where the tangent of the half angle has no finite value.
  const float fov = std::clamp(fieldOfView, 1e-2f, 179.0f);
  return glm::perspectiveLH_NO(glm::radians(fov), a, zNear, zFar);
}

Frustum Camera::frustum() const { return Frustum::FromMatrix(projectionMatrix() * worldToCameraMatrix()); }

bool Camera::Sees(const Bounds& worldBounds, int layer) const {
  // The cheap tests come first, so the frustum is built only for a layer this camera draws.
  return !showsMap && cullingMask.Contains(layer) && frustum().Intersects(worldBounds);
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
  const Vector4 eye = worldToCameraMatrix() * Vector4(world, 1);
  const Vector4 clip = projectionMatrix() * eye;
  // Avoids dividing by zero for a point level with a perspective camera. Behind such a camera w is
  // negative and x and y come out mirrored, so check that z is positive before using them.
  const float w = std::fabs(clip.w) > 1e-8f ? clip.w : 1e-8f;
  const float nx = clip.x / w, ny = clip.y / w;
  // Flips y, so clip +1 at the top becomes 0. z is the distance along the forward axis rather than
  // clip depth, which is what ViewportToWorldPoint expects back.
  return {(nx + 1) * 0.5f, (1 - ny) * 0.5f, eye.z};
}

Vector3 Camera::ViewportToScreenPoint(Vector3 v) const {
  Rect p = pixelRect();
  return {p.x + v.x * p.width, p.y + v.y * p.height, v.z};
}

Vector3 Camera::ScreenToViewportPoint(Vector3 s) const {
  Rect p = pixelRect();
  // A view area with no width or height gives 0 on that axis instead of dividing by zero.
  return {p.width > 0 ? (s.x - p.x) / p.width : 0, p.height > 0 ? (s.y - p.y) / p.height : 0, s.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const { return ViewportToScreenPoint(WorldToViewportPoint(world)); }

Vector3 Camera::ViewportToWorldPoint(Vector3 v) const {
  const float nx = v.x * 2 - 1, ny = 1 - v.y * 2, d = v.z;
  // Half the view's height at distance d: constant when orthographic, growing with d in
  // perspective. At 60 degrees and d = 10 it is 10 * tan(30), about 5.77.
  float halfHeight;
  if (orthographic)
    halfHeight = orthographicSize;
  else
    halfHeight = d * std::tan(glm::radians(std::clamp(fieldOfView, 1e-2f, 179.0f)) * 0.5f);
  const Vector3 local(nx * halfHeight * aspect(), ny * halfHeight, d);
  const Transform& t = transform();
  return t.position() + t.rotation() * local;
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const { return ViewportToWorldPoint(ScreenToViewportPoint(screen)); }

Ray Camera::ViewportPointToRay(Vector2 viewport) const {
  // Taking two points at different depths serves both lenses: perspective rays spread out,
  // orthographic ones run parallel. If the two points coincide, the direction falls back to the
  // camera's forward.
  const Vector3 nearPoint = ViewportToWorldPoint(Vector3(viewport, nearClipPlane));
  const Vector3 farPoint = ViewportToWorldPoint(Vector3(viewport, farClipPlane));
  Vector3 dir = farPoint - nearPoint;
  const float len = glm::length(dir);
  return {nearPoint, len > 0 ? dir / len : transform().forward()};
}

Ray Camera::ScreenPointToRay(Vector2 screen) const {
  // The 0 is only a filler depth; the ray uses just x and y.
  return ViewportPointToRay(Vector2(ScreenToViewportPoint(Vector3(screen, 0))));
}

}  // namespace cc
