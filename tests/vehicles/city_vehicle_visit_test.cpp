// Visits to the city's parked car and motorbike played by input scripts, the way a player
// would: skip the story, walk to the vehicle, hold F to get in, drive about a hundred
// metres, stop, hold F again to get out. The scripts run on the game clock and the checks
// are outcomes with margins (where the vehicle got to, how it rode), not exact frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "cameras/player_camera.h"
#include "cameras/vehicle_camera.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/physics/rigidbody.h"
#include "missions/game_manager.h"
#include "missions/tag_detector.h"
#include "support/temp_dir.h"
#include "traffic/ai_contoller.h"
#include "traffic/ai_vehicle.h"
#include "vehicles/bike_control.h"
#include "vehicles/drive_vehicle.h"
#include "vehicles/vehicle_components.h"
#include "vehicles/vehicle_control.h"

namespace cc::test {
namespace {

class CityVisit : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLogToStderr(false);
    GameManager::isRestart = false;
  }
  void TearDown() override { SetLogToStderr(true); }

  void Start(const char* script) {
    dir.Write("visit.jsonl", script);
    EngineOptions options;
    options.assetsDir = std::filesystem::path(CITYCALL_SOURCE_DIR) / "assets";
    options.dataDir = dir.path() / "data";
    options.scriptFile = dir.path() / "visit.jsonl";
    engine = std::make_unique<Engine>(options);
    ASSERT_EQ(engine->startupError(), "");
    std::string error;
    ASSERT_TRUE(engine->ReadBuildList("build.json", error)) << error;
    ASSERT_TRUE(engine->LoadSceneNow(*engine->FindScene("GamePlay"), error)) << error;
    ASSERT_TRUE(GameManager::instance && AIContoller::manager);
  }
  void RunTo(float second) {
    while (Time::time() < second) engine->Frame(1.0f / 60.0f);
  }

  // The drive, watched frame by frame from the moment the character sits until `second`:
  // how far the vehicle got from where the visit began, how far it tipped, how far the
  // driver drifted off the seat, and whether the vehicle camera followed it throughout.
  struct Ride {
    float distance = 0, worstTilt = 0, worstSeat = 0;
    bool cameraFollowed = true;
  };
  Ride Drive(float second, GameObject& vehicle, const Transform& seat, const GameObject& character) {
    Ride ride;
    const Vector3 start = vehicle.transform().position();
    VehicleCamera* chase = AIContoller::manager->vehicleCamera.Get();
    PlayerCamera* onFoot = AIContoller::manager->playerCamera.Get();
    while (Time::time() < second) {
      engine->Frame(1.0f / 60.0f);
      ride.distance = std::max(ride.distance, mathf::Distance(vehicle.transform().position(), start));
      ride.worstTilt = std::max(ride.worstTilt, mathf::Angle(vehicle.transform().up(), Vector3(0, 1, 0)));
      ride.worstSeat = std::max(ride.worstSeat, mathf::Distance(character.transform().position(), seat.position()));
      const bool following = chase && chase->enabled() && chase->target.Get() == &vehicle.transform();
      ride.cameraFollowed = ride.cameraFollowed && following && onFoot && !onFoot->enabled();
    }
    std::printf("[figures] %s: %.1f m from the get-in point, tilt at most %.1f deg, driver off the seat by %.3f\n",
                vehicle.name.c_str(), ride.distance, ride.worstTilt, ride.worstSeat);
    return ride;
  }

  // After the get-out: the character is the active player on foot beside the handle again.
  void ExpectOnFootBeside(const GameObject& character, GameObject& vehicle, const Transform& handle) {
    EXPECT_EQ(vehicle.GetComponent<AIVehicle>()->vehicleStatus, VehicleStatus::EmptyOn);
    EXPECT_EQ(GameManager::instance->activePlayer.Get(), &character);
    EXPECT_TRUE(vehicle.GetComponents<TagDetector>().empty());
    EXPECT_EQ(character.transform().parent(), nullptr);
    EXPECT_FALSE(character.GetComponent<Rigidbody>()->isKinematic);
    EXPECT_TRUE(AIContoller::manager->playerCamera->enabled());
    EXPECT_FALSE(AIContoller::manager->vehicleCamera->enabled());
    EXPECT_LT(mathf::Distance(character.transform().position(), handle.position()), 1) << "stepped off beside the handle";
  }

  TempDir dir;
  std::unique_ptr<Engine> engine;
};

TEST_F(CityVisit, WalkToTheParkedCarDriveAHundredMetresAndStepOut) {
  ASSERT_NO_FATAL_FAILURE(Start(
      "# skip the story, then walk forward and to the right, to the parked car's driver door\n"
      R"({"t": 2.0, "click": "Story/StoryOverlay/SkipButton"})" "\n"
      R"({"t": 3.0, "key": "W", "state": "down"})" "\n"
      R"({"t": 3.0, "key": "D", "state": "down"})" "\n"
      "# hold F from before the door until the character has taken the handle\n"
      R"({"t": 4.5, "key": "F", "state": "down"})" "\n"
      R"({"t": 6.0, "key": "F", "state": "up"})" "\n"
      R"({"t": 6.0, "key": "W", "state": "up"})" "\n"
      R"({"t": 6.0, "key": "D", "state": "up"})" "\n"
      "# seated: full throttle for three seconds with a swerve to the right, roll on, stop on the\n"
      "# handbrake, hold F to step out\n"
      R"({"t": 12.0, "key": "W", "state": "down"})" "\n"
      R"({"t": 13.0, "key": "D", "state": "down"})" "\n"
      R"({"t": 13.2, "key": "D", "state": "up"})" "\n"
      R"({"t": 15.0, "key": "W", "state": "up"})" "\n"
      R"({"t": 17.0, "button": "Jump", "state": "down"})" "\n"
      R"({"t": 21.0, "button": "Jump", "state": "up"})" "\n"
      R"({"t": 21.5, "key": "F", "state": "down"})" "\n"
      R"({"t": 22.5, "key": "F", "state": "up"})" "\n"));
  GameManager* gm = GameManager::instance;
  GameObject* car = GameObject::Find("ParkedCar");
  ASSERT_TRUE(car);
  auto* carParts = car->GetComponent<CarComponents>();
  auto* record = car->GetComponent<AIVehicle>();

  RunTo(7.0f);
  ASSERT_TRUE(gm->activePlayer);
  GameObject* character = gm->activePlayer.Get();
  auto* drive = character->GetComponent<DriveVehicle>();
  ASSERT_TRUE(drive);
  EXPECT_TRUE(drive->gettingOnCar) << "the walk reached the driver's door with F held";
  EXPECT_EQ(drive->carComponents.Get(), carParts);

  RunTo(11.0f);
  ASSERT_EQ(drive->playerCarStatus, PlayerCarStatus::Sit);
  EXPECT_EQ(record->vehicleStatus, VehicleStatus::Player);
  EXPECT_EQ(gm->activePlayer, car);
  EXPECT_EQ(car->GetComponents<TagDetector>().size(), 1u);

  const Ride ride = Drive(21.0f, *car, *carParts->sitPoint, *character);
  EXPECT_GT(ride.distance, 85) << "about a hundred metres";
  EXPECT_LT(ride.distance, 200);
  EXPECT_LT(ride.worstTilt, 10) << "the car stays on its wheels";
  EXPECT_LT(ride.worstSeat, 0.05f) << "the driver rides on the seat";
  EXPECT_TRUE(ride.cameraFollowed);
  EXPECT_LT(car->GetComponent<VehicleControl>()->speed, 1) << "the handbrake stopped it";

  RunTo(25.0f);
  EXPECT_FALSE(drive->gettingOnCar);
  EXPECT_EQ(drive->playerCarStatus, PlayerCarStatus::Idle);
  ExpectOnFootBeside(*character, *car, *carParts->handleTrigger);
}

TEST_F(CityVisit, WalkToTheParkedBikeRideAHundredMetresAndGetOff) {
  ASSERT_NO_FATAL_FAILURE(Start(
      "# skip the story, walk back and to the right, then straight back to the bike's left side\n"
      R"({"t": 2.0, "click": "Story/StoryOverlay/SkipButton"})" "\n"
      R"({"t": 3.0, "key": "S", "state": "down"})" "\n"
      R"({"t": 3.0, "key": "D", "state": "down"})" "\n"
      R"({"t": 4.4, "key": "D", "state": "up"})" "\n"
      R"({"t": 5.0, "key": "F", "state": "down"})" "\n"
      R"({"t": 6.5, "key": "F", "state": "up"})" "\n"
      R"({"t": 6.5, "key": "S", "state": "up"})" "\n"
      "# on the saddle: full throttle with a swerve to the right, then the handbrake, then hold F\n"
      "# to get off\n"
      R"({"t": 10.0, "key": "W", "state": "down"})" "\n"
      R"({"t": 12.0, "key": "D", "state": "down"})" "\n"
      R"({"t": 12.2, "key": "D", "state": "up"})" "\n"
      R"({"t": 16.0, "key": "W", "state": "up"})" "\n"
      R"({"t": 16.5, "button": "Jump", "state": "down"})" "\n"
      R"({"t": 19.5, "button": "Jump", "state": "up"})" "\n"
      R"({"t": 20.0, "key": "F", "state": "down"})" "\n"
      R"({"t": 21.0, "key": "F", "state": "up"})" "\n"));
  GameManager* gm = GameManager::instance;
  GameObject* bike = GameObject::Find("ParkedBike");
  ASSERT_TRUE(bike);
  auto* bikeParts = bike->GetComponent<BikeComponents>();
  auto* record = bike->GetComponent<AIVehicle>();

  RunTo(7.0f);
  ASSERT_TRUE(gm->activePlayer);
  GameObject* character = gm->activePlayer.Get();
  auto* drive = character->GetComponent<DriveVehicle>();
  ASSERT_TRUE(drive);
  EXPECT_TRUE(drive->gettingOnBike) << "the walk reached the bike's handle with F held";
  EXPECT_EQ(drive->bikeComponents.Get(), bikeParts);

  RunTo(9.5f);
  ASSERT_EQ(drive->playerBikeStatus, PlayerBikeStatus::Sit);
  EXPECT_EQ(record->vehicleStatus, VehicleStatus::Player);
  EXPECT_EQ(gm->activePlayer, bike);
  EXPECT_EQ(bike->GetComponents<TagDetector>().size(), 1u);

  const Ride ride = Drive(19.5f, *bike, *bikeParts->sitPoint, *character);
  EXPECT_GT(ride.distance, 85) << "about a hundred metres";
  EXPECT_LT(ride.distance, 200);
  EXPECT_LT(ride.worstTilt, 5) << "the bike is held upright; only its visible body leans";
  EXPECT_LT(ride.worstSeat, 0.05f) << "the rider stays on the saddle";
  EXPECT_TRUE(ride.cameraFollowed);
  EXPECT_LT(bike->GetComponent<BikeControl>()->speed, 1) << "the handbrake stopped it";

  RunTo(24.0f);
  EXPECT_FALSE(drive->gettingOnBike);
  EXPECT_EQ(drive->playerBikeStatus, PlayerBikeStatus::Idle);
  ExpectOnFootBeside(*character, *bike, *bikeParts->handleTrigger);
}

}  // namespace
}  // namespace cc::test
