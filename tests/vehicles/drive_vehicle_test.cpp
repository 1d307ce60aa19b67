// Getting into a car and out again, paced by the character's clip: the door handle's reach,
// a full visit with F held throughout, a visit left by a second press, and F refused while
// the objective must be finished at the wheel.
#include <gtest/gtest.h>

#include "engine/anim/animator.h"
#include "engine/anim/animator_controller.h"
#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/scene_file.h"
#include "engine/input/input_system.h"
#include "engine/physics/physics.h"
#include "missions/game_manager.h"
#include "traffic/ai_vehicle.h"
#include "vehicles/drive_vehicle.h"
#include "vehicles/game_control.h"
#include "vehicles/vehicle_components.h"
#include "vehicles/vehicle_control.h"

namespace cc {
namespace {

// Each step of the visit is a half-second clip.
constexpr const char* kController = R"({
  "parameters": [{"name": "CarStatus", "type": "float"}, {"name": "DriveCar", "type": "bool"},
                 {"name": "BikeStatus", "type": "float"}, {"name": "DriveBike", "type": "bool"}],
  "layers": [{"name": "Base Layer", "defaultState": "Grounded", "states": [
    {"name": "Grounded", "length": 1.0, "loop": true},
    {"name": "Drive Car", "length": 0.5, "loop": false},
    {"name": "Drive Bike", "length": 0.5, "loop": false}]}]
})";

// Runs the get-in and get-out sequence against real vehicle prefabs on a flat ground, with a
// character assembled in code and a controller whose steps last half a second. SetUp builds the
// bridge, the car and the character in that order; a test then places the character by the handle,
// presses F and waits with RunUntil for DriveVehicle to reach a state. Results are read from three
// sides: DriveVehicle's own status, the vehicle's AIVehicle record and the character's body and
// parent.
class GettingIn : public ::testing::Test {
 protected:
  Engine engine;
  GameObject* getInButton = nullptr;
  GameObject* car = nullptr;
  CarComponents* parts = nullptr;
  AIVehicle* record = nullptr;
  DriveVehicle* drive = nullptr;
  Rigidbody* characterBody = nullptr;

  void SetUp() override {
    // The flag is static and outlives each test's Engine, so a visit in an earlier test could
    // otherwise leave it set.
    GameControl::driving = false;
    GameObject* bridge = engine.CreateObject("GameControl");
    // The object stays inactive until its button is assigned, so the component does not start with
    // getInVehicle still null.
    bridge->SetActive(false);
    auto* control = bridge->AddComponent<GameControl>();
    getInButton = engine.CreateObject("GetIn");
    getInButton->SetActive(false);
    control->getInVehicle = getInButton;
    bridge->SetActive(true);

    GameObject* ground = engine.CreateObject("Ground");
    // A box one unit thick centred at -0.5 puts the ground's surface at y = 0.
    ground->transform().SetPosition({0, -0.5f, 0});
    ground->AddComponent<BoxCollider>()->size = {400, 1, 400};
    car = Instantiate(*Assets::Load<Prefab>("prefabs/vehicles/car.json"), {0, 0.8f, 0}, mathf::Identity());
    parts = car->GetComponent<CarComponents>();
    record = car->GetComponent<AIVehicle>();
    // A wide handle volume, so that the reach rule, not the volume, decides.
    parts->handleTrigger->gameObject().GetComponent<BoxCollider>()->size = {8, 3, 8};

    AnimatorControllerLoad load = AnimatorController::Parse(kController, "drive.json");
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on with a null
    // drive.
    ASSERT_TRUE(load) << load.error;
    auto controller = load.controller;
    GameObject* character = engine.CreateObject("Character");
    // Inactive for the same reason as the bridge: DriveVehicle must find its body and collider
    // already filled in when it wakes.
    character->SetActive(false);
    characterBody = character->AddComponent<Rigidbody>();
    characterBody->constraints = kFreezeRotation;
    auto* capsule = character->AddComponent<CapsuleCollider>();
    capsule->center = {0, 0.9f, 0};
    character->AddComponent<Animator>()->runtimeAnimatorController = controller;
    drive = character->AddComponent<DriveVehicle>();
    drive->characterComponents.myRigidbody = characterBody;
    drive->characterComponents.myCollider = capsule;
    character->SetActive(true);
    // Half a second lets the car drop from 0.8 and settle before a test reads the handle's
    // position.
    engine.RunSeconds(0.5f);
  }
  void PlaceCharacter(float distanceFromHandle) {
    Vector3 handle = parts->handleTrigger->position();
    // Only x is offset, so the distance to the handle is exactly the argument: 2.5 puts the
    // character 2.5 units to the -x side at the handle's own height.
    characterBody->SetPosition(handle + Vector3(-distanceFromHandle, 0, 0));
  }
  InputState& input() { return engine.System<InputSystem>().State(); }
  // Steps one frame at a time and tests the condition after each, so the caller sees the state on
  // the very frame it appears. The limit counts 60 frames to the second: 1 allows 60 frames, 10
  // allows 600. Even a condition that already holds costs one frame.
  template <class F>
  bool RunUntil(F done, float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
      engine.RunFrames(1);
      if (done()) return true;
    }
    return false;
  }
};

// The two distances bracket the reach: 3.0 squared is 9 and must fail, 2.5 squared is 6.25 and
// must pass.
TEST_F(GettingIn, TheHandleIsWithinReachAtTwoAndAHalfNotAtThree) {
  struct Case {
    float distance;
    bool shown;
  };
  for (const Case& c : {Case{3.0f, false}, Case{2.5f, true}}) {
    // Hidden again for each case, so that a shown button can only come from the distance being
    // tested.
    getInButton->SetActive(false);
    PlaceCharacter(c.distance);
    engine.RunFrames(3);
    EXPECT_EQ(getInButton->activeSelf(), c.shown) << "squared distance " << c.distance * c.distance;
    EXPECT_FALSE(drive->gettingOnCar);
  }
}

// F goes down once and is not released until the end, so a single press has to carry the character
// both in and out.
TEST_F(GettingIn, HoldingFThroughTheGetInGetsOutOnceTheSeatClipHasPlayed) {
  PlaceCharacter(0.5f);
  input().PressKey(KeyCode::F);
  ASSERT_TRUE(RunUntil([&] { return drive->gettingOnCar; }, 1));
  EXPECT_FALSE(getInButton->activeSelf());
  EXPECT_TRUE(characterBody->isKinematic);
  ASSERT_TRUE(RunUntil([&] { return drive->playerCarStatus == PlayerCarStatus::Sit; }, 10));
  // One frame only: it gives the record time to follow the new status, while a longer wait could
  // run into the exit that the held key causes.
  engine.RunFrames(1);
  EXPECT_EQ(record->vehicleStatus, VehicleStatus::Player);
  EXPECT_FALSE(parts->driving) << "the seat is the player's now";
  EXPECT_LT(mathf::Angle(parts->door->localRotation(), mathf::Identity()), 1) << "door shut behind the player";
  // One second is enough because the seat clip lasts only half of that.
  ASSERT_TRUE(RunUntil([&] { return drive->playerCarStatus == PlayerCarStatus::OutCar; }, 1));
  EXPECT_EQ(record->vehicleStatus, VehicleStatus::EmptyOn);
  ASSERT_TRUE(RunUntil([&] { return !drive->gettingOnCar; }, 10));
  EXPECT_EQ(drive->playerCarStatus, PlayerCarStatus::Idle);
  EXPECT_FALSE(characterBody->isKinematic);
  EXPECT_EQ(drive->transform().parent(), nullptr);
  EXPECT_NEAR(mathf::Distance(drive->transform().position(), parts->handleTrigger->position()), 0, 0.05f);
  input().ReleaseKey(KeyCode::F);
}

// The counterpart of the held key: F is released as soon as getting in has begun, so nothing asks
// for the exit when the seat clip ends.
TEST_F(GettingIn, ASeatedPlayerStaysUntilFIsPressedAgain) {
  PlaceCharacter(0.5f);
  input().PressKey(KeyCode::F);
  ASSERT_TRUE(RunUntil([&] { return drive->gettingOnCar; }, 1));
  input().ReleaseKey(KeyCode::F);
  ASSERT_TRUE(RunUntil([&] { return drive->playerCarStatus == PlayerCarStatus::Sit; }, 10));
  // Three seconds is six times the clip's length, so staying seated cannot be put down to a clip
  // still playing.
  engine.RunSeconds(3);
  EXPECT_EQ(drive->playerCarStatus, PlayerCarStatus::Sit);
  EXPECT_EQ(record->vehicleStatus, VehicleStatus::Player);
  input().PressKey(KeyCode::F);
  ASSERT_TRUE(RunUntil([&] { return !drive->gettingOnCar; }, 10));
  input().ReleaseKey(KeyCode::F);
  EXPECT_EQ(record->vehicleStatus, VehicleStatus::EmptyOn);
}

// The bike stands 20 units along x from where the car was placed, which keeps the car's handle out
// of reach and lets the last check show that the car was not touched.
TEST_F(GettingIn, OntoAMotorbikeAndOffAgain) {
  GameObject* bikeRoot =
      Instantiate(*Assets::Load<Prefab>("prefabs/vehicles/motorbike.json"), {20, 0.75f, 0}, mathf::Identity());
  auto* bike = bikeRoot->GetComponent<BikeComponents>();
  auto* bikeRecord = bikeRoot->GetComponent<AIVehicle>();
  engine.RunSeconds(0.5f);
  characterBody->SetPosition(bike->handleTrigger->position() + Vector3(-0.5f, 0, 0));
  input().PressKey(KeyCode::F);
  ASSERT_TRUE(RunUntil([&] { return drive->gettingOnBike; }, 1));
  EXPECT_FALSE(drive->gettingOnCar);
  ASSERT_TRUE(RunUntil([&] { return drive->playerBikeStatus == PlayerBikeStatus::Sit; }, 10));
  engine.RunFrames(1);
  EXPECT_EQ(bikeRecord->vehicleStatus, VehicleStatus::Player);
  EXPECT_FALSE(bike->driving);
  EXPECT_EQ(drive->transform().parent(), bike->sitPoint.Get());
  // F has been down since before the bike was mounted, so the same press also gets the rider off.
  ASSERT_TRUE(RunUntil([&] { return !drive->gettingOnBike; }, 10));
  input().ReleaseKey(KeyCode::F);
  EXPECT_EQ(bikeRecord->vehicleStatus, VehicleStatus::EmptyOn);
  EXPECT_EQ(drive->transform().parent(), nullptr);
  EXPECT_FALSE(characterBody->isKinematic);
  EXPECT_EQ(record->vehicleStatus, VehicleStatus::EmptyOff) << "the car nearby was left alone";
}

}  // namespace
}  // namespace cc

namespace cc {
namespace {

TEST_F(GettingIn, FLeavesNoCarWhileTheObjectiveMustBeFinishedAtTheWheel) {
  // The director waits on a hidden object: only its mission record matters here.
  GameObject* directorObject = engine.CreateObject("Director");
  directorObject->SetActive(false);
  GameManager* director = directorObject->AddComponent<GameManager>();
  GameManager::instance = director;
  // Mission 1, objective 0 is one of the pairs that keep the player in a car.
  director->levelNum = 1;
  director->objCount = 0;
  PlaceCharacter(0.5f);
  input().PressKey(KeyCode::F);
  ASSERT_TRUE(RunUntil([&] { return drive->gettingOnCar; }, 1));
  input().ReleaseKey(KeyCode::F);
  ASSERT_TRUE(RunUntil([&] { return drive->playerCarStatus == PlayerCarStatus::Sit; }, 10));
  engine.RunSeconds(1);
  // This press stays down through the change of objective below, so the exit follows from the rule
  // being lifted and not from a new press.
  input().PressKey(KeyCode::F);
  engine.RunSeconds(3);
  EXPECT_EQ(drive->playerCarStatus, PlayerCarStatus::Sit) << "F is the get-out button, which is not offered";
  EXPECT_EQ(record->vehicleStatus, VehicleStatus::Player);
  director->objCount = 1;  // the next objective may be left on foot
  EXPECT_TRUE(RunUntil([&] { return !drive->gettingOnCar; }, 10));
  input().ReleaseKey(KeyCode::F);
  EXPECT_EQ(record->vehicleStatus, VehicleStatus::EmptyOn);
  // The static instance outlives this test's engine, and the next test must not find a director
  // that is gone.
  GameManager::instance = nullptr;
}

}  // namespace
}  // namespace cc
