// The control bridge: the keyboard's pedal and wheel keys act on their press and release
// only, the cool-down steps down to 0, a new city's bridge clears `driving` and keeps the
// other shared values, and the camera button cycles the vehicle camera's views.
#include <gtest/gtest.h>

#include <vector>

#include "cameras/vehicle_camera.h"
#include "engine/core/engine.h"
#include "engine/input/input_system.h"
#include "vehicles/game_control.h"

namespace cc {
namespace {

class ControlBridge : public ::testing::Test {
 protected:
  void SetUp() override {
    // The shared values outlive every city; each case starts from a fresh run's values.
    GameControl::accelFwd = GameControl::accelBack = GameControl::steerAmount = 0;
    GameControl::shift = GameControl::brake = GameControl::driving = GameControl::jump = false;
    bridge = engine.CreateObject("GameControl")->AddComponent<GameControl>();
  }
  void Press(KeyCode key) {
    input().PressKey(key);
    engine.RunFrames(1);
  }
  void Release(KeyCode key) {
    input().ReleaseKey(key);
    engine.RunFrames(1);
  }
  InputState& input() { return engine.System<InputSystem>().State(); }

  Engine engine;
  GameControl* bridge = nullptr;
};

TEST_F(ControlBridge, KeysSetTheirValueOnPressAndReleaseOnly) {
  struct Step {
    KeyCode key;
    bool down;
    float fwd, back, steer;
  };
  const std::vector<Step> steps = {
      {KeyCode::W, true, 1, 0, 0},    // W held ...
      {KeyCode::S, true, 1, -1, 0},   // ... then S too: both pedals read, forward wins in the drive models
      {KeyCode::W, false, 0, -1, 0},
      {KeyCode::S, false, 0, 0, 0},
      {KeyCode::A, true, 0, 0, -1},
      {KeyCode::D, true, 0, 0, 1},
      {KeyCode::D, false, 0, 0, 0},   // A is still held, but steering goes to 0, not -1
      {KeyCode::A, false, 0, 0, 0},
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    s.down ? Press(s.key) : Release(s.key);
    EXPECT_EQ(GameControl::accelFwd, s.fwd) << "step " << i;
    EXPECT_EQ(GameControl::accelBack, s.back) << "step " << i;
    EXPECT_EQ(GameControl::steerAmount, s.steer) << "step " << i;
  }
}

TEST_F(ControlBridge, AHeldKeyDoesNotOverwriteTheOnScreenControl) {
  Press(KeyCode::W);
  bridge->VehicleAccelForward(0.5f);  // the pedal moves while the key stays down
  engine.RunFrames(10);
  EXPECT_EQ(GameControl::accelFwd, 0.5f);
  Release(KeyCode::W);
  EXPECT_EQ(GameControl::accelFwd, 0);
}

TEST_F(ControlBridge, CoolDownStepsToZeroAndNoFurther) {
  bridge->drivingTimer = 0.5f;
  engine.RunSeconds(0.25f);
  EXPECT_NEAR(bridge->drivingTimer, 0.25f, 0.02f);
  engine.RunSeconds(1);
  EXPECT_EQ(bridge->drivingTimer, 0);
}

TEST_F(ControlBridge, ANewCityClearsDrivingAndKeepsTheRest) {
  GameControl::driving = true;
  GameControl::brake = true;
  GameControl::steerAmount = -1;
  bridge->Jumping();
  EXPECT_TRUE(GameControl::jump);
  Destroy(&bridge->gameObject());
  engine.RunFrames(1);
  EXPECT_FALSE(GameControl::manager);

  auto* next = engine.CreateObject("GameControl")->AddComponent<GameControl>();
  EXPECT_EQ(GameControl::manager.Get(), next);
  EXPECT_FALSE(GameControl::driving);
  EXPECT_TRUE(GameControl::brake);
  EXPECT_EQ(GameControl::steerAmount, -1);
  EXPECT_TRUE(GameControl::jump);  // waits for the character to take it
}

TEST_F(ControlBridge, OnScreenControlsWriteTheSharedValues) {
  bridge->VehicleAccelBack(-0.7f);
  bridge->VehicleSteer(0.3f);
  bridge->VehicleHandBrake(true);
  bridge->VehicleShift(true);
  EXPECT_EQ(GameControl::accelBack, -0.7f);
  EXPECT_EQ(GameControl::steerAmount, 0.3f);
  EXPECT_TRUE(GameControl::brake);
  EXPECT_TRUE(GameControl::shift);
}

TEST_F(ControlBridge, CameraButtonStepsThroughEveryViewAndBackToTheChase) {
  GameObject* rig = engine.CreateObject("VehicleCamera");
  auto* camera = rig->AddComponent<VehicleCamera>();
  for (int i = 0; i < 3; ++i) camera->cameraSwitchView.push_back(&engine.CreateObject("View")->transform());
  bridge->vehicleCamera = camera;
  std::vector<int> seen;
  for (int i = 0; i < 4; ++i) {
    bridge->CameraSwitch();
    seen.push_back(camera->Switch);
  }
  // An index equal to the number of views is a view; only beyond it wraps.
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 0}));
}

}  // namespace
}  // namespace cc
