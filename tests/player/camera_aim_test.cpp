// The character camera and the character's shooting mode together: the touch controls
// narrow the pitch in shooting mode within the same frame, moving the stick blocks shooting
// and letting it go allows it again and turns the body to the camera's heading; on the
// keyboard the limits stay as they were. Walls on the blocking layers pull the camera in.
#include <gtest/gtest.h>

#include "cameras/player_camera.h"
#include "character_rig.h"
#include "engine/physics/physics.h"

namespace cc {
namespace {

struct AimRig {
  explicit AimRig(ControlMode mode) {
    bridge = engine.CreateObject("GameControl")->AddComponent<GameControl>();
    bridge->controlMode = mode;
    rig = std::make_unique<test::CharacterRig>(engine);
    body = rig->character->AddComponent<Rigidbody>();
    body->isKinematic = true;
    camera = engine.CreateObject("CameraRig")->AddComponent<PlayerCamera>();
    camera->target = &rig->character->transform();
    camera->controller = body;
    rig->controller->playerCam = camera;
    engine.RunFrames(2);
  }
  Engine engine;
  GameControl* bridge = nullptr;
  std::unique_ptr<test::CharacterRig> rig;
  Rigidbody* body = nullptr;
  PlayerCamera* camera = nullptr;
};

TEST(CameraAim, TouchShootingModeNarrowsThePitchInTheSameFrame) {
  AimRig a(ControlMode::touch);
  a.camera->y = 50;
  a.engine.RunFrames(1);
  EXPECT_EQ(a.camera->yMaxLimit, 60);
  EXPECT_EQ(a.camera->y, 50);
  a.rig->controller->ShowShootingMode();
  a.engine.RunFrames(1);
  EXPECT_EQ(a.camera->yMinLimit, -20);
  EXPECT_EQ(a.camera->yMaxLimit, 20);
  EXPECT_EQ(a.camera->y, 20);
  a.rig->controller->ShowShootingMode();
  a.engine.RunFrames(1);
  EXPECT_EQ(a.camera->yMinLimit, -40);
  EXPECT_EQ(a.camera->yMaxLimit, 60);
}

TEST(CameraAim, OnTheKeyboardTheLimitsKeepTheirLastValues) {
  AimRig a(ControlMode::simple);
  a.camera->yMinLimit = -25;
  a.rig->controller->ShowShootingMode();
  a.camera->y = 50;
  a.engine.RunFrames(1);
  EXPECT_EQ(a.camera->yMinLimit, -25);
  EXPECT_EQ(a.camera->yMaxLimit, 60);
  EXPECT_EQ(a.camera->y, 50);
}

TEST(CameraAim, TheStickBlocksShootingAndLettingGoTurnsTheBodyToTheCamera) {
  AimRig a(ControlMode::touch);
  a.camera->x = 70;  // the camera swings round to a heading of 70 degrees
  a.engine.RunSeconds(2);
  a.rig->controller->ShowShootingMode();
  CrossPlatformInputManager::SetAxis("VerticalJoystick", 0.8f);
  a.engine.RunFrames(1);
  EXPECT_FALSE(a.rig->controller->enableShooting);
  EXPECT_NEAR(a.rig->character->transform().eulerAngles().y, 0, 1e-3f);  // moving: not turned

  CrossPlatformInputManager::SetAxis("VerticalJoystick", 0);
  a.engine.RunFrames(1);
  EXPECT_TRUE(a.rig->controller->enableShooting);
  EXPECT_NEAR(a.rig->character->transform().eulerAngles().y, 70, 0.1f);
  EXPECT_NEAR(a.rig->character->transform().eulerAngles().x, 0, 1e-3f);  // still upright

  // Out of shooting mode the body is left alone.
  a.rig->controller->ShowShootingMode();
  a.camera->x = 10;
  a.engine.RunSeconds(2);
  EXPECT_NEAR(a.rig->character->transform().eulerAngles().y, 70, 0.1f);
}

TEST(CameraAim, AWallOnTheBlockingLayersPullsTheCameraIn) {
  for (bool blocking : {false, true}) {
    AimRig a(ControlMode::simple);
    GameObject* wall = a.engine.CreateObject("Wall");
    wall->layer = 14;
    wall->transform().SetPosition({0, 0, -1.5f});
    wall->AddComponent<BoxCollider>()->size = {4, 4, 0.2f};
    a.camera->lineOfSightMask.value = blocking ? 1u << 14 : 1u << 15;
    a.engine.RunSeconds(3);
    // The pivot is the character's origin; straight behind it the wall's face is 1.4 away.
    float behind = -a.camera->transform().position().z;
    SCOPED_TRACE(blocking ? "blocking" : "other layer");
    EXPECT_NEAR(behind, blocking ? 1.4f - 0.1f : 2.5f - 0.1f, 0.02f);
  }
}

}  // namespace
}  // namespace cc
