// Cameras and what they see: the renderer's visibility answer against the view volume and
// the culling mask, the left-handed projection and screen points from the top-left, and
// cameras, shapes and lights read from a scene file into the frame description.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/core/scene_file.h"
#include "engine/render/render_system.h"
#include "support/temp_dir.h"

namespace cc {
namespace {

// A clean-up helper's view of a renderer: "is my body drawn by any camera?"
struct Watcher : Component {
  Ref<Renderer> myBody;
};
const auto watcherRegistration = Register<Watcher>("Watcher").Field("myBody", &Watcher::myBody);

EngineOptions WithAssets(const std::filesystem::path& dir) {
  EngineOptions options;
  options.assetsDir = dir;
  return options;
}

Camera* MakeCamera(Engine& engine, Vector3 position, Vector3 euler = {0, 0, 0}) {
  GameObject* o = engine.CreateObject("Camera");
  o->tag = "MainCamera";
  o->transform().SetPosition(position);
  o->transform().SetEulerAngles(euler);
  Camera* c = o->AddComponent<Camera>();
  c->farClipPlane = 100;
  return c;
}

MeshRenderer* MakeBox(Engine& engine, Vector3 position, float size = 1, int layer = 0) {
  GameObject* o = engine.CreateObject("Box");
  o->layer = layer;
  o->transform().SetPosition(position);
  MeshRenderer* r = o->AddComponent<MeshRenderer>();
  r->size = Vector3(size);
  return r;
}

void ExpectNear(Vector3 a, Vector3 b, float tolerance = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(Visibility, FollowsTheFrustumAndTheCullingMask) {
  // A 1280 x 720 screen, 60 degrees from top to bottom: at 10 units ahead the view reaches
  // 5.77 units up and 10.26 units to each side.
  struct Case {
    const char* name;
    Vector3 position;
    float size;
    int layer;
    bool visible;
  };
  const Case cases[] = {
      {"straight ahead", {0, 0, 10}, 1, 0, true},
      {"behind the camera", {0, 0, -10}, 1, 0, false},
      {"nearer than the near plane, beside the eye", {0.5f, 0, 0}, 0.2f, 0, false},
      {"beyond the far plane", {0, 0, 150}, 1, 0, false},
      {"reaching back over the far plane", {0, 0, 100.8f}, 2, 0, true},
      {"left of the view", {-12, 0, 10}, 1, 0, false},
      {"poking in at the left edge", {-10.6f, 0, 10}, 1, 0, true},
      {"above the view", {0, 7, 10}, 1, 0, false},
      {"below, but big enough to reach in", {0, -8, 10}, 6, 0, true},
      {"on a layer the camera leaves out", {0, 0, 10}, 1, 5, false},
      {"on another layer it draws", {0, 0, 10}, 1, 31, true},
  };
  Engine engine;
  Camera* camera = MakeCamera(engine, {0, 0, 0});
  camera->cullingMask.value = ~(1u << 5);
  std::vector<MeshRenderer*> boxes;
  for (const Case& c : cases) boxes.push_back(MakeBox(engine, c.position, c.size, c.layer));
  engine.RunFrames(1);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(boxes[i]->isVisible(), cases[i].visible);
    EXPECT_EQ(engine.System<RenderSystem>().SeenByAnyCamera(*boxes[i]), cases[i].visible);
  }
}

TEST(Visibility, NeedsAnEnabledCameraAndRendererAndFollowsMoves) {
  Engine engine;
  Camera* front = MakeCamera(engine, {0, 0, 0});
  MeshRenderer* box = MakeBox(engine, {0, 0, 10});
  EXPECT_FALSE(box->isVisible()) << "nothing is known before the first render phase";
  engine.RunFrames(1);
  EXPECT_TRUE(box->isVisible());

  front->SetEnabled(false);
  engine.RunFrames(1);
  EXPECT_FALSE(box->isVisible()) << "a switched-off camera sees nothing";

  // A camera looking back from the far side sees the box too, but only on its layers.
  Camera* back = MakeCamera(engine, {0, 0, 20}, {0, 180, 0});
  back->cullingMask.value = 1u << 3;
  engine.RunFrames(1);
  EXPECT_FALSE(box->isVisible());
  box->gameObject().layer = 3;
  engine.RunFrames(1);
  EXPECT_TRUE(box->isVisible());

  box->transform().SetPosition({0, 0, 30});  // behind the back camera now
  engine.RunFrames(1);
  EXPECT_FALSE(box->isVisible());
  front->SetEnabled(true);
  front->cullingMask.value = 1u << 3;
  engine.RunFrames(1);
  EXPECT_TRUE(box->isVisible());

  box->SetEnabled(false);
  EXPECT_FALSE(box->isVisible()) << "a disabled renderer is not drawn from that moment";
  box->SetEnabled(true);
  engine.RunFrames(1);
  EXPECT_TRUE(box->isVisible());
  box->gameObject().SetActive(false);
  EXPECT_FALSE(box->isVisible());
  EXPECT_EQ(engine.System<RenderSystem>().rendererCount(), 0);
}

TEST(Visibility, ChildShapesAndScaledObjectsUseTheirWorldBox) {
  Engine engine;
  MakeCamera(engine, {0, 0, 0});
  // A parent turned a quarter to the right carries its child from +Z to +X, out of view;
  // a long thin box scaled 40 times along X reaches back into the view from there.
  GameObject* parent = engine.CreateObject("Parent");
  parent->transform().SetEulerAngles({0, 90, 0});
  MeshRenderer* child = MakeBox(engine, {0, 0, 0});
  child->transform().SetParent(&parent->transform(), false);
  child->transform().SetLocalPosition({0, 0, 30});
  MeshRenderer* bar = MakeBox(engine, {30, 0, 10});
  bar->transform().SetLocalScale({40, 1, 1});
  engine.RunFrames(1);
  ExpectNear(child->bounds().center, {30, 0, 0});
  EXPECT_FALSE(child->isVisible());
  EXPECT_TRUE(bar->isVisible());
}

TEST(Visibility, AKeptWorldBoxFollowsEveryChangeBeneathIt) {
  // A renderer keeps its world box while nothing moves; each change below must reach it.
  Engine engine;
  MakeCamera(engine, {0, 0, 0});
  GameObject* parent = engine.CreateObject("Parent");
  MeshRenderer* box = MakeBox(engine, {0, 0, 0});
  box->transform().SetParent(&parent->transform(), false);
  box->transform().SetLocalPosition({0, 0, 10});
  engine.RunFrames(1);
  EXPECT_TRUE(box->isVisible());
  ExpectNear(box->bounds().center, {0, 0, 10});
  struct Step {
    const char* change;
    std::function<void()> make;
    Vector3 center, extents;
    bool visible;
  };
  const Step steps[] = {
      {"parent moved", [&] { parent->transform().SetPosition({-40, 0, 0}); }, {-40, 0, 10}, {0.5f, 0.5f, 0.5f}, false},
      {"parent back and scaled", [&] { parent->transform().SetPosition({0, 0, 0}); parent->transform().SetLocalScale(Vector3(2)); },
       {0, 0, 20}, {1, 1, 1}, true},
      {"size", [&] { box->size = {4, 1, 1}; }, {0, 0, 20}, {4, 1, 1}, true},
      {"centre", [&] { box->center = {0, 10, 0}; }, {0, 20, 20}, {4, 1, 1}, false},
      {"shape", [&] { box->shape = MeshShape::Plane; }, {0, 20, 20}, {4, 0, 1}, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.change);
    step.make();
    engine.RunFrames(1);
    ExpectNear(box->bounds().center, step.center);
    ExpectNear(box->bounds().extents, step.extents);
    EXPECT_EQ(box->isVisible(), step.visible);
  }
}

TEST(Camera, ProjectsLeftHandedWithScreenPointsFromTheTopLeft) {
  Engine engine;
  Camera* camera = MakeCamera(engine, {0, 0, 0});
  struct Case {
    Vector3 world;
    Vector3 screen;
  };
  const float halfHeight = 10 * std::tan(glm::radians(30.0f));  // at 10 units ahead
  const Case cases[] = {
      {{0, 0, 10}, {640, 360, 10}},
      {{0, halfHeight, 10}, {640, 0, 10}},                 // up is the top of the screen
      {{halfHeight * 16 / 9, 0, 10}, {1280, 360, 10}},      // +X is the right edge
      {{-halfHeight * 8 / 9, -halfHeight / 2, 10}, {320, 540, 10}},
  };
  for (const Case& c : cases) {
    ExpectNear(camera->WorldToScreenPoint(c.world), c.screen, 0.05f);
    ExpectNear(camera->ScreenToWorldPoint(c.screen), c.world);
  }
  const Ray centre = camera->ScreenPointToRay(Vector2(640, 360));
  ExpectNear(centre.direction, {0, 0, 1});
  EXPECT_NEAR(centre.origin.z, camera->nearClipPlane, 1e-4f);

  // Turned a quarter to the right, the camera looks along +X; half the screen, half the view.
  camera->transform().SetEulerAngles({0, 90, 0});
  camera->rect = {0.5f, 0, 0.5f, 1};
  ExpectNear(camera->ScreenPointToRay(Vector2(960, 360)).direction, {1, 0, 0});
  ExpectNear(camera->WorldToViewportPoint({10, 0, 0}), {0.5f, 0.5f, 10});
  EXPECT_NEAR(camera->aspect(), 640.0f / 720.0f, 1e-5f);

  // An orthographic map camera looking straight down: orthographicSize units to the top
  // edge, which is +Z on the ground.
  camera->rect = {0, 0, 1, 1};
  camera->orthographic = true;
  camera->orthographicSize = 50;
  camera->transform().SetPosition({0, 100, 0});
  camera->transform().SetEulerAngles({90, 0, 0});
  ExpectNear(camera->WorldToScreenPoint({0, 0, 50}), {640, 0, 100}, 0.05f);
  ExpectNear(camera->ScreenPointToRay(Vector2(1280, 360)).direction, {0, -1, 0});
}

TEST(Camera, MainIsTheEnabledOneTaggedMainCamera) {
  Engine engine;
  Camera* map = MakeCamera(engine, {0, 0, 0});
  map->gameObject().tag = "Untagged";
  Camera* player = MakeCamera(engine, {0, 0, 0});
  Camera* vehicle = MakeCamera(engine, {0, 0, 0});
  EXPECT_EQ(Camera::main(), player);
  player->SetEnabled(false);
  EXPECT_EQ(Camera::main(), vehicle);
  vehicle->gameObject().SetActive(false);
  EXPECT_EQ(Camera::main(), nullptr);
  map->depth = -1;
  player->SetEnabled(true);
  EXPECT_EQ(Camera::allCameras(), (std::vector<Camera*>{map, player}));
}

TEST(RenderScene, CamerasShapesAndLightsFromTheSceneFile) {
  test::TempDir dir;
  dir.Write("scene.json", R"({"objects": [
    {"name": "Main Camera", "tag": "MainCamera", "position": [0, 2, -10],
     "components": [{"type": "Camera", "fieldOfView": 50, "farClipPlane": 500, "cullingMask": [0, 8],
                     "backgroundColor": "#102030"}]},
    {"name": "Cleaner", "components": [{"type": "Watcher", "myBody": "#ball"}]},
    {"id": "ball", "name": "Ball", "layer": 8, "position": [0, 2, 5],
     "components": [{"type": "MeshRenderer", "shape": "sphere", "size": [2, 2, 2], "color": "#ff0000"}]},
    {"name": "Ground", "layer": 3,
     "components": [{"type": "MeshRenderer", "shape": "plane", "size": [100, 0, 100]}]},
    {"name": "Sun", "rotation": [50, 30, 0],
     "components": [{"type": "Light", "lightType": "Directional", "intensity": 0.8}]}
  ]})");
  Engine engine(WithAssets(dir.path()));
  SceneFile::Load(engine, "scene.json");
  engine.RunFrames(1);

  Camera* main = Camera::main();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->gameObject().name, "Main Camera");
  EXPECT_FLOAT_EQ(main->fieldOfView, 50);
  EXPECT_EQ(main->cullingMask.value, (1u << 0) | (1u << 8));

  const RenderFrame& f = engine.System<RenderSystem>().Frame();
  ASSERT_EQ(f.cameras.size(), 1u);
  EXPECT_NEAR(f.cameras[0].clearColor.r, 16 / 255.0f, 1e-6f);
  EXPECT_NEAR(f.cameras[0].clearColor.b, 48 / 255.0f, 1e-6f);
  ASSERT_EQ(f.shapes.size(), 2u);
  for (const ShapeDraw& s : f.shapes) {
    if (s.shape == MeshShape::Sphere) {
      EXPECT_EQ(s.color, Color::Red());
      EXPECT_EQ(s.seenBy, 1u);
      ExpectNear(Vector3(s.world[3]), {0, 2, 5});
    } else {
      EXPECT_EQ(s.shape, MeshShape::Plane);
      EXPECT_EQ(s.seenBy, 0u) << "layer 3 is not in the camera's mask";
    }
  }
  Watcher* watcher = GameObject::Find("Cleaner")->GetComponent<Watcher>();
  ASSERT_NE(watcher->myBody.Get(), nullptr);
  EXPECT_TRUE(watcher->myBody->isVisible());
  main->transform().SetEulerAngles({0, 180, 0});
  engine.RunFrames(1);
  EXPECT_FALSE(watcher->myBody->isVisible()) << "the camera turned away";

  const RenderFrame& next = engine.System<RenderSystem>().Frame();  // listed again on reading
  ASSERT_EQ(next.lights.size(), 1u);
  EXPECT_EQ(next.lights[0].type, LightType::Directional);
  EXPECT_FLOAT_EQ(next.lights[0].intensity, 0.8f);
  ExpectNear(next.lights[0].direction, GameObject::Find("Sun")->transform().forward());
}

TEST(RenderScene, BadValuesNameTheFieldAndLeaveNothing) {
  struct Case {
    const char* component;
    const char* message;
  };
  const Case cases[] = {
      {R"({"type": "MeshRenderer", "shape": "cube"})", "unknown value \"cube\""},
      {R"({"type": "Camera", "cullingMask": "everything"})", "cullingMask"},
      {R"({"type": "Light", "intensity": "bright"})", "intensity"},
      {R"({"type": "MeshRenderer", "texture": "pics/missing.png"})", "no such picture file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.component);
    test::TempDir dir;
    dir.Write("scene.json", std::string(R"({"objects": [{"name": "Thing", "components": [)") + c.component + "]}]}");
    Engine engine(WithAssets(dir.path()));
    try {
      SceneFile::Load(engine, "scene.json");
      ADD_FAILURE() << "loaded";
    } catch (const ContentError& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find("scene.json"), std::string::npos) << what;
      EXPECT_NE(what.find(c.message), std::string::npos) << what;
    }
    EXPECT_TRUE(engine.objects().empty());
  }
}

}  // namespace
}  // namespace cc

namespace cc {
namespace {

// Where each renderer's shape is listed: "batch N" (its batch's place among the frame's
// batches), "alone", or "-" when the frame does not list it.
std::string ListedAs(const RenderFrame& f, const MeshRenderer& r) {
  const Matrix4 world = r.shapeToWorldMatrix();
  for (const ShapeDraw& s : f.shapes)
    if (s.world == world && s.color == r.color) return "alone";
  for (size_t i = 0; i < f.batches.size(); ++i)
    for (const ShapeDraw& s : *f.batches[i].shapes)
      if (s.world == world && s.color == r.color) return "batch " + std::to_string(i);
  return "-";
}

TEST(RenderBatches, StillBoxesAreBatchedByPlaceAndLeaveTheirBatchWhenTheyChange) {
  Engine engine;
  MakeCamera(engine, {0, 0, -10});
  MeshRenderer* wall = MakeBox(engine, {0, 0, 5});
  MeshRenderer* door = MakeBox(engine, {2, 0, 5});
  MeshRenderer* far = MakeBox(engine, {400, 0, 5});
  MeshRenderer* ball = MakeBox(engine, {4, 0, 5});
  ball->shape = MeshShape::Sphere;
  MeshRenderer* glass = MakeBox(engine, {6, 0, 5});
  glass->color = {1, 1, 1, 0.5f};
  MeshRenderer* cart = MakeBox(engine, {8, 0, 5});
  auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) {
      cart->transform().Translate({0.01f, 0, 0});
      engine.RunFrames(1);
    }
    return &engine.System<RenderSystem>().Frame();
  };
  // Until they have kept still a while, and for good when round, see-through or moving,
  // shapes are listed one by one.
  const RenderFrame* f = frames(1);
  for (MeshRenderer* r : {wall, door, far, ball, glass, cart}) EXPECT_EQ(ListedAs(*f, *r), "alone");
  f = frames(40);
  EXPECT_EQ(f->batches.size(), 2u) << "one batch for each place";
  EXPECT_EQ(ListedAs(*f, *wall), ListedAs(*f, *door));
  EXPECT_NE(ListedAs(*f, *wall), ListedAs(*f, *far));
  EXPECT_EQ(ListedAs(*f, *far).rfind("batch", 0), 0u);
  for (MeshRenderer* r : {ball, glass, cart}) EXPECT_EQ(ListedAs(*f, *r), "alone");
  const Bounds around = f->batches[0].bounds;
  EXPECT_TRUE(around.Contains({0, 0, 5}) && around.Contains({2.4f, 0.4f, 5.4f}));

  // Each kind of change takes the shape out of its batch (whose revision moves on, so the
  // window makes its copy again) and lists it as it is now; kept still again, it goes back.
  struct Change {
    const char* what;
    std::function<void()> make;
  };
  const Change changes[] = {
      {"moved", [&] { door->transform().SetPosition({2, 1, 5}); }},
      {"recoloured", [&] { door->color = Color::Red(); }},
      {"resized", [&] { door->size = Vector3(2); }},
      {"moved off centre", [&] { door->center = {0, 1, 0}; }},
      {"a new layer", [&] { door->gameObject().layer = 4; }},
      {"its parent moved", [&] {
         door->transform().SetParent(&wall->transform());
         frames(40);
         wall->transform().Translate({0, 0, 1});
       }},
  };
  for (const Change& c : changes) {
    f = frames(1);
    const std::string was = ListedAs(*f, *door);
    ASSERT_EQ(was.rfind("batch", 0), 0u) << c.what;
    const ShapeBatch before = f->batches[std::stoul(was.substr(6))];
    c.make();
    f = frames(1);
    EXPECT_EQ(ListedAs(*f, *door), "alone") << c.what;
    for (const ShapeBatch& b : f->batches)
      if (b.id == before.id) EXPECT_NE(b.revision, before.revision) << c.what;
    f = frames(40);
    EXPECT_EQ(ListedAs(*f, *door).rfind("batch", 0), 0u) << c.what;
  }
  // Switched off, it is listed nowhere; its batch goes with its last shape.
  const size_t batches = f->batches.size();
  far->SetEnabled(false);
  f = frames(1);
  EXPECT_EQ(ListedAs(*f, *far), "-");
  EXPECT_EQ(f->batches.size(), batches - 1);
}

}  // namespace
}  // namespace cc
