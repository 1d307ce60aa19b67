// The on-screen kit: virtual buttons and their edges, forcing a button up, axes raw and
// eased, reading through to the keyboard, mouse and pad, and the stick and swipe controls.
#include <gtest/gtest.h>

#include <string>

#include "engine/input/input_kit.h"
#include "engine/input/input_map.h"
#include "engine/input/input_state.h"
#include "engine/input/kit_controls.h"

namespace cc {
namespace {

constexpr float kStep = 0.1f;

// An engine input with a "Fire" button on the mouse and a "Mouse X" axis, and a kit
// reading through to it, polled in the engine's order.
struct Rig {
  InputState engine;
  InputKit kit;
  Rig() {
    std::string error;
    auto map = InputMap::Parse(R"({
      "axes": [{"name": "Mouse X", "source": "mouse", "axis": "x", "sensitivity": 0.1},
               {"name": "HorizontalJoystick", "positive": "D", "negative": "A"}],
      "buttons": [{"name": "Fire", "keys": ["Mouse0"]}],
      "kit": {"axes": [{"name": "Eased", "sensitivity": 2, "gravity": 5}]}
    })", "kit.json", error);
    EXPECT_TRUE(map) << error;
    kit.Configure(*map);
    engine.SetMap(std::move(*map));
    kit.SetEngineInput(&engine);
  }
  void Poll() {
    engine.BeginFrame(kStep);
    kit.BeginFrame(kStep);
  }
};

TEST(InputKit, VirtualButtonEdgesFollowThePoll) {
  Rig rig;
  struct Frame {
    const char* action;  // what the on-screen control does before the poll
    bool held, down, up;
  };
  const Frame frames[] = {
      {"", false, false, false},
      {"down", true, true, false},
      {"", true, false, false},
      {"down", true, false, false},  // a second press while held is no new edge
      {"up", false, false, true},
      {"", false, false, false},
      {"tap", true, true, true},     // pressed and let go between two polls
      {"", false, false, false},
  };
  int n = 0;
  bool wasHeld = false;
  for (const Frame& f : frames) {
    const std::string a = f.action;
    if (a == "down" || a == "tap") rig.kit.SetButtonDown("Punch");
    if (a == "up" || a == "tap") rig.kit.SetButtonUp("Punch");
    // Nothing changes before the poll: readers earlier in a frame see what later ones see.
    EXPECT_EQ(rig.kit.GetButton("Punch"), wasHeld) << "frame " << n;
    rig.Poll();
    wasHeld = f.held;
    EXPECT_EQ(rig.kit.GetButton("Punch"), f.held) << "frame " << n;
    EXPECT_EQ(rig.kit.GetButtonDown("Punch"), f.down) << "frame " << n;
    EXPECT_EQ(rig.kit.GetButtonUp("Punch"), f.up) << "frame " << n;
    ++n;
  }
  EXPECT_TRUE(rig.kit.ButtonExists("Punch"));  // pressing registered it
  EXPECT_FALSE(rig.kit.ButtonExists("Kick"));
  EXPECT_FALSE(rig.kit.GetButton("Kick"));
}

TEST(InputKit, ForcedUpReleasesAHeldButtonUntilTheFingerLifts) {
  Rig rig;
  rig.kit.SetButtonDown("FireBullet");
  rig.Poll();
  ASSERT_TRUE(rig.kit.GetButton("FireBullet"));

  rig.kit.ForceButtonUp("FireBullet");
  EXPECT_FALSE(rig.kit.GetButton("FireBullet"));  // at once, within the frame
  EXPECT_FALSE(rig.kit.GetButtonDown("FireBullet"));
  EXPECT_TRUE(rig.kit.GetButtonUp("FireBullet"));
  rig.Poll();  // the finger is still on the button, but it stays up
  EXPECT_FALSE(rig.kit.GetButton("FireBullet"));
  EXPECT_FALSE(rig.kit.GetButtonUp("FireBullet"));

  rig.kit.SetButtonUp("FireBullet");  // lifting the finger makes no second release
  rig.Poll();
  EXPECT_FALSE(rig.kit.GetButtonUp("FireBullet"));
  rig.kit.SetButtonDown("FireBullet");  // and the next touch presses it again
  rig.Poll();
  EXPECT_TRUE(rig.kit.GetButtonDown("FireBullet"));
  EXPECT_TRUE(rig.kit.GetButton("FireBullet"));

  // A press not yet polled is dropped too, and forcing a button that is up reports nothing.
  rig.kit.ForceButtonUp("FireBullet");
  rig.kit.SetButtonUp("FireBullet");
  rig.Poll();
  rig.kit.SetButtonDown("FireBullet");
  rig.kit.ForceButtonUp("FireBullet");
  EXPECT_FALSE(rig.kit.GetButtonUp("FireBullet"));
  rig.Poll();
  EXPECT_FALSE(rig.kit.GetButton("FireBullet"));
  EXPECT_FALSE(rig.kit.GetButtonDown("FireBullet"));
}

TEST(InputKit, ForcedUpHoldsBackTheKeyBehindTheNameUntilItIsLetGo) {
  Rig rig;
  rig.engine.PressKey(KeyCode::Mouse0);
  rig.Poll();
  EXPECT_TRUE(rig.kit.GetButtonDown("Fire"));  // the kit reads through to the mouse
  rig.kit.ForceButtonUp("Fire");
  EXPECT_FALSE(rig.kit.GetButton("Fire"));
  rig.Poll();
  EXPECT_FALSE(rig.kit.GetButton("Fire"));
  EXPECT_TRUE(rig.engine.GetButton("Fire"));  // the engine's own view is untouched
  rig.engine.ReleaseKey(KeyCode::Mouse0);
  rig.Poll();
  rig.engine.PressKey(KeyCode::Mouse0);
  rig.Poll();
  EXPECT_TRUE(rig.kit.GetButtonDown("Fire"));
}

TEST(InputKit, AxesReadTheControlRawOrEasedAndElseTheDevices) {
  Rig rig;
  rig.kit.SetAxis("Eased", 1.0f);
  EXPECT_EQ(rig.kit.GetAxisRaw("Eased"), 1.0f);
  EXPECT_EQ(rig.kit.GetAxis("Eased"), 0.0f);  // eases from the next poll on
  const float eased[] = {0.2f, 0.4f, 0.6f};
  for (float e : eased) {
    rig.Poll();
    EXPECT_NEAR(rig.kit.GetAxis("Eased"), e, 1e-5);
  }
  rig.kit.SetAxisZero("Eased");
  rig.Poll();
  EXPECT_NEAR(rig.kit.GetAxis("Eased"), 0.1f, 1e-5);  // gravity 5
  rig.Poll();
  EXPECT_EQ(rig.kit.GetAxis("Eased"), 0.0f);

  // An axis without easing reads a SetAxis at once.
  rig.kit.SetAxisNegative("VerticalJoystick");
  EXPECT_EQ(rig.kit.GetAxis("VerticalJoystick"), -1.0f);
  EXPECT_TRUE(rig.kit.AxisExists("VerticalJoystick"));

  // A kit axis at 0 (or none at all) reads the engine axis of the same name; a live
  // control wins over the devices.
  rig.engine.PressKey(KeyCode::D);
  rig.Poll();
  EXPECT_EQ(rig.kit.GetAxisRaw("HorizontalJoystick"), 1.0f);
  rig.kit.SetAxis("HorizontalJoystick", -0.5f);
  EXPECT_EQ(rig.kit.GetAxis("HorizontalJoystick"), -0.5f);
  rig.kit.SetAxisZero("HorizontalJoystick");
  EXPECT_GT(rig.kit.GetAxis("HorizontalJoystick"), 0.0f);
  EXPECT_EQ(rig.kit.GetAxis("NoSuchAxis"), 0.0f);
}

TEST(InputKit, SwipeAreaFeedsTheLookAxesForOneFrame) {
  Rig rig;
  SwipeArea::Settings settings;
  settings.scale = 0.5f;
  settings.origin = {100, 0};
  settings.size = {200, 100};
  SwipeArea swipe(rig.kit, settings);
  EXPECT_TRUE(rig.kit.AxisExists("Mouse X"));

  EXPECT_FALSE(swipe.PointerDown({50, 50}));  // outside the area: no swipe
  swipe.PointerDrag({60, 50});
  rig.Poll();
  EXPECT_EQ(rig.kit.GetAxis("Mouse X"), 0.0f);

  ASSERT_TRUE(swipe.PointerDown({150, 50}));
  swipe.PointerDrag({154, 48});
  swipe.PointerDrag({160, 46});  // two drags between polls add up
  EXPECT_EQ(rig.kit.GetAxis("Mouse X"), 0.0f);
  rig.Poll();
  EXPECT_FLOAT_EQ(rig.kit.GetAxis("Mouse X"), 5.0f);
  EXPECT_FLOAT_EQ(rig.kit.GetAxisRaw("Mouse Y"), 2.0f);  // dragging up looks up
  rig.Poll();  // the finger rests: no motion
  EXPECT_EQ(rig.kit.GetAxis("Mouse X"), 0.0f);

  // With the kit's look axes at rest, the mouse shows through.
  rig.engine.AddMouseDelta({10, 0});
  rig.Poll();
  EXPECT_FLOAT_EQ(rig.kit.GetAxis("Mouse X"), 1.0f);
}

TEST(InputKit, JoystickKeepsTheKnobInItsRing) {
  Rig rig;
  struct Case {
    glm::vec2 pointer;
    float h, v;
  };
  const Case cases[] = {
      {{250, 300}, 0.5f, 0.0f},
      {{200, 250}, 0.0f, 0.5f},        // up the screen is up on the stick
      {{500, 300}, 1.0f, 0.0f},        // past the ring: full deflection, no more
      {{300, 400}, 0.70710677f, -0.70710677f},
  };
  {
    VirtualJoystick stick(rig.kit, {"HorizontalJoystick", "VerticalJoystick", {200, 300}, 100});
    for (const Case& c : cases) {
      stick.PointerDrag(c.pointer);
      EXPECT_NEAR(rig.kit.GetAxis("HorizontalJoystick"), c.h, 1e-5);
      EXPECT_NEAR(rig.kit.GetAxis("VerticalJoystick"), c.v, 1e-5);
    }
    stick.PointerUp();
    EXPECT_EQ(rig.kit.GetAxisRaw("VerticalJoystick"), 0.0f);
    EXPECT_EQ(stick.KnobOffset(), glm::vec2(0.0f));
  }
  EXPECT_FALSE(rig.kit.AxisExists("VerticalJoystick"));  // a removed stick takes its axes along
}

}  // namespace
}  // namespace cc
