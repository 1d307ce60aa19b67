#pragma once
// The render side of the engine: keeps the screen size, the enabled cameras, renderers,
// lights and particle systems, and once a frame (the render phase) moves the particles
// on, answers "is it visible" for every renderer that game code asks it of, and describes
// the frame that the window's OpenGL renderer draws (its shapes and lights are listed when
// the frame is first read, so a headless run that draws nothing does not list them). Headless runs
// do all of this too; they just draw nothing.
#include <cstdint>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "engine/core/engine.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"

namespace cc {

struct Texture;

// ---- The frame description: plain data, valid until the next render phase ----

struct CameraView {
  const Camera* camera = nullptr;  // for identity only; do not keep
  Matrix4 view{1};                 // world to camera (left-handed)
  Matrix4 projection{1};           // camera to clip, depth -w..w
  Rect pixelRect;                  // pixels from the top-left of the screen
  Color clearColor;
  LayerMask cullingMask;
  int targetDisplay = 0;
  float depth = 0;
  bool skybox = false;  // sky, sun shadows and haze into the horizon (Camera::skybox)
  float fogStart = -1, fogEnd = -1;  // below 0: the renderer's
  bool map = false;  // shows the map picture instead of the shapes (Camera::showsMap)
};

struct ShapeDraw {
  MeshShape shape = MeshShape::Box;
  Matrix4 world{1};     // the shape's frame (its centre) in the world, object scale included
  Vector3 size{1};      // the shape's box in its frame, as MeshRenderer describes it
  Color color;
  std::shared_ptr<Texture> texture;
  int layer = 0;
  // Bit i: cameras[i] of the frame sees it (the first 32 cameras); 0: no camera does.
  std::uint32_t seenBy = 0;
};

// Shapes that keep still, gathered by place and layer, so that the window can keep each group
// on the GPU and draw it with a call per run of one mesh and one picture: the city's boxes
// and planes cost nothing to list once they have stood still a moment. Listed every frame;
// its shapes change only when its revision moves on.
struct ShapeBatch {
  std::uint64_t id = 0;        // the same for the group's whole life
  std::uint64_t revision = 0;  // moves on whenever its shapes change
  Bounds bounds;               // the world box around its shapes
  int layer = 0;
  const std::vector<ShapeDraw>* shapes = nullptr;  // valid until the next render phase
};

struct LightDraw {
  LightType type = LightType::Point;
  Vector3 position{0};
  Vector3 direction{0, 0, 1};  // where it shines (its object's forward)
  Color color;
  float intensity = 1;
  float range = 10;
  float spotAngle = 30;
};

struct ParticleDraw {
  Vector3 position{0};
  float size = 1;
  Color color;
  int layer = 0;
};

struct RenderFrame {
  int screenWidth = 0;
  int screenHeight = 0;
  std::vector<CameraView> cameras;  // ascending depth: draw in this order
  std::vector<LightDraw> lights;    // listed with the shapes, when the frame is first read
  // Every enabled renderer on an active object: one by one, or in a batch of still shapes.
  std::vector<ShapeDraw> shapes;
  std::vector<ShapeBatch> batches;
  std::vector<ParticleDraw> particles;
};

// The window the player asked for in the settings; the desktop window applies it and tells
// back what the player did to the window (dragging its size, F11).
struct DisplayMode {
  bool fullscreen = false;
  int width = 1280, height = 720;  // the window's size when not full screen
  bool vsync = true;
  bool operator==(const DisplayMode&) const = default;
};

class MapPicture;

class RenderSystem : public EngineSystem {
 public:
  // Reads the stored display mode ("Settings.Window.Width", "Height", "Fullscreen",
  // "VSync").
  explicit RenderSystem(Engine& engine);
  // The render system of the current engine; null when no engine runs.
  static RenderSystem* Current();

  int Order() const override { return 400; }
  void Render() override;

  // The screen in pixels (the window's drawable size; 1280 x 720 headless).
  int screenWidth() const { return screenWidth_; }
  int screenHeight() const { return screenHeight_; }
  // Sizes below 1 pixel are taken as 1.
  void SetScreenSize(int width, int height);

  const DisplayMode& displayMode() const { return display_; }
  // A change asked for (stored; displayRevision grows so the window applies it).
  void SetDisplayMode(const DisplayMode& mode);
  // What the window became by the player's hand (stored; not applied again).
  void NoteDisplayMode(const DisplayMode& mode);
  unsigned displayRevision() const { return displayRevision_; }
  // Whether the store held a display mode when the engine started (a run before this one
  // chose it); without one the window keeps the size it opened with.
  bool hasStoredDisplayMode() const { return storedDisplay_; }

  const RenderFrame& Frame() const;
  // Enabled cameras on active objects, in the order they came on.
  const std::vector<Camera*>& cameras() const { return cameras_; }
  const std::vector<Light*>& lights() const { return lights_; }
  const std::vector<ParticleSystem*>& particleSystems() const { return particleSystems_; }
  int rendererCount() const { return static_cast<int>(renderers_.size()); }
  // Answers visibility now, without waiting for the render phase (what the phase computes).
  bool SeenByAnyCamera(const Renderer& r) const;
  // From now on the renderer's visibility is worked out in every render phase; until the
  // next one it holds the answer of the last.
  void Watch(Renderer& r);

  // Components enter and leave with OnEnable and OnDisable.
  void Add(Camera& c);
  void Remove(Camera& c);
  void Add(Light& l);
  void Remove(Light& l);
  void Add(Renderer& r);
  void Remove(Renderer& r);
  void Add(ParticleSystem& p);
  void Remove(ParticleSystem& p);
  void Add(MapPicture& m);
  void Remove(MapPicture& m);
  // The scene's map picture: the first enabled one, or null.
  MapPicture* mapPicture() const { return mapPictures_.empty() ? nullptr : mapPictures_.front(); }

 private:
  template <class T>
  static void AddSlotted(std::vector<T*>& list, T& item);
  template <class T>
  static void RemoveSlotted(std::vector<T*>& list, T& item);

  // A camera's view volume as the last render phase saw it, in drawing order.
  struct View {
    Frustum frustum;
    LayerMask cullingMask;
  };
  // Whether a view of the last render phase sees it; bit i of seenBy: views_[i] does.
  bool Seen(const Renderer& r, std::uint32_t* seenBy = nullptr) const;
  void ListShapes() const;
  // Still opaque boxes and planes go into the batch of their place and layer.
  struct Batch {
    std::uint64_t id = 0, revision = 0;
    int layer = 0;
    std::vector<ShapeDraw> shapes;
    std::vector<MeshRenderer*> members;  // members[i] drew shapes[i]
    std::vector<Vector3> centers;        // the shape centre each was batched with
    Bounds bounds;
    bool boundsStale = false;
  };
  static bool Batchable(const MeshRenderer& m);
  void AddToBatch(MeshRenderer& m) const;
  void TakeFromBatch(MeshRenderer& m) const;

  int screenWidth_ = 1280;
  int screenHeight_ = 720;
  DisplayMode display_;
  unsigned displayRevision_ = 0;
  bool storedDisplay_ = false;
  void StoreDisplayMode();
  std::vector<Camera*> cameras_;
  std::vector<Light*> lights_;
  std::vector<Renderer*> renderers_;
  std::vector<Renderer*> watched_;
  std::vector<ParticleSystem*> particleSystems_;
  std::vector<MapPicture*> mapPictures_;
  std::vector<View> views_;
  std::uint64_t phases_ = 0;
  mutable RenderFrame frame_;
  mutable bool shapesListed_ = true;
  // The objects of the renderers: a move, a new parent or layer takes a shape out of its batch.
  mutable TransformWatch rendererMoves_;
  mutable bool watchingMoves_ = false;
  mutable std::vector<std::unique_ptr<Batch>> batches_;
  mutable std::map<std::tuple<int, int, int>, int> batchAt_;  // cell x, cell z, layer: index
  mutable std::uint64_t batchRevisions_ = 0;
};

// The screen as game code reads it.
class Screen {
 public:
  static int width();
  static int height();
  static void SetResolution(int width, int height);
};

}  // namespace cc
