// The window's renderer on this machine: frames of a street-like field of shapes drawn at
// 1280 x 720, with the GPU's work waited for, so the figure is a frame time a player sees.
// Needs a display (run under xvfb-run for the software renderer); the frame rate shows
// as the "fps" counter.
#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/anim/animator.h"
#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/desktop/figures.h"
#include "engine/desktop/gl_renderer.h"
#include "engine/render/geometry.h"

namespace cc {
namespace {

constexpr int kWidth = 1280, kHeight = 720;

struct Context {
  SDL_Window* window = nullptr;
  SDL_GLContext gl = nullptr;
  GlRenderer renderer;
  bool ok = false;
  Context() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    window = SDL_CreateWindow("bench", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL);
    if (!window) return;
    gl = SDL_GL_CreateContext(window);
    if (!gl) return;
    SDL_GL_SetSwapInterval(0);
    std::string error;
    ok = renderer.Init(error);
    if (!ok) std::fprintf(stderr, "%s\n", error.c_str());
  }
};

Context& Gl() {
  static Context context;
  return context;
}

// A camera above the street looking down a field of blocks, posts and balls. In the city
// layout the field is 40 wide and as deep as it needs, and only what the camera's view
// meets is marked seen (as the render phase marks it); in the crowded layout every shape
// stands in the view.
RenderFrame Street(int shapes, int lamps, bool allInView = false) {
  RenderFrame f;
  f.screenWidth = kWidth;
  f.screenHeight = kHeight;
  CameraView cam;
  const Vector3 eye(0, 6, -20);
  cam.view = glm::lookAtLH(eye, Vector3(0, 0, 60), Vector3(0, 1, 0));
  cam.projection = glm::perspectiveLH_NO(glm::radians(60.0f), kWidth / float(kHeight), 0.3f, 1000.0f);
  cam.pixelRect = {0, 0, kWidth, kHeight};
  cam.clearColor = {0.5f, 0.7f, 0.9f, 1};
  f.cameras.push_back(cam);
  LightDraw sun;
  sun.type = LightType::Directional;
  sun.direction = glm::normalize(Vector3(0.3f, -1, 0.5f));
  f.lights.push_back(sun);
  for (int i = 0; i < lamps; ++i) {
    LightDraw l;
    l.position = Vector3((i % 4) * 10 - 15, 4, (i / 4) * 20);
    l.range = 12;
    f.lights.push_back(l);
  }
  const MeshShape kinds[] = {MeshShape::Box, MeshShape::Box, MeshShape::Cylinder, MeshShape::Sphere,
                             MeshShape::Capsule};
  for (int i = 0; i < shapes; ++i) {
    ShapeDraw s;
    s.shape = kinds[i % 5];
    float x = (i % 40) * 4.0f - 80, z = (i / 40) * 6.0f;
    if (allInView) {
      z = (i / 40) * 4.0f;
      x = ((i % 40) / 39.0f - 0.5f) * 1.4f * (z + 20);  // spread across the view at each depth
    }
    const float h = 1 + (i * 7 % 11);
    s.world = glm::scale(glm::translate(Matrix4(1), Vector3(x, h / 2, z)), Vector3(2, h, 2));
    s.color = {0.3f + (i % 7) * 0.1f, 0.5f, 0.4f + (i % 3) * 0.2f, 1};
    f.shapes.push_back(s);
  }
  const Frustum view = Frustum::FromMatrix(cam.projection * cam.view);
  for (ShapeDraw& s : f.shapes)
    s.seenBy = view.Intersects(Bounds{Vector3(s.world[3]), Vector3(1, 6, 1)}) ? 1u : 0u;
  return f;
}

void BM_DrawStreet(benchmark::State& state) {
  Context& gl = Gl();
  if (!gl.ok) {
    state.SkipWithError("no OpenGL 3.3 window (run under xvfb-run)");
    return;
  }
  const RenderFrame frame =
      Street(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), state.range(2) != 0);
  int seen = 0;
  for (const ShapeDraw& s : frame.shapes) seen += s.seenBy ? 1 : 0;
  const std::vector<ShapeDraw> none;
  for (auto _ : state) {
    gl.renderer.Draw(frame, none, kWidth, kHeight);
    glFinish();
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["draws"] = gl.renderer.drawCallsLastFrame();
  state.counters["seen"] = seen;
}
// Arguments: shapes, lamps, every shape in view (1) or a city street (0).
BENCHMARK(BM_DrawStreet)
    ->Args({0, 0, 0})
    ->Args({2000, 0, 0})
    ->Args({2000, 8, 0})
    ->Args({2000, 0, 1})
    ->Args({2000, 8, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Posing the figures of a crowd and boxing them for the camera, per frame.
void BM_CollectFigures(benchmark::State& state) {
  // Walkers on a controller of their own, so the program needs no asset folder.
  const auto dir = std::filesystem::temp_directory_path() / "citycall_figure_bench";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "walker.json") << R"({"parameters": [{"name": "Forward", "type": "float"}],
    "layers": [{"name": "Base Layer", "defaultState": "Grounded",
                "states": [{"name": "Grounded", "length": 1, "loop": true}]}]})";
  Assets::SetRoot(dir);
  std::string error;
  auto controller = Assets::Load<AnimatorController>("walker.json", error);
  if (!controller) {
    state.SkipWithError(error.c_str());
    return;
  }
  Engine engine;
  const int count = static_cast<int>(state.range(0));
  for (int i = 0; i < count; ++i) {
    GameObject* o = engine.CreateObject("Walker" + std::to_string(i));
    o->transform().SetPosition({(i % 10) * 2.0f, 0, (i / 10) * 2.0f});
    Animator* a = o->AddComponent<Animator>();
    a->runtimeAnimatorController = controller;
    a->SetFloat("Forward", 0.5f);
  }
  engine.RunFrames(1);
  const RenderFrame frame = Street(0, 0);
  size_t shapes = 0;
  for (auto _ : state) {
    std::vector<ShapeDraw> figures = CollectFigures(engine, frame);
    shapes = figures.size();
    benchmark::DoNotOptimize(figures.data());
  }
  state.counters["shapes"] = static_cast<double>(shapes);
}
BENCHMARK(BM_CollectFigures)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace cc

BENCHMARK_MAIN();
