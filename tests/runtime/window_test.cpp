// The game's window: what the renderer puts at known pixels, clicks on widgets, keys, focus and
// full screen, and the windowed runner's screenshots. These need a display (scripts/test
// runs them under a virtual X server); without one they are skipped.
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <atomic>
#include <cstdio>

#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/input/input_system.h"
#include "engine/input/pointer_controls.h"
#include "engine/platform/ads.h"
#include "engine/platform/screen_fade.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_system.h"
#include "engine/render/texture.h"
#include "engine/runtime/desktop_window.h"
#include "engine/runtime/runner.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_layout.h"
#include "engine/ui/ui_system.h"

namespace cc {
namespace {

// One pixel's colour, 0 to 255 a channel. As ints the values print as numbers in a failure
// message, and several can be summed without wrapping. Alpha is dropped.
struct Pixel {
  int r, g, b;
};

// Ties an engine to a real window: SetUp opens and attaches it, the Add helpers fill the scene,
// Render steps the game and copies the picture into `pixels`, and At looks a point up in that
// copy. A change to the scene shows in At after the next Render.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DesktopWindow::Settings s;
    // The click tests divide the drawable size by 640 and 360 to get window coordinates, so those
    // divisors must change along with this size.
    s.width = 640;
    s.height = 360;
    s.vsync = false;
    std::string error;
    // The skip returns from SetUp here, so nothing is attached and gtest leaves the test body out.
    if (!window.Open(s, error)) GTEST_SKIP() << "no display: " << error;
    window.Attach(engine);
    // Fog would pull colours towards the background and blur the limits on each channel; the fog
    // test switches it back on for itself.
    window.renderer().atmosphere.fog = false;
    window.PumpEvents();  // whatever the window system said on opening
  }
  // gtest calls this even when SetUp skipped, and one test detaches by itself, so Detach also
  // meets a window that was never attached or is already detached.
  void TearDown() override { window.Detach(); }

  // The rotation is left as created, which looks along +Z: a camera at z -10 faces the origin.
  Camera* AddCamera(Vector3 at, Color background) {
    GameObject* o = engine.CreateObject("Camera");
    o->transform().SetPosition(at);
    Camera* c = o->AddComponent<Camera>();
    c->backgroundColor = background;
    return c;
  }
  GameObject* AddBox(Vector3 at, Color color, float scale = 1.5f, MeshShape shape = MeshShape::Box) {
    GameObject* o = engine.CreateObject("Box");
    o->transform().SetPosition(at);
    o->transform().SetLocalScale(Vector3(scale));
    auto* r = o->AddComponent<MeshRenderer>();
    r->shape = shape;
    r->color = color;
    return o;
  }
  Light* AddSun(float intensity) {
    // Shining straight ahead, along +Z: on the faces that look at a camera behind -Z.
    Light* l = engine.CreateObject("Sun")->AddComponent<Light>();
    l->type = LightType::Directional;
    l->intensity = intensity;
    return l;
  }
  // One game frame, then its picture. The pixels are read before Swap, because the back buffer's
  // contents are undefined afterwards. `pixels` is replaced on each call, so a test that compares
  // two pictures has to copy the first.
  void Render() {
    engine.RunFrames(1);
    window.Draw();
    pixels = window.ReadPixels();
    window.Swap();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));  // every frame is drawn cleanly
  }
  // Four bytes a pixel, rows running from the top: in a drawable 640 wide, At(3, 3) starts at byte
  // (3 * 640 + 3) * 4 = 7692. The point must lie inside the drawable.
  Pixel At(int x, int y) const {
    const size_t i = (static_cast<size_t>(y) * window.drawableWidth() + x) * 4;
    return {pixels[i], pixels[i + 1], pixels[i + 2]};
  }
  // Projects with the camera as it stands now but reads the last rendered picture, so the camera
  // must not have moved since Render. The point has to be in view, and fractions of a pixel are
  // cut off.
  Pixel At(const Camera& camera, Vector3 world) const {
    const Vector3 s = camera.WorldToScreenPoint(world);
    return At(static_cast<int>(s.x), static_cast<int>(s.y));
  }

  // Members are destroyed in reverse order, so the engine goes before the window it drew in.
  DesktopWindow window;
  Engine engine;
  std::vector<std::uint8_t> pixels;
};

TEST_F(WindowTest, BoxesShowTheirColoursWhereTheCameraSeesThem) {
  Camera* camera = AddCamera({0, 0, -10}, {0.1f, 0.1f, 0.4f, 1});
  AddSun(1);
  AddBox({-2, 0, 0}, {0.9f, 0.1f, 0.1f, 1});
  AddBox({2, 0, 0}, {0.1f, 0.9f, 0.1f, 1}, 1.5f, MeshShape::Sphere);
  // A tall thin capsule by the renderer's size: 0.5 across, 3 tall.
  AddBox({0, 2.5f, 0}, {0.1f, 0.2f, 0.9f, 1}, 1.0f, MeshShape::Capsule)->GetComponent<MeshRenderer>()->size = {0.5f, 3, 2};
  Render();
  ASSERT_EQ(pixels.size(), static_cast<size_t>(window.drawableWidth()) * window.drawableHeight() * 4);
  // The capsule is 3 tall around y 2.5, so it reaches from 1 to 4 and the sample at 3.6 is near
  // its top. Half its width is 0.25, so the background sample below at x 0.45 just misses it.
  // Together they pin the renderer's size in both directions.
  const Pixel red = At(*camera, {-2, 0, 0}), green = At(*camera, {2, 0, 0}), blue = At(*camera, {0, 3.6f, -0.2f});
  EXPECT_GT(red.r, 200);
  EXPECT_LT(red.g, 60);
  EXPECT_LT(red.b, 60);
  EXPECT_GT(green.g, 200);
  EXPECT_LT(green.r, 60);
  EXPECT_GT(blue.b, 200);
  EXPECT_LT(blue.r, 60);
  // Between the shapes, and in the corners, the camera's background.
  for (Pixel bg : {At(*camera, {0, 0, 0}), At(*camera, {0.45f, 2.5f, -0.2f}), At(3, 3),
                   At(window.drawableWidth() - 3, window.drawableHeight() - 3)}) {
    // 0.1 * 255 is 25.5 and 0.4 * 255 is 102; the margin of 1 allows for rounding either way. The
    // sun must not change the background.
    EXPECT_NEAR(bg.r, 26, 1);
    EXPECT_NEAR(bg.g, 26, 1);
    EXPECT_NEAR(bg.b, 102, 1);
  }
}

TEST_F(WindowTest, StillShapesDrawTheSameOnceBatchedAndShowTheirChangesAtOnce) {
  Camera* camera = AddCamera({0, 1, -10}, {0.1f, 0.1f, 0.4f, 1});
  camera->skybox = true;  // sky, sun shadows and haze, as the city's cameras have them
  AddSun(1);
  GameObject* red = AddBox({-2, 0, 0}, {0.9f, 0.1f, 0.1f, 1});
  AddBox({2, 0, 1}, {0.1f, 0.9f, 0.1f, 1});
  AddBox({0, -1, 0}, {0.5f, 0.5f, 0.5f, 1}, 1.0f, MeshShape::Plane)->GetComponent<MeshRenderer>()->size = {20, 0, 20};
  auto picture = std::make_shared<Texture>();
  picture->width = picture->height = 2;
  // Four RGBA texels, white and dark grey in a checker pattern, so a batch that mixed up texture
  // coordinates would alter the picture.
  picture->pixels = {255, 255, 255, 255, 40, 40, 40, 255, 40, 40, 40, 255, 255, 255, 255, 255};
  AddBox({0, 2, 2}, {1, 1, 1, 1})->GetComponent<MeshRenderer>()->texture = picture;
  AddBox({0, 0, 0}, {0.2f, 0.2f, 0.9f, 0.5f}, 0.8f);  // see-through: never batched
  Render();
  // The first frame has to be drawn without batches, or the copy taken next would be no
  // independent reference.
  ASSERT_TRUE(engine.System<RenderSystem>().Frame().batches.empty());
  const std::vector<std::uint8_t> alone = pixels;
  // Forty unchanged frames give the renderer time to treat the shapes as still. The assert after
  // the loop makes sure that batches really exist, as the comparison would otherwise prove
  // nothing.
  for (int i = 0; i < 40; ++i) Render();
  ASSERT_FALSE(engine.System<RenderSystem>().Frame().batches.empty());
  // Compared as a bool, so a failure prints the message instead of two buffers of 640 * 360 * 4 =
  // 921600 bytes.
  EXPECT_TRUE(pixels == alone) << "the same picture from the batches as one by one";
  // Red falls from 0.9 to 0.1 and just one frame follows, so a batch that kept the old colour
  // would fail the check on red.
  red->GetComponent<MeshRenderer>()->color = {0.1f, 0.9f, 0.9f, 1};
  Render();
  const Pixel now = At(*camera, {-2, 0, -0.2f});
  EXPECT_LT(now.r, 80);
  EXPECT_GT(now.g, 150);
}

TEST_F(WindowTest, LightsAndFogShadeTheShapes) {
  Camera* camera = AddCamera({0, 0, -10}, {0.6f, 0.7f, 0.8f, 1});
  Light* sun = AddSun(1);
  AddBox({0, 0, 0}, {0.8f, 0.8f, 0.8f, 1});
  Render();
  const int lit = At(*camera, {0, 0, 0}).r;
  // With the sun at 0 only the ambient light is left, so the difference between the two readings
  // is the sun's share. It stays at 0 for the rest of the test.
  sun->intensity = 0;
  Render();
  const int ambientOnly = At(*camera, {0, 0, 0}).r;
  EXPECT_GT(lit, ambientOnly + 60);

  // A lamp lights what is within its range, and the nearer the brighter.
  window.renderer().atmosphere.ambient = Color::Black();
  AddBox({0, 0, 0}, {1, 1, 1, 1}, 1, MeshShape::Plane)->transform().SetLocalScale({40, 1, 40});
  camera->transform().SetPositionAndRotation({0, 10, 0}, mathf::Euler(90, 0, 0));
  GameObject* lampObject = engine.CreateObject("Lamp");
  lampObject->transform().SetPosition({-5, 1, -5});
  Light* lamp = lampObject->AddComponent<Light>();
  lamp->type = LightType::Point;
  lamp->range = 4;
  lamp->intensity = 2;
  Render();
  // The lamp hangs at (-5, 1, -5) with range 4. The floor right below is 1 away, the point at x
  // -6.5 about 1.8, and (5, 0, 5) about 14.2, well out of range. Ambient is black and the sun is
  // off, so the light on these points comes from the lamp.
  EXPECT_GT(At(*camera, {-5, 0, -5}).r, 150);
  EXPECT_LT(At(*camera, {5, 0, 5}).r, 10);
  EXPECT_GT(At(*camera, {-5, 0, -5}).r, At(*camera, {-6.5f, 0, -5}).r + 20);

  // Far away, a shape fades into the background colour.
  window.renderer().atmosphere.fog = true;
  window.renderer().atmosphere.fogStart = 20;
  window.renderer().atmosphere.fogEnd = 60;
  window.renderer().atmosphere.ambient = {0.4f, 0.4f, 0.4f, 1};
  lamp->intensity = 0;
  // The identity rotation, w first, looks along +Z. At height 100 the camera is far above the
  // floor and the first box, which stay out of these samples.
  camera->transform().SetPositionAndRotation({0, 100, -100}, Quaternion(1, 0, 0, 0));
  AddBox({-2, 100, -92}, {1, 0, 0, 1}, 2);  // 8 ahead
  AddBox({10, 100, -41}, {1, 0, 0, 1}, 8);  // 59 ahead
  Render();
  // The boxes have no green of their own, so green measures the fog. The near sample is 7 ahead,
  // before the fog starts at 20; the far one is on the front face, 55 ahead, which is 35 of the 40
  // units between start and end.
  const Pixel near = At(*camera, {-2, 100, -93}), far = At(*camera, {10, 100, -45});
  EXPECT_LT(near.g, 30);
  EXPECT_GT(far.g, 150);  // almost the background's 178
}

TEST_F(WindowTest, CamerasDrawTheirLayersIntoTheirOwnPartOfTheScreen) {
  Camera* left = AddCamera({0, 0, -10}, {0, 0, 0, 1});
  left->rect = {0, 0, 0.5f, 1};
  // Every layer bit set except bit 5, the layer the box is put on. Both cameras stand in the same
  // place, so the mask alone decides which half shows it.
  left->cullingMask.value = ~(1u << 5);
  Camera* right = AddCamera({0, 0, -10}, {0, 0, 1, 1});
  right->rect = {0.5f, 0, 0.5f, 1};
  right->depth = 1;
  AddSun(1);
  AddBox({0, 0, 0}, {1, 1, 1, 1}, 2)->layer = 5;
  Camera* other = AddCamera({0, 0, -10}, {1, 0, 0, 1});
  other->targetDisplay = 1;  // another screen: not in this window
  // With the greatest depth and a red background, this camera would spoil the checks for zero red
  // below if it were drawn into this window.
  other->depth = 2;
  Render();
  const Pixel leftMiddle = At(*left, {0, 0, 0}), rightMiddle = At(*right, {0, 0, 0});
  EXPECT_EQ(leftMiddle.r + leftMiddle.g + leftMiddle.b, 0);  // layer 5 is not in its mask
  EXPECT_GT(rightMiddle.r, 200);                              // the white box
  const Pixel rightCorner = At(window.drawableWidth() - 3, 3);
  EXPECT_EQ(rightCorner.b, 255);
  EXPECT_EQ(rightCorner.r, 0);
}

TEST_F(WindowTest, ParticlesAreDrawnFacingTheCamera) {
  Camera* camera = AddCamera({0, 0, -10}, {0, 0, 0, 1});
  // Seen from the side, the camera still sees each puff face on.
  camera->transform().SetPositionAndRotation({-10, 0, 0}, mathf::Euler(0, 90, 0));
  ParticleSystem* p = engine.CreateObject("Puffs")->AddComponent<ParticleSystem>();
  // No speed and no emission rate: the one puff from Emit stays at the origin, where the sample is
  // taken. The camera looks along X, so a flat puff fixed in the XY plane would be edge on and
  // leave the pixel black.
  p->startSpeed = 0;
  p->startSize = 1;
  p->startColor = {1, 1, 0, 1};
  p->emission.rateOverTime = 0;
  p->Emit(1);
  Render();
  const Pixel puff = At(*camera, {0, 0, 0});
  EXPECT_GT(puff.r, 150);
  EXPECT_GT(puff.g, 150);
  EXPECT_LT(puff.b, 30);
}

struct Widget {
  GameObject* object;
  Button* button;
};

// Returns the button's object, not the canvas above it. Where it lands on screen is asked of the
// UISystem after a Render, so the tests need no layout arithmetic of their own.
Widget AddButton(Engine& engine, Vector2 position) {
  GameObject* canvas = engine.CreateObject("Canvas");
  canvas->AddComponent<Canvas>();
  GameObject* o = engine.CreateObject("Play", &canvas->transform());
  auto* layout = o->AddComponent<RectLayout>();
  layout->position = position;
  layout->size = {200, 80};
  o->AddComponent<Image>()->color = {0.2f, 0.7f, 0.3f, 1};
  return {o, o->AddComponent<Button>()};
}

// A left button event at a point in window coordinates, which differ from drawable pixels on a
// scaled display. The pressed or released state follows from the type, so the two cannot disagree.
SDL_Event MouseButton(Uint32 type, Vector2 at, Uint32 window) {
  SDL_Event e{};
  e.type = type;
  e.button.windowID = window;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = 1;
  e.button.x = static_cast<int>(at.x);
  e.button.y = static_cast<int>(at.y);
  return e;
}

TEST_F(WindowTest, ClickingAWidgetButtonInTheWindowRunsItsHandler) {
  AddCamera({0, 0, -10}, {0, 0, 0, 1});
  Widget play = AddButton(engine, {0, 0});
  int clicks = 0;
  play.button->onClick.AddListener([&] { ++clicks; });
  Render();
  const std::optional<Rect> rect = engine.System<UISystem>().ScreenRect(*play.object);
  ASSERT_TRUE(rect);
  // Drawn where it takes clicks.
  const Pixel drawn = At(static_cast<int>(rect->x + rect->width / 2), static_cast<int>(rect->y + rect->height / 2));
  EXPECT_GT(drawn.g, 150);
  EXPECT_LT(drawn.r, 100);

  const Uint32 id = SDL_GetWindowID(window.sdlWindow());
  // Press and release are both queued before the pump, so they reach the game ahead of the same
  // frame. The Render runs that frame, and the count is read after it.
  auto click = [&](Vector2 at) {
    SDL_Event down = MouseButton(SDL_MOUSEBUTTONDOWN, at, id), up = MouseButton(SDL_MOUSEBUTTONUP, at, id);
    SDL_PushEvent(&down);
    SDL_PushEvent(&up);
    window.PumpEvents();
    Render();
  };
  // Drawable pixels for each window unit. ScreenRect is compared with drawn pixels but SDL events
  // carry window units: with a drawable 1280 wide, sx is 2 and pixel 640 is clicked at 320.
  const float sx = static_cast<float>(window.drawableWidth()) / 640, sy = static_cast<float>(window.drawableHeight()) / 360;
  click({(rect->x + rect->width / 2) / sx, (rect->y + rect->height / 2) / sy});
  EXPECT_EQ(clicks, 1);
  click({5, 5});  // beside it
  EXPECT_EQ(clicks, 1);
  play.button->interactable = false;
  click({(rect->x + rect->width / 2) / sx, (rect->y + rect->height / 2) / sy});
  EXPECT_EQ(clicks, 1);
}

TEST_F(WindowTest, TypingGoesIntoTheClickedTextField) {
  AddCamera({0, 0, -10}, {0, 0, 0, 1});
  GameObject* canvas = engine.CreateObject("Canvas");
  canvas->AddComponent<Canvas>();
  GameObject* o = engine.CreateObject("Name", &canvas->transform());
  o->AddComponent<RectLayout>()->size = {300, 60};
  auto* field = o->AddComponent<InputField>();
  std::string ended;
  field->onEndEdit.AddListener([&] { ended = field->text(); });
  Render();
  const std::optional<Rect> rect = engine.System<UISystem>().ScreenRect(*o);
  ASSERT_TRUE(rect);
  const float sx = static_cast<float>(window.drawableWidth()) / 640, sy = static_cast<float>(window.drawableHeight()) / 360;
  const Vector2 middle((rect->x + rect->width / 2) / sx, (rect->y + rect->height / 2) / sy);
  const Uint32 id = SDL_GetWindowID(window.sdlWindow());
  // These events go straight to the window instead of through SDL's queue, and the test runs no
  // frame before the checks, so the field has to take the text as it is handled.
  for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) window.HandleEvent(MouseButton(type, middle, id));
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  std::snprintf(text.text.text, sizeof text.text.text, "%s", "Ann");
  window.HandleEvent(text);
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  // Backspace turns "Ann" into "An", and the "a" that follows makes "Ana". The checks then show
  // that editing alone does not end the edit; Return does.
  key.key.keysym.scancode = SDL_SCANCODE_BACKSPACE;
  window.HandleEvent(key);
  std::snprintf(text.text.text, sizeof text.text.text, "%s", "a");
  window.HandleEvent(text);
  EXPECT_EQ(field->text(), "Ana");
  EXPECT_EQ(ended, "");
  key.key.keysym.scancode = SDL_SCANCODE_RETURN;
  window.HandleEvent(key);
  EXPECT_EQ(ended, "Ana");
  Render();  // and the field draws with its text
}

TEST_F(WindowTest, ClosingTheWindowEndsTheRun) {
  // The first call shows that the run goes on without a quit event, so the false below is due to
  // the one pushed.
  EXPECT_TRUE(window.PumpEvents());
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  EXPECT_FALSE(window.PumpEvents());
  EXPECT_TRUE(window.closeRequested());
}

// Records the pause calls in order, so a repeated or missing call shows up as well as a wrong
// value.
class PauseProbe : public Component {
 public:
  std::vector<bool> heard;
  void OnApplicationPause(bool paused) override { heard.push_back(paused); }
};

TEST_F(WindowTest, FocusLossAndRegainPauseAndResumeTheGame) {
  auto* probe = engine.CreateObject("Probe")->AddComponent<PauseProbe>();
  engine.RunFrames(1);
  auto focus = [&](Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(window.sdlWindow());
    e.window.event = what;
    window.HandleEvent(e);
  };
  // Other windows on the display may have taken the focus already: start from having it.
  focus(SDL_WINDOWEVENT_FOCUS_GAINED);
  // Drops whatever the settling call above caused. From here the loss adds true, the first regain
  // adds false, and the minimise and the second regain must add nothing.
  probe->heard.clear();
  focus(SDL_WINDOWEVENT_FOCUS_LOST);
  focus(SDL_WINDOWEVENT_MINIMIZED);  // still away: said once
  focus(SDL_WINDOWEVENT_FOCUS_GAINED);
  focus(SDL_WINDOWEVENT_FOCUS_GAINED);
  EXPECT_EQ(probe->heard, (std::vector<bool>{true, false}));
}

// The window's keys reach the game through the feed it gives the engine on Attach; a
// detached window feeds it nothing more.
TEST_F(WindowTest, KeysPumpedByTheWindowReachTheGameUntilItIsDetached) {
  const Uint32 id = SDL_GetWindowID(window.sdlWindow());
  // One event, one pump, one frame: key down and key up hold for a single frame, so they must be
  // checked before another one runs.
  auto key = [&](Uint32 type) {
    SDL_Event e{};
    e.type = type;
    e.key.windowID = id;
    e.key.keysym.scancode = SDL_SCANCODE_W;
    SDL_PushEvent(&e);
    window.PumpEvents();
    engine.RunFrames(1);
  };
  key(SDL_KEYDOWN);
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::W));
  key(SDL_KEYUP);
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::W));
  // TearDown detaches once more. The key pushed after this is still pumped, but with no feed the
  // engine must not see it as held.
  window.Detach();
  EXPECT_EQ(engine.System<InputSystem>().Feed(), nullptr);
  key(SDL_KEYDOWN);
  EXPECT_FALSE(Input::GetKey(KeyCode::W));
}

TEST_F(WindowTest, F11SwitchesFullScreenAndTheScreenSizeFollows) {
  auto f11 = [&] {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_F11;
    window.HandleEvent(e);
  };
  f11();
  if (!window.fullscreen()) GTEST_SKIP() << "this display has no full screen";
  // Takes in the size events that the switch may have queued before the sizes are compared.
  window.PumpEvents();
  EXPECT_EQ(engine.System<RenderSystem>().screenWidth(), window.drawableWidth());
  f11();
  EXPECT_FALSE(window.fullscreen());
}

TEST_F(WindowTest, AdsShowAsAStripAndAPanelWhoseCloseButtonClosesIt) {
  AddCamera({0, 0, -10}, {0, 0, 1, 1});
  SimulatedAdNetwork& network = SimulatedAdNetwork::Default();
  const AdNetworkSettings settings = network.Settings();
  BannerView banner(settings.testBannerUnitId, AdSize::Banner, AdPosition::Top);
  banner.LoadAd(AdRequest::Builder().Build());
  InterstitialAd ad(settings.testInterstitialUnitId);
  // Atomic, so the count holds whichever thread raises the event.
  std::atomic<int> closed{0};
  ad.OnAdClosed.Subscribe([&] { ++closed; });
  ad.LoadAd(AdRequest::Builder().Build());
  // Twice the load latency and a little more, which leaves room for both the banner and the panel
  // ad to load. Show is tried only once IsLoaded holds.
  engine.RunRealSeconds(2 * static_cast<float>(settings.loadLatency) + 0.1f);
  ASSERT_TRUE(ad.IsLoaded());
  Render();
  const int w = window.drawableWidth(), h = window.drawableHeight();
  const Pixel strip = At(w / 2, 5), below = At(w / 2, h / 2);
  EXPECT_GT(strip.r, 200);  // the banner's yellow
  EXPECT_GT(strip.g, 150);
  EXPECT_LT(strip.b, 80);
  EXPECT_EQ(below.b, 255);  // the scene
  ASSERT_TRUE(ad.Show());
  Render();
  const Pixel panel = At(w / 2, h / 2);
  EXPECT_LT(panel.b, 40);  // the panel hides the scene

  // The close button sits in the top right corner, 48 points across at 720 lines.
  const float scale = std::max(0.5f, h / 720.0f), side = 48 * scale;
  const Uint32 id = SDL_GetWindowID(window.sdlWindow());
  // For a 640 by 360 drawable the scale is 0.5 and the side 24. With a margin of 16 * 0.5 = 8, the
  // button's middle is at (640 - 8 - 12, 8 + 12) = (620, 20).
  const Vector2 close(w - 16 * scale - side / 2, 16 * scale + side / 2);
  SDL_Event down = MouseButton(SDL_MOUSEBUTTONDOWN, close, id), up = MouseButton(SDL_MOUSEBUTTONUP, close, id);
  SDL_PushEvent(&down);
  SDL_PushEvent(&up);
  window.PumpEvents();
  engine.RunRealSeconds(0.1f);
  EXPECT_FALSE(network.Screen().fullScreen);
  EXPECT_EQ(closed.load(), 1);
  Render();
  EXPECT_EQ(At(w / 2, h / 2).b, 255);
}

TEST_F(WindowTest, ResizingTheWindowResizesTheScreenTheGameSees) {
  AddCamera({0, 0, -10}, {0, 0, 0, 1});
  SDL_SetWindowSize(window.sdlWindow(), 800, 450);
  // The window system answers in its own time; wait for its word, not for a clock.
  for (int i = 0; i < 100 && window.drawableWidth() != 800; ++i) {
    // At most 100 waits of 10 ms, about a second, after which the test is skipped instead of
    // failed.
    SDL_Delay(10);
    window.PumpEvents();
  }
  if (window.drawableWidth() != 800) GTEST_SKIP() << "this display does not resize windows";
  EXPECT_EQ(engine.System<RenderSystem>().screenWidth(), 800);
  // The wait looks only at the width, so the height is compared with what the window reports, not
  // with 450.
  EXPECT_EQ(engine.System<RenderSystem>().screenHeight(), window.drawableHeight());
  Render();
  EXPECT_EQ(pixels.size(), static_cast<size_t>(800) * window.drawableHeight() * 4);
}

TEST_F(WindowTest, OverlaysDrawOverTheSceneTheFadeOverTheWidgets) {
  AddCamera({0, 0, -10}, {0, 0, 1, 1});
  Widget play = AddButton(engine, {0, 0});
  // An on-screen stick at the lower left.
  GameObject* stickObject = engine.CreateObject("Stick");
  // Inactive while the component is added and set up, so the stick's centre and range are in place
  // before the object becomes active.
  stickObject->SetActive(false);
  auto* stick = stickObject->AddComponent<TouchJoystick>();
  stick->centre = {100, 260};
  stick->movementRange = 60;
  stickObject->SetActive(true);
  Render();
  const std::optional<Rect> rect = engine.System<UISystem>().ScreenRect(*play.object);
  ASSERT_TRUE(rect);
  const int bx = static_cast<int>(rect->x + rect->width / 2), by = static_cast<int>(rect->y + rect->height / 2);
  EXPECT_GT(At(bx, by).g, 150);  // the button
  // The scene behind has no red, so red here comes from the stick. The ring sample is 50 from the
  // centre, inside the range of 60 but off the knob; (200, 80) is about 206 away, clear of both.
  const Pixel knob = At(100, 260), ring = At(100, 260 - 50), beside = At(200, 80);
  EXPECT_GT(knob.r, 100);          // the knob's pale disc over the blue
  EXPECT_GT(ring.r, 10);           // the stick's faint area
  EXPECT_LT(knob.r, 250);
  EXPECT_EQ(beside.r, 0);          // and nothing where there is no control
  EXPECT_GT(knob.r, ring.r);

  // A fully covering red fade hides the scene and the widgets alike.
  GameObject* fadeObject = engine.CreateObject("Fade");
  // Set up while inactive, as with the stick: startCovered has to be known when the fade starts.
  fadeObject->SetActive(false);
  auto* fade = fadeObject->AddComponent<ScreenFade>();
  fade->color = {1, 0, 0, 1};
  fade->startCovered = true;
  fadeObject->SetActive(true);
  Render();
  // One point each on the button, the bare scene and the stick, so the fade must lie over all
  // three kinds of drawing.
  for (Pixel p : {At(bx, by), At(5, 5), At(100, 260)}) {
    EXPECT_GT(p.r, 240);
    EXPECT_LT(p.g, 15);
    EXPECT_LT(p.b, 15);
  }
}

// ---- The windowed runner, as `citycall --screenshot FILE --at SECONDS` runs it ----

std::filesystem::path TempDir() {
  // The process id keeps test processes running side by side apart. Tests within one process share
  // the directory, and each removes it at its end.
  auto dir = std::filesystem::temp_directory_path() / ("citycall_window_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return dir;
}

// Gives back the runner's exit code, or -1 when there is no windowed runner to call. The data dir
// lies inside `dir`, so a run leaves the player's own saves alone.
int RunScreenshot(const std::filesystem::path& dir, const std::string& scene, const std::filesystem::path& png) {
  WindowedRunner run = GetWindowedRunner();
  if (!run) return -1;
  RunOptions o;
  o.scene = scene;
  o.screenshot = png;
  o.screenshotAt = 0.5f;
  o.dataDir = dir / "data";
  return run(o, std::filesystem::path(CITYCALL_SOURCE_DIR) / "assets");
}

TEST(WindowedRunner, WritesAScreenshotAtTheGivenGameTime) {
  const auto dir = TempDir();
  {
    // The block closes the stream, which flushes the scene to disk before the runner reads it.
    std::ofstream scene(dir / "boxes.json");
    scene << R"({"objects": [
      {"name": "Camera", "position": [0, 0, -10], "components": [{"type": "Camera", "backgroundColor": [0, 0, 0]}]},
      {"name": "Box", "scale": [3, 3, 3], "components": [{"type": "MeshRenderer", "color": [1, 0.5, 0]}]}]})";
  }
  const auto png = dir / "shot.png";
  const int code = RunScreenshot(dir, (dir / "boxes.json").string(), png);
  ASSERT_NE(code, -1) << "the windowed runner is not linked in";
  if (code == kExitNoDisplay) GTEST_SKIP() << "no display";
  ASSERT_EQ(code, kExitOk);
  std::ifstream in(png, std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string error;
  auto shot = DecodeTexture("shot.png", bytes, error);
  ASSERT_TRUE(shot) << error;
  // The options name no size, so this is the runner's default one, and the middle sampled below is
  // (640, 360).
  EXPECT_EQ(shot->width, 1280);
  EXPECT_EQ(shot->height, 720);
  // Points at a pixel's red byte, with green and blue after it: px(640, 360) is at (360 * 1280 +
  // 640) * 4 = 1845760.
  auto px = [&](int x, int y) { return &shot->pixels[(static_cast<size_t>(y) * shot->width + x) * 4]; };
  const std::uint8_t* middle = px(640, 360);
  // The orange box, shaded by the sun a scene without lights still has.
  EXPECT_GT(middle[0], 150);
  EXPECT_GT(middle[0], middle[1] + 50);
  EXPECT_GT(middle[1], 50);
  EXPECT_LT(middle[2], 40);
  EXPECT_EQ(px(5, 5)[0] + px(5, 5)[1] + px(5, 5)[2], 0);
  std::filesystem::remove_all(dir);
}

TEST(WindowedRunner, BadScenesEndTheRunWithTheirExitCodeAndNoScreenshot) {
  const auto dir = TempDir();
  // The temporary stream is destroyed at the end of this statement, so the file is complete before
  // the cases run. It is valid JSON; the unknown component type is what must be refused.
  std::ofstream(dir / "broken.json") << R"({"objects": [{"name": "X", "components": [{"type": "NoSuchThing"}]}]})";
  const std::pair<std::string, int> cases[] = {
      {"NoSuchScene", kExitBadArguments},
      {(dir / "broken.json").string(), kExitContentError},
  };
  for (const auto& [scene, expected] : cases) {
    SCOPED_TRACE(scene);
    // Both cases name the same file, which neither may create, so a picture from the first would
    // also fail the second.
    const auto png = dir / "never.png";
    const int code = RunScreenshot(dir, scene, png);
    if (code == kExitNoDisplay) GTEST_SKIP() << "no display";
    EXPECT_EQ(code, expected);
    EXPECT_FALSE(std::filesystem::exists(png));
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace cc
