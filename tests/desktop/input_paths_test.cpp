// The window's input paths: a finger on the screen becomes the pointer, and the keyboard,
// a game pad and a finger on the on-screen stick all reach the game as the same named
// inputs of assets/input.json. Events are built as SDL delivers them; no window needed.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "engine/core/engine.h"
#include "engine/desktop/imgui_layer.h"
#include "engine/desktop/sdl_input_feed.h"
#include "engine/desktop/touch_pointer.h"
#include "engine/input/cross_platform_input_manager.h"
#include "engine/input/input_system.h"
#include "engine/input/pointer_controls.h"
#include "engine/ui/canvas.h"

namespace cc {
namespace {

constexpr int kWidth = 1280, kHeight = 720;

SDL_Event Finger(Uint32 type, SDL_FingerID finger, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.touchId = 1;
  e.tfinger.fingerId = finger;
  e.tfinger.x = x / (kWidth - 1);
  e.tfinger.y = y / (kHeight - 1);
  return e;
}

TEST(TouchPointer, TheFirstFingerIsTheLeftMouseButton) {
  TouchPointer touch;
  auto down = touch.ToMouse(Finger(SDL_FINGERDOWN, 7, 100, 200), kWidth, kHeight);
  ASSERT_TRUE(down);
  EXPECT_EQ(down->type, SDL_MOUSEBUTTONDOWN);
  EXPECT_EQ(down->button.button, SDL_BUTTON_LEFT);
  EXPECT_EQ(down->button.which, SDL_TOUCH_MOUSEID);
  EXPECT_EQ(down->button.x, 100);
  EXPECT_EQ(down->button.y, 200);
  // A second finger is not heard while the first is down.
  EXPECT_FALSE(touch.ToMouse(Finger(SDL_FINGERDOWN, 8, 900, 200), kWidth, kHeight));
  EXPECT_FALSE(touch.ToMouse(Finger(SDL_FINGERMOTION, 8, 950, 200), kWidth, kHeight));
  auto move = touch.ToMouse(Finger(SDL_FINGERMOTION, 7, 130, 180), kWidth, kHeight);
  ASSERT_TRUE(move);
  EXPECT_EQ(move->type, SDL_MOUSEMOTION);
  EXPECT_EQ(move->motion.xrel, 30);
  EXPECT_EQ(move->motion.yrel, -20);
  EXPECT_EQ(move->motion.state, SDL_BUTTON_LMASK);
  EXPECT_FALSE(touch.ToMouse(Finger(SDL_FINGERUP, 8, 950, 200), kWidth, kHeight));
  auto up = touch.ToMouse(Finger(SDL_FINGERUP, 7, 130, 180), kWidth, kHeight);
  ASSERT_TRUE(up);
  EXPECT_EQ(up->type, SDL_MOUSEBUTTONUP);
  EXPECT_FALSE(touch.FingerDown());
  // Now the other finger may lead; points off the window are held to its edge.
  auto next = touch.ToMouse(Finger(SDL_FINGERDOWN, 8, 5000, -40), kWidth, kHeight);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->button.x, kWidth - 1);
  EXPECT_EQ(next->button.y, 0);
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  EXPECT_FALSE(touch.ToMouse(key, kWidth, kHeight));
}

// A scene with an on-screen stick for the movement axes, fed as the window feeds it.
struct Rig {
  Rig() : engine(Options()) {
    engine.System<InputSystem>().UseFeed(feed);
    // The stick takes its settings when it comes on.
    GameObject* o = engine.CreateObject("Stick");
    o->SetActive(false);
    auto* stick = o->AddComponent<TouchJoystick>();
    stick->horizontalAxisName = "Horizontal";
    stick->verticalAxisName = "Vertical";
    stick->centre = {200, 500};
    stick->movementRange = 100;
    o->SetActive(true);
    engine.RunFrames(1);
  }
  static EngineOptions Options() {
    EngineOptions o;
    o.assetsDir = std::filesystem::path(CITYCALL_SOURCE_DIR) / "assets";
    return o;
  }
  void Send(const SDL_Event& e) {
    if (auto mouse = touch.ToMouse(e, kWidth, kHeight))
      feed->Handle(*mouse);
    else
      feed->Handle(e);
  }
  Engine engine;
  std::shared_ptr<SdlInputFeed> feed = std::make_shared<SdlInputFeed>();
  TouchPointer touch;
};

SDL_Event Key(SDL_Scancode s) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.scancode = s;
  return e;
}

SDL_Event PadAxis(Uint8 axis, Sint16 value) {
  SDL_Event e{};
  e.type = SDL_CONTROLLERAXISMOTION;
  e.caxis.which = 3;
  e.caxis.axis = axis;
  e.caxis.value = value;
  return e;
}

SDL_Event PadButton(Uint8 button) {
  SDL_Event e{};
  e.type = SDL_CONTROLLERBUTTONDOWN;
  e.cbutton.which = 3;
  e.cbutton.button = button;
  return e;
}

TEST(InputPaths, KeyboardPadAndTouchMoveTheSameAxes) {
  struct Case {
    const char* name;
    std::vector<SDL_Event> events;
    float horizontal, vertical;
  };
  const Case cases[] = {
      {"keys D and W", {Key(SDL_SCANCODE_D), Key(SDL_SCANCODE_W)}, 1, 1},
      {"left stick right and up",
       {PadAxis(SDL_CONTROLLER_AXIS_LEFTX, 32767), PadAxis(SDL_CONTROLLER_AXIS_LEFTY, -32767)}, 1, 1},
      {"left stick left", {PadAxis(SDL_CONTROLLER_AXIS_LEFTX, -32767)}, -1, 0},
      {"finger pushes the stick right and up",
       {Finger(SDL_FINGERDOWN, 1, 200, 500), Finger(SDL_FINGERMOTION, 1, 300, 400)}, 0.707f, 0.707f},
      {"finger pushes the stick left", {Finger(SDL_FINGERDOWN, 1, 200, 500), Finger(SDL_FINGERMOTION, 1, 50, 500)},
       -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig fresh;
    // A frame after each event, as a finger comes down in one frame and moves in later ones.
    for (const SDL_Event& e : c.events) {
      fresh.Send(e);
      fresh.engine.RunFrames(1);
    }
    fresh.engine.RunFrames(1);
    EXPECT_NEAR(CrossPlatformInputManager::GetAxisRaw("Horizontal"), c.horizontal, 0.02f);
    EXPECT_NEAR(CrossPlatformInputManager::GetAxisRaw("Vertical"), c.vertical, 0.02f);
  }
}

TEST(InputPaths, KeyboardAndPadPressTheSameButtons) {
  const std::pair<const char*, SDL_Event> cases[] = {
      {"space", Key(SDL_SCANCODE_SPACE)},
      {"pad A", PadButton(SDL_CONTROLLER_BUTTON_A)},
  };
  for (const auto& [name, event] : cases) {
    SCOPED_TRACE(name);
    Rig fresh;
    EXPECT_FALSE(CrossPlatformInputManager::GetButton("Jump"));
    fresh.Send(event);
    fresh.engine.RunFrames(1);
    EXPECT_TRUE(CrossPlatformInputManager::GetButtonDown("Jump"));
  }
}

TEST(InputPaths, LiftingTheFingerLetsTheStickGo) {
  Rig rig;
  rig.Send(Finger(SDL_FINGERDOWN, 1, 200, 500));
  rig.Send(Finger(SDL_FINGERMOTION, 1, 300, 500));
  rig.engine.RunFrames(2);
  EXPECT_NEAR(CrossPlatformInputManager::GetAxisRaw("Horizontal"), 1, 0.02f);
  rig.Send(Finger(SDL_FINGERUP, 1, 300, 500));
  rig.engine.RunFrames(2);
  EXPECT_EQ(CrossPlatformInputManager::GetAxisRaw("Horizontal"), 0);
}

// A stick inside a canvas sent to another display (the HUD during a cut-scene) is not drawn;
// one outside any canvas still is.
TEST(InputPaths, AStickGoesAwayWithItsCanvas) {
  Rig rig;
  GameObject* hud = rig.engine.CreateObject("Hud");
  auto* canvas = hud->AddComponent<Canvas>();
  GameObject* inner = rig.engine.CreateObject("HudStick", &hud->transform());
  inner->AddComponent<TouchJoystick>()->centre = {900, 500};
  rig.engine.RunFrames(1);
  EXPECT_EQ(CollectKit(rig.engine).sticks.size(), 2u);
  canvas->targetDisplay = 3;
  const KitView kit = CollectKit(rig.engine);
  ASSERT_EQ(kit.sticks.size(), 1u);
  EXPECT_EQ(kit.sticks[0].centre.x, 200);
}

}  // namespace
}  // namespace cc
