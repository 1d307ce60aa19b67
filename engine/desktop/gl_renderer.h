#pragma once
// The window's OpenGL 3.3 core renderer. It draws the render system's frame description:
// for every camera of display 0 in depth order, the shapes that camera sees (carried into
// the world on the CPU, one draw per run of one mesh and one picture, near to far) and the
// batches of still shapes whose boxes it sees (kept on the GPU until they change), lit by
// a directional sun, the eight point and spot lights nearest the view and an ambient term, faded into the
// camera's background colour with distance, and then the particles as quads that face the
// camera.
//
// Needs a current GL 3.3 core context (libepoxy loads the functions) from Init to the
// destructor.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/mathf.h"
#include "engine/render/render_system.h"

namespace cc {

// What the frame description leaves to the renderer: the light of the sky and the haze.
struct Atmosphere {
  Color ambient{0.42f, 0.45f, 0.52f, 1};  // light from everywhere, added to every surface
  // A scene without a directional light still shows its shapes' form under this sun.
  Vector3 defaultSunDirection{0.35f, -0.8f, 0.45f};  // where its light travels
  Color defaultSunColor{0.65f, 0.63f, 0.6f, 1};
  float fogStart = 80;   // world units from the camera where the haze begins
  float fogEnd = 420;    // where a surface has faded wholly into the background colour
  bool fog = true;
  // For outdoor cameras (Camera::skybox): the sky's colours and the sun's shadows, mapped
  // over a square this many world units each way round the ground ahead of the camera.
  Color horizon{0.74f, 0.8f, 0.86f, 1};
  Color zenith{0.26f, 0.46f, 0.78f, 1};
  bool shadows = true;
  float shadowDistance = 110;
};

class GlRenderer {
 public:
  GlRenderer();
  ~GlRenderer();
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  // Compiles the shaders and builds the unit shapes; false with the reason on failure.
  bool Init(std::string& error);

  // Draws the frame into the default framebuffer of `width` x `height` pixels. A screen
  // with no camera is cleared to black. `extraShapes` (the characters' figures) are drawn
  // with the frame's shapes.
  void Draw(const RenderFrame& frame, const std::vector<ShapeDraw>& extraShapes, int width, int height);

  // The GL texture of a picture, uploaded on first use and dropped once nobody holds the
  // picture; a 1x1 white one for none.
  unsigned TextureId(const std::shared_ptr<Texture>& texture);

  Atmosphere atmosphere;
  int drawCallsLastFrame() const { return drawCalls_; }

 private:
  struct Mesh {
    unsigned vao = 0, vbo = 0, ibo = 0;
    int indexCount = 0;
  };
  void BuildMeshes();
  // Appends one shape, carried into the world, to the vertex and index lists.
  void AppendShape(const ShapeDraw& s, int mesh, std::vector<float>& vertices, std::vector<unsigned>& indices) const;
  // The GPU copies of the frame's batches: made or remade when a revision moved on, dropped
  // with their batch.
  void SyncBatches(const RenderFrame& frame);
  void DrawCamera(const RenderFrame& frame, const std::vector<ShapeDraw>& extra, size_t cameraIndex, int height);

  unsigned shapeProgram_ = 0;
  unsigned depthProgram_ = 0;
  unsigned skyProgram_ = 0;
  static constexpr int kShadowSize = 2048;
  unsigned shadowFbo_ = 0, shadowTexture_ = 0;
  unsigned particleProgram_ = 0;
  static constexpr int kMeshCount = 11;  // the five shapes, then middling and far round ones
  // The unit shapes on the CPU: position, normal, texture coordinate, capsule half.
  std::vector<float> meshVertices_[kMeshCount];
  std::vector<unsigned> meshIndices_[kMeshCount];
  Mesh batch_;  // the frame's shapes, carried into the world
  struct BatchRun {
    size_t firstIndex = 0, indexCount = 0;
    MeshShape shape = MeshShape::Box;
    std::shared_ptr<Texture> texture;
  };
  struct BatchMesh {
    Mesh mesh;
    std::uint64_t revision = 0;
    std::vector<BatchRun> runs;
    bool listed = false;
  };
  std::unordered_map<std::uint64_t, BatchMesh> batchMeshes_;
  Mesh quad_;
  std::vector<unsigned> indices_;
  unsigned particleVbo_ = 0;
  unsigned whiteTexture_ = 0;
  struct CachedTexture {
    std::weak_ptr<Texture> owner;
    unsigned id = 0;
  };
  std::unordered_map<const Texture*, CachedTexture> textures_;
  std::vector<float> scratch_;
  int drawCalls_ = 0;
  bool ready_ = false;
};

// Reads the default framebuffer's pixels as RGBA, top row first.
std::vector<std::uint8_t> ReadScreenPixels(int width, int height);

}  // namespace cc
