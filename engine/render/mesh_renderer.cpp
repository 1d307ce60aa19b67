/*
 * Enters renderers in the RenderSystem while they are on, answers whether a camera sees them, and
 * gives a mesh's box and pose in the world. The visibility test measures with bounds(), which
 * keeps its last result.
 */
#include "engine/render/mesh_renderer.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/render/render_system.h"
#include "engine/render/texture.h"

namespace cc {
namespace {

// Both spellings: scene files written by hand tend to use either.
const Enum<MeshShape> shapeNames({{"box", MeshShape::Box},
                                  {"cylinder", MeshShape::Cylinder},
                                  {"sphere", MeshShape::Sphere},
                                  {"capsule", MeshShape::Capsule},
                                  {"plane", MeshShape::Plane},
                                  {"Box", MeshShape::Box},
                                  {"Cylinder", MeshShape::Cylinder},
                                  {"Sphere", MeshShape::Sphere},
                                  {"Capsule", MeshShape::Capsule},
                                  {"Plane", MeshShape::Plane}});

const auto registration = Register<MeshRenderer>("MeshRenderer")
                              .Field("shape", &MeshRenderer::shape)
                              .Field("size", &MeshRenderer::size)
                              .Field("center", &MeshRenderer::center)
                              .Field("color", &MeshRenderer::color)
                              .Field("texture", &MeshRenderer::texture);

}  // namespace

void Renderer::OnEnable() { gameObject().engine().System<RenderSystem>().Add(*this); }
void Renderer::OnDisable() {
  if (auto* r = gameObject().engine().FindSystem<RenderSystem>()) r->Remove(*this);
  // Remove has already cleared this when the render system exists; the line matters when
  // FindSystem found none.
  visible_ = false;
}

Bounds MeshRenderer::localBounds() const {
  // A negative size still gives positive extents: -2 across becomes 1 each way.
  Vector3 extents = glm::abs(size) * 0.5f;
  if (shape == MeshShape::Plane) extents.y = 0;
  return {center, extents};
}

bool Renderer::isVisible() const {
  if (slot_ < 0) return false;
  // Watch works out visible_ before it returns, so the first answer is current; later ones come
  // from Render. The cast is needed because Watch writes to the renderer.
  if (watchSlot_ < 0) gameObject().engine().System<RenderSystem>().Watch(const_cast<Renderer&>(*this));
  return visible_;
}

Bounds MeshRenderer::bounds() const {
  const std::uint64_t version = transform().version();
  // The version stands for the transform, but the shape's fields are public and change without
  // notice, so they are compared by value.
  if (version != boundsVersion_ || shape != boundsShape_ || size != boundsSize_ || center != boundsCenter_) {
    cachedBounds_ = localBounds().Transformed(transform().localToWorldMatrix());
    boundsVersion_ = version;
    boundsShape_ = shape;
    boundsSize_ = size;
    boundsCenter_ = center;
  }
  return cachedBounds_;
}

Matrix4 MeshRenderer::shapeToWorldMatrix() const {
  // The offset is applied in local space, so the object's rotation and scale act on center too.
  // Size is not in the matrix; whoever draws must apply it.
  return glm::translate(transform().localToWorldMatrix(), center);
}

}  // namespace cc
