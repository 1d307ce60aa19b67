#include "engine/render/map_picture.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/registry.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_system.h"
#include "engine/render/texture.h"

namespace cc {
namespace {

const auto registration = Register<MapPicture>("MapPicture")
                              .Field("areaMin", &MapPicture::areaMin)
                              .Field("areaMax", &MapPicture::areaMax)
                              .Field("pixelsPerUnit", &MapPicture::pixelsPerUnit)
                              .Field("layers", &MapPicture::layers)
                              .Field("background", &MapPicture::background);

constexpr int kMaxSide = 4096;
constexpr float kSmallest = 2;  // square world units: smaller shapes are left off the map

// The picture's size in pixels and its scale: whole pixels, so it reaches a little past the
// area's east and south edges.
struct Grid {
  float perUnit = 1;
  int width = 2, height = 2;
};
Grid GridOf(const MapPicture& map) {
  const Vector2 span = glm::max(map.areaMax - map.areaMin, Vector2(1));
  Grid g;
  g.perUnit = std::min(std::max(map.pixelsPerUnit, 1e-3f), kMaxSide / std::max(span.x, span.y));
  g.width = std::max(2, static_cast<int>(std::ceil(span.x * g.perUnit)));
  g.height = std::max(2, static_cast<int>(std::ceil(span.y * g.perUnit)));
  return g;
}

// The picture while it is drawn: a colour and the height of what gave it, per pixel.
struct Canvas {
  int width = 0, height = 0;
  float x0 = 0, z1 = 0, perUnit = 1;  // the north-west corner and the scale
  std::vector<Vector3> colour;
  std::vector<float> top;

  // The shape seen from above: the highest point of its box, its outline on the ground as
  // the parallelogram of its two flat axes (or the ellipse inside it, for round shapes).
  void Draw(const MeshRenderer& mesh) {
    const Matrix4 m = mesh.shapeToWorldMatrix();
    Vector3 size = mesh.size;
    if (mesh.shape == MeshShape::Cylinder || mesh.shape == MeshShape::Capsule) size.z = size.x;
    if (mesh.shape == MeshShape::Plane) size.y = 0;
    const Vector3 ax = Vector3(m[0]) * size.x, ay = Vector3(m[1]) * size.y, az = Vector3(m[2]) * size.z;
    const Vector3 c(m[3]);
    const float high = c.y + 0.5f * (std::abs(ax.y) + std::abs(ay.y) + std::abs(az.y));
    // Ground x, z to the shape's own two flat axes: solve c + s * ax + t * az = p.
    // The determinant is the outline's area: a post, a lamp or a bench is too small to show
    // on a map, and a thing on its edge shows nothing from above.
    const float det = ax.x * az.z - az.x * ax.z;
    if (std::abs(det) < kSmallest) return;
    const bool round = mesh.shape != MeshShape::Box && mesh.shape != MeshShape::Plane;
    const float reachX = 0.5f * (std::abs(ax.x) + std::abs(az.x)), reachZ = 0.5f * (std::abs(ax.z) + std::abs(az.z));
    const int i0 = std::max(0, static_cast<int>(std::floor((c.x - reachX - x0) * perUnit)));
    const int i1 = std::min(width - 1, static_cast<int>(std::ceil((c.x + reachX - x0) * perUnit)));
    const int j0 = std::max(0, static_cast<int>(std::floor((z1 - (c.z + reachZ)) * perUnit)));
    const int j1 = std::min(height - 1, static_cast<int>(std::ceil((z1 - (c.z - reachZ)) * perUnit)));
    const Vector3 rgb(mesh.color.r, mesh.color.g, mesh.color.b);
    for (int j = j0; j <= j1; ++j) {
      const float dz = z1 - (j + 0.5f) / perUnit - c.z;
      for (int i = i0; i <= i1; ++i) {
        const size_t at = static_cast<size_t>(j) * width + i;
        if (top[at] >= high) continue;
        const float dx = x0 + (i + 0.5f) / perUnit - c.x;
        const float s = (dx * az.z - az.x * dz) / det, t = (ax.x * dz - dx * ax.z) / det;
        if (round ? s * s + t * t > 0.25f : std::abs(s) > 0.5f || std::abs(t) > 0.5f) continue;
        top[at] = high;
        colour[at] = rgb;
      }
    }
  }

  void Walk(const GameObject& object, LayerMask layers) {
    if (!object.activeInHierarchy() || !layers.Contains(object.layer)) return;
    for (const MeshRenderer* mesh : object.GetComponents<MeshRenderer>())
      if (mesh->enabled() && mesh->color.a >= 0.5f) Draw(*mesh);  // see-through marks are not ground
    for (const Transform* child : object.transform().children()) Walk(child->gameObject(), layers);
  }
};

}  // namespace

void MapPicture::OnEnable() { gameObject().engine().System<RenderSystem>().Add(*this); }
void MapPicture::OnDisable() {
  if (auto* r = gameObject().engine().FindSystem<RenderSystem>()) r->Remove(*this);
}

Vector2 MapPicture::PictureUV(Vector3 world) const {
  const Grid g = GridOf(*this);
  return {(world.x - areaMin.x) * g.perUnit / g.width, (areaMax.y - world.z) * g.perUnit / g.height};
}

const std::shared_ptr<Texture>& MapPicture::Picture() {
  if (picture_) return picture_;
  const Grid grid = GridOf(*this);
  Canvas canvas;
  canvas.perUnit = grid.perUnit;
  canvas.width = grid.width;
  canvas.height = grid.height;
  canvas.x0 = areaMin.x;
  canvas.z1 = areaMax.y;
  const float nothing = -std::numeric_limits<float>::infinity();
  const size_t count = static_cast<size_t>(canvas.width) * canvas.height;
  canvas.colour.assign(count, Vector3(background.r, background.g, background.b));
  canvas.top.assign(count, nothing);
  canvas.Walk(gameObject(), layers);

  auto picture = std::make_shared<Texture>();
  picture->path = "map of " + gameObject().name;
  picture->width = canvas.width;
  picture->height = canvas.height;
  picture->repeat = false;  // beyond the area the rim's background goes on
  picture->pixels.resize(count * 4);
  const int w = canvas.width, h = canvas.height;
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      const size_t at = static_cast<size_t>(j) * w + i;
      Vector3 rgb = canvas.colour[at];
      const float here = canvas.top[at];
      if (i == 0 || j == 0 || i == w - 1 || j == h - 1) {
        rgb = Vector3(background.r, background.g, background.b);
      } else if (here != nothing) {
        // Taller reads lighter; the rim of anything standing a metre over its neighbour is
        // drawn darker, and the ground just south-east of anything tall lies in its shade.
        rgb *= 0.9f + 0.25f * mathf::Clamp01(here / 50.0f);
        const float around = std::min({canvas.top[at - 1], canvas.top[at + 1], canvas.top[at - w], canvas.top[at + w]});
        if (here - around > 1.0f) rgb *= 0.7f;
        for (int k = 1; k <= 3 && i - k >= 0 && j - k >= 0; ++k)
          if (canvas.top[at - static_cast<size_t>(k) * (w + 1)] - here > 3.0f + k) {
            rgb *= 0.72f;
            break;
          }
      }
      for (int ch = 0; ch < 3; ++ch)
        picture->pixels[at * 4 + ch] = static_cast<std::uint8_t>(std::lround(mathf::Clamp01(rgb[ch]) * 255));
      picture->pixels[at * 4 + 3] = 255;
    }
  picture_ = std::move(picture);
  return picture_;
}

}  // namespace cc
