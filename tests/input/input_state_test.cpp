// The engine input frame by frame: key edges, named buttons, and named axes eased by
// sensitivity and gravity, with dead zones, several entries a name, mouse motion per frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/input_map.h"
#include "engine/input/input_state.h"

namespace cc {
namespace {

constexpr float kStep = 0.1f;  // a coarse frame makes the easing steps easy to read

InputMap TestMap() {
  std::string error;
  auto map = InputMap::Parse(R"({
    "axes": [
      {"name": "Vertical", "positive": "W", "negative": "S", "altPositive": "UpArrow",
       "sensitivity": 3, "gravity": 2},
      {"name": "Vertical", "source": "joystick", "axis": "LeftY", "invert": true, "dead": 0.2},
      {"name": "Snappy", "positive": "D", "negative": "A", "sensitivity": 4, "gravity": 4, "snap": true},
      {"name": "Instant", "positive": "E", "negative": "Q", "sensitivity": 0, "gravity": 0},
      {"name": "Mouse X", "source": "mouse", "axis": "x", "sensitivity": 0.1},
      {"name": "Mouse Y", "source": "mouse", "axis": "y", "sensitivity": 0.1},
      {"name": "Wheel", "source": "mouse", "axis": "wheel", "sensitivity": 1},
      {"name": "Second Pad", "source": "joystick", "axis": 2, "joystick": 2, "dead": 0}
    ],
    "buttons": [
      {"name": "Jump", "keys": ["Space"]},
      {"name": "Jump", "keys": ["JoystickButton0"]},
      {"name": "Fire", "keys": ["Mouse0", "LeftControl"]}
    ]
  })", "test.json", error);
  EXPECT_TRUE(map) << error;
  return map.value_or(InputMap{});
}

TEST(InputState, KeyEdgesLastOneFrameAndATapIsNeverMissed) {
  InputState input(TestMap());
  struct Frame {
    std::vector<KeyCode> press, release;
    bool held, down, up;
  };
  const Frame frames[] = {
      {{}, {}, false, false, false},
      {{KeyCode::C}, {}, true, true, false},
      {{}, {}, true, false, false},
      {{KeyCode::C}, {}, true, false, false},  // a repeat press while held is no new edge
      {{}, {KeyCode::C}, false, false, true},
      {{}, {}, false, false, false},
      {{KeyCode::C}, {KeyCode::C}, true, true, true},  // pressed and let go between two polls
      {{}, {}, false, false, false},
  };
  int n = 0;
  for (const Frame& f : frames) {
    for (KeyCode k : f.press) input.PressKey(k);
    for (KeyCode k : f.release) input.ReleaseKey(k);
    input.BeginFrame(kStep);
    EXPECT_EQ(input.GetKey(KeyCode::C), f.held) << "frame " << n;
    EXPECT_EQ(input.GetKeyDown(KeyCode::C), f.down) << "frame " << n;
    EXPECT_EQ(input.GetKeyUp(KeyCode::C), f.up) << "frame " << n;
    EXPECT_EQ(input.AnyKey(), f.held) << "frame " << n;
    ++n;
  }
}

TEST(InputState, NamedButtonsAnswerToAnyOfTheirKeys) {
  InputState input(TestMap());
  input.PressKey(KeyCode::JoystickButton0);  // the second "Jump" entry
  input.PressKey(KeyCode::Mouse0);
  input.BeginFrame(kStep);
  EXPECT_TRUE(input.GetButton("Jump"));
  EXPECT_TRUE(input.GetButtonDown("Jump"));
  EXPECT_TRUE(input.GetMouseButtonDown(0));
  EXPECT_TRUE(input.GetButton("Fire"));
  input.PressKey(KeyCode::LeftControl);
  input.ReleaseKey(KeyCode::Mouse0);
  input.BeginFrame(kStep);
  EXPECT_TRUE(input.GetButton("Fire"));  // still held through its other key
  EXPECT_TRUE(input.GetButtonUp("Fire"));
  EXPECT_TRUE(input.GetMouseButtonUp(0));
  EXPECT_FALSE(input.GetButtonDown("Jump"));
  input.ReleaseAllKeys();
  input.BeginFrame(kStep);
  EXPECT_FALSE(input.GetButton("Fire"));
  EXPECT_TRUE(input.GetButtonUp("Jump"));
}

TEST(InputState, KeyAxesEaseBySensitivityAndGravity) {
  // Each frame: which keys are down, then the expected eased and raw "Vertical" and "Snappy".
  struct Frame {
    std::vector<KeyCode> down;
    float vertical, verticalRaw, snappy;
  };
  const Frame frames[] = {
      {{KeyCode::W, KeyCode::D}, 0.3f, 1, 0.4f},
      {{KeyCode::W, KeyCode::D}, 0.6f, 1, 0.8f},
      {{KeyCode::W, KeyCode::D}, 0.9f, 1, 1.0f},
      {{KeyCode::UpArrow, KeyCode::D}, 1.0f, 1, 1.0f},  // the alt key pushes the same way; capped at 1
      {{KeyCode::A}, 0.8f, 0, -0.4f},                   // gravity 2 back to 0; snap restarts at 0
      {{KeyCode::S, KeyCode::A}, 0.5f, -1, -0.8f},      // no snap: crawls back through 0
      {{KeyCode::S}, 0.2f, -1, -0.4f},
      {{KeyCode::S}, -0.1f, -1, 0.0f},
      {{KeyCode::W, KeyCode::S}, 0.0f, 0, 0.0f},         // both sides cancel: gravity to 0
  };
  InputState input(TestMap());
  std::vector<KeyCode> held;
  int n = 0;
  for (const Frame& f : frames) {
    for (KeyCode k : held) input.ReleaseKey(k);
    for (KeyCode k : f.down) input.PressKey(k);
    held = f.down;
    input.BeginFrame(kStep);
    EXPECT_NEAR(input.GetAxis("Vertical"), f.vertical, 1e-5) << "frame " << n;
    EXPECT_EQ(input.GetAxisRaw("Vertical"), f.verticalRaw) << "frame " << n;
    EXPECT_NEAR(input.GetAxis("Snappy"), f.snappy, 1e-5) << "frame " << n;
    ++n;
  }
}

TEST(InputState, RateZeroFollowsAtOnce) {
  InputState input(TestMap());
  input.PressKey(KeyCode::Q);
  input.BeginFrame(kStep);
  EXPECT_EQ(input.GetAxis("Instant"), -1.0f);
  input.ReleaseKey(KeyCode::Q);
  input.BeginFrame(kStep);
  EXPECT_EQ(input.GetAxis("Instant"), 0.0f);
}

TEST(InputState, PadAxesUseDeadZoneInvertAndTheFurthestEntry) {
  struct Case {
    float stick;   // LeftY as the pad reports it (down positive)
    bool wKey;     // the keys entry of the same name, one frame of sensitivity 3
    float expect;  // "Vertical"
    float raw;     // its raw value: the keys entry's raw 1 beats any stick short of full
  };
  const Case cases[] = {
      {0.1f, false, 0.0f, 0.0f},    // inside the dead zone
      {0.2f, false, 0.0f, 0.0f},    // at its edge: still 0
      {0.6f, false, -0.5f, -0.5f},  // rescaled past the edge: (0.6 - 0.2) / 0.8, inverted
      {-1.0f, false, 1.0f, 1.0f},   // full forward
      {-0.36f, true, 0.3f, 1.0f},   // stick 0.2 forward, keys 0.3: the keys win
      {0.84f, true, -0.8f, 1.0f},   // stick 0.8 back beats keys 0.3 forward
  };
  for (const Case& c : cases) {
    InputState input(TestMap());
    input.SetPadAxis(1, static_cast<int>(PadAxis::LeftY), c.stick);  // any pad counts
    if (c.wKey) input.PressKey(KeyCode::W);
    input.BeginFrame(kStep);
    EXPECT_NEAR(input.GetAxis("Vertical"), c.expect, 1e-5) << c.stick;
    EXPECT_NEAR(input.GetAxisRaw("Vertical"), c.raw, 1e-5) << c.stick;
  }
  InputState input(TestMap());
  input.SetPadAxis(0, static_cast<int>(PadAxis::RightX), 0.7f);
  input.BeginFrame(kStep);
  EXPECT_EQ(input.GetAxis("Second Pad"), 0.0f);  // bound to pad 2 only
  input.SetPadAxis(1, static_cast<int>(PadAxis::RightX), 0.7f);
  input.BeginFrame(kStep);
  EXPECT_FLOAT_EQ(input.GetAxis("Second Pad"), 0.7f);
}

TEST(InputState, MouseMotionAndScrollCountForOneFrame) {
  InputState input(TestMap());
  input.AddMouseDelta({3, -1});
  input.AddMouseDelta({2, -1});
  input.AddScroll({0, 2});
  input.SetMousePosition({100, 40});
  input.BeginFrame(kStep);
  EXPECT_FLOAT_EQ(input.GetAxis("Mouse X"), 0.5f);
  EXPECT_FLOAT_EQ(input.GetAxisRaw("Mouse Y"), -0.2f);
  EXPECT_FLOAT_EQ(input.GetAxis("Wheel"), 2.0f);
  EXPECT_EQ(input.MousePosition(), glm::vec2(100, 40));
  input.BeginFrame(kStep);
  EXPECT_EQ(input.GetAxis("Mouse X"), 0.0f);
  EXPECT_EQ(input.MouseScrollDelta(), glm::vec2(0.0f));
  EXPECT_EQ(input.MousePosition(), glm::vec2(100, 40));  // the pointer stays where it was
}

TEST(InputState, OverridesHoldAnAxisUntilHandedBack) {
  InputState input(TestMap());
  input.SetAxisOverride("Vertical", 0.25f);
  input.PressKey(KeyCode::W);
  input.BeginFrame(kStep);
  EXPECT_EQ(input.GetAxis("Vertical"), 0.25f);
  EXPECT_EQ(input.GetAxisRaw("Vertical"), 0.25f);
  input.SetAxisOverride("Vertical", 0.0f);
  EXPECT_NEAR(input.GetAxis("Vertical"), 0.3f, 1e-5);  // the key shows through again
}

TEST(InputState, UnknownNamesReadZeroAndAreReportedOnce) {
  InputState input(TestMap());
  std::vector<std::string> warnings;
  input.SetWarningHandler([&](const std::string& w) { warnings.push_back(w); });
  input.BeginFrame(kStep);
  EXPECT_EQ(input.GetAxis("Verticle"), 0.0f);
  EXPECT_EQ(input.GetAxisRaw("Verticle"), 0.0f);
  EXPECT_FALSE(input.GetButtonDown("Jupm"));
  EXPECT_EQ(input.GetKey(KeyCode::Count), false);  // out of range reads as no key
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          "Input axis \"Verticle\" is not set up in the input map",
                          "Input button \"Jupm\" is not set up in the input map"}));
}

}  // namespace
}  // namespace cc
