// The two camera rigs' own arithmetic: the character camera's angle clamp and the orbit
// distance its pitch asks for; the vehicle camera's view cycling by the C key, its fixed
// views and its chase position behind the vehicle.
#include <gtest/gtest.h>

#include <vector>

#include "cameras/player_camera.h"
#include "cameras/vehicle_camera.h"
#include "engine/core/engine.h"
#include "engine/input/input_system.h"
#include "engine/physics/physics.h"

namespace cc {
namespace {

TEST(CharacterCamera, ClampAngleWrapsOnceThenClamps) {
  struct Case {
    float angle, min, max, expected;
  };
  const std::vector<Case> cases = {
      {-370, -40, 60, -10}, {370, -40, 60, 10}, {50, -20, 20, 20},
      {-50, -40, 60, -40},  {720, -400, 400, 360},  // only one turn is taken off
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(PlayerCamera::ClampAngle(c.angle, c.min, c.max), c.expected) << c.angle;
}

TEST(CharacterCamera, LookingUpBringsTheOrbitIn) {
  struct Case {
    float pitch, distance;
  };
  for (const Case& c : std::vector<Case>{{-30, 1.5f}, {40, 2.5f}, {0, 2.5f}, {-40, 2.5f - 40.0f / 30}}) {
    Engine engine;
    GameObject* character = engine.CreateObject("Character");
    auto* camera = engine.CreateObject("Camera")->AddComponent<PlayerCamera>();
    camera->target = &character->transform();
    engine.RunFrames(1);
    camera->y = c.pitch;
    engine.RunSeconds(4);  // long enough for the springs to settle
    EXPECT_NEAR(camera->CurrentDistance(), c.distance, 1e-3f) << "pitch " << c.pitch;
    EXPECT_NEAR(camera->ySmooth, c.pitch, 1e-2f);
    // Behind the pivot along the view, plus the small forward nudge of the rig.
    Vector3 back = mathf::Euler(camera->ySmooth, camera->xSmooth, 0) * Vector3(0, 0, -1);
    Vector3 expected = back * camera->CurrentDistance() + camera->transform().rotation() * Vector3(0, 0, 0.1f);
    EXPECT_NEAR(mathf::Distance(camera->transform().position(), expected), 0, 1e-2f);
  }
}

TEST(CharacterCamera, DoesNothingWithoutATarget) {
  Engine engine;
  auto* camera = engine.CreateObject("Camera")->AddComponent<PlayerCamera>();
  camera->transform().SetPosition({1, 2, 3});
  camera->y = 30;
  engine.RunSeconds(1);
  EXPECT_EQ(camera->transform().position(), Vector3(1, 2, 3));
  EXPECT_EQ(camera->ySmooth, 0);
}

class VehicleCameraRig : public ::testing::Test {
 protected:
  void SetUp() override {
    vehicle = engine.CreateObject("Car");
    camera = engine.CreateObject("VehicleCamera")->AddComponent<VehicleCamera>();
    camera->target = &vehicle->transform();
  }
  // A tap of the C key, and the physics steps that take it.
  void PressC() {
    input().PressKey(KeyCode::C);
    engine.RunFrames(1);
    input().ReleaseKey(KeyCode::C);
    engine.RunFrames(3);
  }
  InputState& input() { return engine.System<InputSystem>().State(); }

  Engine engine;
  GameObject* vehicle = nullptr;
  VehicleCamera* camera = nullptr;
};

TEST_F(VehicleCameraRig, TwoViewsAndThreePressesComeBackToTheChase) {
  std::vector<Vector3> spots = {{2, 1, 0}, {-2, 1, 0}};
  for (Vector3 spot : spots) {
    GameObject* view = engine.CreateObject("View");
    view->transform().SetPosition(spot);
    camera->cameraSwitchView.push_back(&view->transform());
  }
  engine.RunFrames(2);
  std::vector<int> seen;
  for (int press = 0; press < 3; ++press) {
    PressC();
    seen.push_back(camera->Switch);
    if (camera->Switch > 0) {
      EXPECT_EQ(camera->transform().position(), spots[camera->Switch - 1]) << "view " << camera->Switch;
    }
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 0}));
  engine.RunSeconds(3);
  EXPECT_NEAR(mathf::Distance(camera->transform().position(), Vector3(0, 1, 0)), camera->distance, 1e-3f);
}

TEST_F(VehicleCameraRig, WithoutViewsEveryPressLeavesTheChase) {
  for (int press = 0; press < 3; ++press) {
    PressC();
    EXPECT_EQ(camera->Switch, 0);
  }
}

TEST_F(VehicleCameraRig, ChaseSettlesBehindAndAboveTheVehicle) {
  vehicle->transform().SetPosition({10, 0, 10});
  vehicle->transform().SetEulerAngles({0, 90, 0});  // facing +X
  engine.RunSeconds(5);
  Vector3 angles = camera->transform().eulerAngles();
  EXPECT_NEAR(angles.y, 90, 0.1f);
  EXPECT_NEAR(angles.x, 20, 0.1f);
  Vector3 back = camera->transform().rotation() * Vector3(0, 0, -1);
  Vector3 pivot(10, 1, 10);
  EXPECT_NEAR(mathf::Distance(camera->transform().position(), pivot + back * 5.0f), 0, 1e-3f);
  EXPECT_LT(camera->transform().position().x, 10);  // behind a vehicle facing +X
  EXPECT_GT(camera->transform().position().y, 1);   // and above its pivot
}

TEST_F(VehicleCameraRig, AWallThreeUnitsBehindThePivotBringsTheCameraToThree) {
  GameObject* wall = engine.CreateObject("Wall");
  wall->layer = 15;
  wall->transform().SetPosition({0, 1, -3.1f});
  wall->AddComponent<BoxCollider>()->size = {6, 6, 0.2f};  // its near face 3 units behind the pivot
  camera->Angle = 0;
  camera->lineOfSightMask.value = 1u << 15;
  engine.RunSeconds(3);
  EXPECT_NEAR(mathf::Distance(camera->transform().position(), Vector3(0, 1, 0)), 3, 1e-3f);
  EXPECT_NEAR(camera->AdjustLineOfSight({0, 1, 0}, {0, 0, -1}), 3, 1e-3f);
  EXPECT_NEAR(camera->AdjustLineOfSight({0, 1, 0}, {0, 0, 1}), 5, 1e-6f);  // nothing ahead
  camera->lineOfSightMask.value = 0;
  EXPECT_EQ(camera->AdjustLineOfSight({0, 1, 0}, {0, 0, -1}), 5);
}

TEST_F(VehicleCameraRig, AShorterViewListFromTheNextVehicleShowsTheChaseUntilThePress) {
  for (int i = 0; i < 3; ++i) camera->cameraSwitchView.push_back(&engine.CreateObject("View")->transform());
  camera->Switch = 3;
  // The next vehicle has a single view point, far off; the index carries over.
  GameObject* only = engine.CreateObject("OnlyView");
  only->transform().SetPosition({50, 50, 50});
  camera->cameraSwitchView = {&only->transform()};
  engine.RunSeconds(3);
  EXPECT_EQ(camera->Switch, 3);
  EXPECT_NEAR(mathf::Distance(camera->transform().position(), Vector3(0, 1, 0)), camera->distance, 1e-3f);
  PressC();
  EXPECT_EQ(camera->Switch, 0);
  PressC();
  EXPECT_EQ(camera->Switch, 1);
  EXPECT_EQ(camera->transform().position(), Vector3(50, 50, 50));
}

}  // namespace
}  // namespace cc
