#pragma once
// What draws an object: Renderer is the part the game asks "is anyone looking at me?"
// (isVisible), MeshRenderer draws one simple shape. The answer is worked out once a frame,
// in the render phase, by the same code in a window and headless: the renderer is visible
// when it is enabled on an active object and its world box meets the view volume of at
// least one enabled camera whose culling mask holds the object's layer. Only renderers that
// have been asked are worked out every frame; the first question of one is answered from
// the last render phase's view volumes then and there.
#include <cstdint>
#include <memory>

#include "engine/core/component.h"
#include "engine/core/mathf.h"
#include "engine/render/geometry.h"

namespace cc {

class RenderSystem;
struct Texture;

class Renderer : public Behaviour {
 public:
  // Seen by some camera in the last render phase; false from the moment it is disabled.
  bool isVisible() const;
  // The box around what it draws, in world space.
  virtual Bounds bounds() const = 0;

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class RenderSystem;
  bool visible_ = false;
  int slot_ = -1;        // place in the render system's list
  int watchSlot_ = -1;   // place in its list of renderers whose visibility is read
  std::uint64_t enabledAtPhase_ = 0;  // render phases run before it came on
  std::uint64_t stillSince_ = 0;      // the render phase it last came on, moved or changed in
  int batch_ = -1;                    // its batch of still shapes, or -1: listed one by one
  int batchSlot_ = -1;                // its place in that batch
};

enum class MeshShape { Box, Cylinder, Sphere, Capsule, Plane };

// One shape in the box `size` around `center`, in the object's space (its scale applies on
// top): a box fills it; a sphere is the ellipsoid inside it; a cylinder and a capsule stand
// along Y, as tall as the box and size.x across (a capsule's caps are half-spheres of that
// width); a plane lies flat, size.x by size.z, facing +Y, with no thickness.
class MeshRenderer : public Renderer {
 public:
  MeshShape shape = MeshShape::Box;
  Vector3 size{1, 1, 1};    // local units, before the object's scale
  Vector3 center{0, 0, 0};  // local offset of the shape's middle
  Color color = Color::White();
  std::shared_ptr<Texture> texture;  // optional picture wrapped over the shape

  Bounds localBounds() const;
  // Worked out again only when the object (or one above it) moved or the shape changed.
  Bounds bounds() const override;
  // The object's pose moved to the shape's centre: the shape's own frame in the world.
  Matrix4 shapeToWorldMatrix() const;

 private:
  mutable Bounds cachedBounds_;
  mutable std::uint64_t boundsVersion_ = ~std::uint64_t{0};
  mutable MeshShape boundsShape_ = MeshShape::Box;
  mutable Vector3 boundsSize_{0}, boundsCenter_{0};
};

}  // namespace cc
