// The input bridge: direction buttons cancel in pairs, the sticks' dead zone, the look
// curve, the d-pad's pressed-once latches and the trigger threshold, read the way a frame
// reads them (set on the kit, seen in the next Update).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/input/cross_platform_input_manager.h"
#include "player/input_control1.h"

namespace cc {
namespace {

using Kit = CrossPlatformInputManager;

class InputBridge : public ::testing::Test {
 protected:
  Engine engine;
  InputControl1* bridge = engine.CreateObject("Player")->AddComponent<InputControl1>();
};

TEST_F(InputBridge, DirectionButtonsHeldTogetherCancel) {
  struct Case {
    std::vector<const char*> held;
    float x, y;
  };
  const std::vector<Case> cases = {
      {{"Left"}, -1, 0},          {{"Right"}, 1, 0},  {{"Left", "Right"}, 0, 0},
      {{"Forward"}, 0, 1},        {{"Back"}, 0, -1},  {{"Forward", "Back"}, 0, 0},
      {{"Left", "Forward"}, -1, 1},
  };
  for (const Case& c : cases) {
    for (const char* name : c.held) Kit::SetButtonDown(name);
    engine.RunFrames(2);
    EXPECT_EQ(bridge->moveXButton, c.x) << c.held.size() << " held, first " << c.held[0];
    EXPECT_EQ(bridge->moveYButton, c.y) << c.held.size() << " held, first " << c.held[0];
    EXPECT_EQ(bridge->moveX, c.x);
    for (const char* name : c.held) Kit::SetButtonUp(name);
    engine.RunFrames(2);
  }
}

TEST_F(InputBridge, DeadZoneCutsStrictlyInsideTheRadiusAndReachesOneAtTheRim) {
  struct Case {
    Vector2 stick;
    float length;
  };
  const std::vector<Case> cases = {
      {{0.2f, 0}, 0},        // inside: nothing
      {{0.25f, 0}, 0},       // at the radius: passes, and starts from 0
      {{0.625f, 0}, 0.5f},   // half way from the rim of the dead zone to full deflection
      {{0, -1}, 1},          // full deflection
      {{0.6f, 0.8f}, 1},     // full deflection on a diagonal
  };
  for (const Case& c : cases) {
    Vector2 out = bridge->ApplyDeadzone(c.stick);
    EXPECT_NEAR(glm::length(out), c.length, 1e-5f) << c.stick.x << ", " << c.stick.y;
    if (c.length > 0) {
      EXPECT_NEAR(glm::dot(glm::normalize(out), glm::normalize(c.stick)), 1, 1e-5f);
    }
  }
  // With no dead zone (or a negative one) a stick at rest is still exactly zero, not NaN,
  // and a deflected stick passes unchanged.
  for (float radius : {0.0f, -0.5f}) {
    bridge->deadzone = radius;
    EXPECT_EQ(bridge->ApplyDeadzone({0, 0}), Vector2(0, 0)) << radius;
    if (radius == 0) EXPECT_NEAR(bridge->ApplyDeadzone({0.3f, 0.4f}).y, 0.4f, 1e-6f);
  }
  bridge->deadzone = 0.25f;

  // Through a frame: the movement stick plus the direction buttons.
  Kit::SetAxis("Joystick Move X", 0.625f);
  Kit::SetButtonDown("Right");
  engine.RunFrames(2);
  EXPECT_NEAR(bridge->moveX, 1.5f, 1e-5f);
}

TEST_F(InputBridge, LookStickIsSquaredAtSixtyFramesASecond) {
  engine.RunFrames(30);  // the smoothed frame time settles on the fixed 1/60 s
  for (float x : {0.5f, -0.5f, 1.0f}) EXPECT_NEAR(bridge->AccelerateInput(x), x * std::fabs(x), 1e-4f);
  Kit::SetAxis("Joystick Look Y", 0.2f);  // inside the dead zone
  engine.RunFrames(1);
  EXPECT_EQ(bridge->lookY, 0);
  Kit::SetAxis("Joystick Look Y", 0);
  Kit::SetAxis("Joystick Look X", 1.0f);
  engine.RunFrames(1);
  EXPECT_NEAR(bridge->lookX, 1.0f, 1e-4f);
}

TEST_F(InputBridge, DpadPressesOnceAPushAndReArmsThroughZeroOrAcross) {
  // One row a frame: the horizontal d-pad value, then the expected right and left flags.
  struct Row {
    float value;
    bool rightHold, rightPress, leftHold, leftPress;
  };
  const std::vector<Row> rows = {
      {1, true, true, false, false},    // pushed right: pressed in the first frame
      {1, true, false, false, false},   // held: no more presses
      {1, true, false, false, false},
      {0, false, false, false, false},  // back through the middle re-arms
      {1, true, true, false, false},
      {-1, false, true, true, true},    // straight across: left presses at once; right's press flag is left as it was
      {-1, false, true, true, false},
      {1, true, true, false, false},    // and back across to the right
      {0, false, false, false, false},
  };
  int frame = 0;
  for (const Row& row : rows) {
    Kit::SetAxis("Xbox Dpad X", row.value);
    engine.RunFrames(1);
    EXPECT_EQ(bridge->xboxDpadRightHold, row.rightHold) << "frame " << frame;
    EXPECT_EQ(bridge->xboxDpadRightPress, row.rightPress) << "frame " << frame;
    EXPECT_EQ(bridge->xboxDpadLeftHold, row.leftHold) << "frame " << frame;
    EXPECT_EQ(bridge->xboxDpadLeftPress, row.leftPress) << "frame " << frame;
    ++frame;
  }
  // The vertical pad has latches of its own.
  Kit::SetAxis("Xbox Dpad Y", -1);
  engine.RunFrames(1);
  EXPECT_TRUE(bridge->xboxDpadDownPress);
  EXPECT_TRUE(bridge->xboxDpadDownHold);
  EXPECT_FALSE(bridge->xboxDpadUpHold);
}

TEST_F(InputBridge, TriggerCountsAsHeldOnlyAboveATenth) {
  for (auto [value, held] : {std::pair{0.1f, false}, std::pair{0.11f, true}, std::pair{0.0f, false}}) {
    Kit::SetAxis("Xbox R Trigger", value);
    Kit::SetAxis("Xbox L Trigger", value);
    engine.RunFrames(1);
    EXPECT_EQ(bridge->fireHold, held) << value;
    EXPECT_EQ(bridge->zoomHold, held) << value;
  }
  Kit::SetButtonDown("Fire");
  engine.RunFrames(1);
  EXPECT_TRUE(bridge->fireHold);
  EXPECT_TRUE(bridge->firePress);
  engine.RunFrames(1);
  EXPECT_TRUE(bridge->fireHold);
  EXPECT_FALSE(bridge->firePress);
}

TEST_F(InputBridge, EveryNamedButtonLandsInItsField) {
  struct Case {
    const char* name;
    bool InputControl1::*field;
    bool pressOnly;  // true: set in the first frame only; false: set while held
  };
  const std::vector<Case> cases = {
      {"Jump", &InputControl1::jumpHold, false},           {"Jump", &InputControl1::jumpPress, true},
      {"Use", &InputControl1::useHold, false},             {"Use", &InputControl1::usePress, true},
      {"Toggle Camera", &InputControl1::toggleCameraHold, false},
      {"Toggle Camera", &InputControl1::toggleCameraDown, true},
      {"Zoom", &InputControl1::zoomPress, true},           {"Crouch", &InputControl1::crouchHold, false},
      {"Prone", &InputControl1::proneHold, false},         {"Sprint", &InputControl1::sprintHold, false},
      {"Lean Left", &InputControl1::leanLeftHold, false},  {"Lean Right", &InputControl1::leanRightHold, false},
      {"Throw Grenade", &InputControl1::grenadeHold, false}, {"Reload", &InputControl1::reloadPress, true},
      {"Fire Mode", &InputControl1::fireModePress, true},  {"Melee Attack", &InputControl1::meleePress, true},
      {"Toggle Flashlight", &InputControl1::flashlightPress, true},
      {"Holster Weapon", &InputControl1::holsterPress, true}, {"Drop Weapon", &InputControl1::dropPress, true},
      {"Bullet Time", &InputControl1::bulletTimePress, true},
      {"Toggle Deadzone Aiming", &InputControl1::deadzonePress, true}, {"Help", &InputControl1::helpPress, true},
      {"Main Menu", &InputControl1::menuPress, true},      {"Pause", &InputControl1::pausePress, true},
      {"Select Next Weapon", &InputControl1::selectNextPress, true},
      {"Select Previous Weapon", &InputControl1::selectPrevPress, true},
      {"Select Next Grenade", &InputControl1::selectGrenPress, true},
      {"Select Weapon 1", &InputControl1::selectWeap1Press, true},
      {"Select Weapon 9", &InputControl1::selectWeap9Press, true},
      {"Select Weapon 0", &InputControl1::selectWeap0Press, true},
  };
  for (const Case& c : cases) {
    Kit::SetButtonDown(c.name);
    engine.RunFrames(1);
    EXPECT_TRUE(bridge->*c.field) << c.name;
    engine.RunFrames(1);
    EXPECT_EQ(bridge->*c.field, !c.pressOnly) << c.name << ", held";
    Kit::SetButtonUp(c.name);
    engine.RunFrames(1);
    if (std::string(c.name) == "Use") {
      EXPECT_TRUE(bridge->usePressUp);
    }
    engine.RunFrames(1);
    EXPECT_FALSE(bridge->*c.field) << c.name << ", let go";
  }
}

}  // namespace
}  // namespace cc
