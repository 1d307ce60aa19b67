// The get-in and get-out buttons on the control bridge: each accepted request blocks the next
// for three seconds, a get-in leaves shooting mode, and two seconds after it the chosen vehicle
// becomes the active player with a mission detector and no pose interpolation.
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/physics/rigidbody.h"
#include "engine/ui/button.h"
#include "missions/game_manager.h"
#include "missions/tag_detector.h"
#include "player/player_controller.h"
#include "traffic/ai_vehicle.h"
#include "vehicles/drive_vehicle.h"
#include "vehicles/game_control.h"

namespace cc {
namespace {

class GetInRequests : public ::testing::Test {
 protected:
  void SetUp() override {
    GameControl::driving = false;
    bridge = engine.CreateObject("GameControl")->AddComponent<GameControl>();
    getIn = BoundButton("GetIn", "GetInVehicle");
    getOut = BoundButton("GetOut", "GetOutVehicle");
    // The director only has to hold the active player here; its own start-up stays off.
    GameObject* directorObject = engine.CreateObject("GameManager");
    directorObject->SetActive(false);
    director = directorObject->AddComponent<GameManager>();
    GameManager::instance = director;
    character = engine.CreateObject("Character");
    drive = character->AddComponent<DriveVehicle>();
    director->activePlayer = character;
    car = engine.CreateObject("Car");
    carBody = car->AddComponent<Rigidbody>();
    carBody->isKinematic = true;
    carBody->interpolation = RigidbodyInterpolation::Interpolate;
    drive->m_AIVehicle = car->AddComponent<AIVehicle>();
    drive->gettingOnCar = true;  // a visit under way (the car has no seat here, so it goes no further)
  }
  void TearDown() override { GameManager::instance = nullptr; }

  // A button bound to the bridge by method name, as the city's on-screen controls are.
  Button* BoundButton(const char* name, const char* method) {
    auto* button = engine.CreateObject(name)->AddComponent<Button>();
    const MethodInfo* info = Registry::Find("GameControl")->FindMethod(method);
    EXPECT_NE(info, nullptr) << method;
    button->onClick.bindings.push_back(MethodBinding{bridge, info, MethodArg{}});
    return button;
  }

  Engine engine;
  GameControl* bridge = nullptr;
  Button* getIn = nullptr;
  Button* getOut = nullptr;
  GameManager* director = nullptr;
  GameObject* character = nullptr;
  DriveVehicle* drive = nullptr;
  GameObject* car = nullptr;
  Rigidbody* carBody = nullptr;
};

TEST_F(GetInRequests, EachAcceptedRequestBlocksTheNextForThreeSeconds) {
  struct Step {
    float atSecond;
    bool getIn;  // else get out
    bool drivingAfter;
  };
  const Step steps[] = {
      {0.0f, true, true},    // accepted
      {1.0f, false, true},   // refused: 2 s of cool-down left
      {2.0f, true, true},    // refused too, and does not restart the cool-down
      {3.2f, false, false},  // accepted: the first request's 3 s are over
      {5.0f, true, false},   // refused: 1.2 s left
      {6.3f, true, true},    // accepted
  };
  float clock = 0;
  for (const Step& step : steps) {
    engine.RunSeconds(step.atSecond - clock);
    clock = step.atSecond;
    ASSERT_TRUE((step.getIn ? getIn : getOut)->Press());
    EXPECT_EQ(GameControl::driving, step.drivingAfter) << "request at " << step.atSecond << " s";
  }
}

TEST_F(GetInRequests, TwoSecondsAfterGetInTheVehicleIsTheActivePlayer) {
  getIn->Press();
  engine.RunSeconds(1.9f);
  EXPECT_EQ(director->activePlayer, character);
  EXPECT_EQ(car->GetComponentByTypeName("TagDetector"), nullptr);
  engine.RunSeconds(0.2f);
  EXPECT_EQ(director->activePlayer, car);
  EXPECT_NE(car->GetComponentByTypeName("TagDetector"), nullptr);
  EXPECT_EQ(carBody->interpolation, RigidbodyInterpolation::None);
}

TEST_F(GetInRequests, APressOutsideAVisitKeepsTheCharacterActive) {
  struct Case {
    const char* what;
    bool vehicleChosen;
    bool visitUnderWay;
  };
  for (const Case& c : {Case{"no vehicle chosen", false, true}, Case{"the last visit is over", true, false}}) {
    drive->m_AIVehicle = c.vehicleChosen ? car->GetComponent<AIVehicle>() : nullptr;
    drive->gettingOnCar = c.visitUnderWay;
    getIn->Press();
    engine.RunSeconds(2.5f);
    EXPECT_EQ(director->activePlayer, character) << c.what;
    EXPECT_EQ(car->GetComponentByTypeName("TagDetector"), nullptr) << c.what;
  }
}

TEST_F(GetInRequests, RepeatedPressesHandOverToOneDetector) {
  getIn->Press();
  engine.RunSeconds(0.5f);
  getIn->Press();  // refused by the cool-down, but its hand-over is still scheduled
  engine.RunSeconds(2.5f);
  EXPECT_EQ(director->activePlayer, car);
  EXPECT_EQ(car->GetComponents<TagDetector>().size(), 1u);
}

TEST_F(GetInRequests, GetInLeavesShootingModeAndNeverEntersIt) {
  auto* controller = character->AddComponent<PlayerController>();
  for (bool shooting : {true, false}) {
    controller->shootModeStatus = shooting;
    bridge->GetInVehicle();
    EXPECT_FALSE(controller->shootModeStatus) << "shooting before: " << shooting;
  }
}

}  // namespace
}  // namespace cc
