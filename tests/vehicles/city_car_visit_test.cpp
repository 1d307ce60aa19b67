// A visit to the city's parked car played by an input script, the way a player would: skip
// the story, walk to the driver's door, hold F to get in, drive a few metres, hold F again
// to get out.
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/physics/rigidbody.h"
#include "missions/game_manager.h"
#include "missions/tag_detector.h"
#include "support/temp_dir.h"
#include "vehicles/ai_vehicle.h"
#include "vehicles/drive_vehicle.h"
#include "vehicles/vehicle_components.h"

namespace cc::test {
namespace {

// The log switch and isRestart are shared by the whole process, so SetUp puts both in a known
// state and TearDown turns the log back on, even after a failed ASSERT.
class CityCarVisit : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLogToStderr(false);
    GameManager::isRestart = false;
  }
  void TearDown() override { SetLogToStderr(true); }

  TempDir dir;
};

TEST_F(CityCarVisit, WalkToTheParkedCarDriveOffAndStepOut) {
  // Times are in seconds on the engine's clock. W and D are held together from 3.0 to 6.0 for a
  // diagonal walk, and F goes down at 4.5, before the door is reached. Each key needs its own "up"
  // line, or it would stay held into the next phase.
  dir.Write("visit.jsonl",
            "# skip the story, then walk forward and to the right, to the parked car's driver door\n"
            R"({"t": 2.0, "click": "Story/StoryOverlay/SkipButton"})" "\n"
            R"({"t": 3.0, "key": "W", "state": "down"})" "\n"
            R"({"t": 3.0, "key": "D", "state": "down"})" "\n"
            "# hold F from before the door until the character has taken the handle\n"
            R"({"t": 4.5, "key": "F", "state": "down"})" "\n"
            R"({"t": 6.0, "key": "F", "state": "up"})" "\n"
            R"({"t": 6.0, "key": "W", "state": "up"})" "\n"
            R"({"t": 6.0, "key": "D", "state": "up"})" "\n"
            "# seated: drive forward for a second, stop on the handbrake, then hold F to step out\n"
            R"({"t": 12.0, "key": "W", "state": "down"})" "\n"
            R"({"t": 13.0, "key": "W", "state": "up"})" "\n"
            R"({"t": 13.0, "button": "Jump", "state": "down"})" "\n"
            R"({"t": 15.5, "button": "Jump", "state": "up"})" "\n"
            R"({"t": 16.0, "key": "F", "state": "down"})" "\n"
            R"({"t": 17.0, "key": "F", "state": "up"})" "\n");
  // Assets come from the source tree, while data and the script live in the temporary folder. The
  // options have to be complete before the engine is built from them.
  EngineOptions options;
  options.assetsDir = std::filesystem::path(CITYCALL_SOURCE_DIR) / "assets";
  options.dataDir = dir.path() / "data";
  options.scriptFile = dir.path() / "visit.jsonl";
  Engine engine(options);
  ASSERT_EQ(engine.startupError(), "");
  std::string error;
  ASSERT_TRUE(engine.ReadBuildList("build.json", error)) << error;
  ASSERT_TRUE(engine.LoadSceneNow(*engine.FindScene("GamePlay"), error)) << error;
  GameManager* gm = GameManager::instance;
  GameObject* car = GameObject::Find("ParkedCar");
  ASSERT_TRUE(gm && car);
  auto* carParts = car->GetComponent<CarComponents>();
  auto* record = car->GetComponent<AIVehicle>();
  // Takes a point on the clock, not a duration: runTo(11) after runTo(7) plays about four seconds,
  // in fixed steps of a sixtieth.
  const auto runTo = [&](float second) {
    while (Time::time() < second) engine.Frame(1.0f / 60.0f);
  };

  runTo(7.0f);
  ASSERT_TRUE(gm->activePlayer);
  // Kept now because activePlayer becomes the car once the character is seated; the later checks
  // still need the character and its DriveVehicle.
  GameObject* character = gm->activePlayer.Get();
  auto* drive = character->GetComponent<DriveVehicle>();
  ASSERT_TRUE(drive);
  EXPECT_TRUE(drive->gettingOnCar) << "the walk reached the driver's door with F held";
  EXPECT_EQ(drive->carComponents.Get(), carParts);

  runTo(11.0f);
  EXPECT_EQ(drive->playerCarStatus, PlayerCarStatus::Sit);
  EXPECT_EQ(record->vehicleStatus, VehicleStatus::Player);
  EXPECT_EQ(gm->activePlayer, car);
  EXPECT_EQ(car->GetComponents<TagDetector>().size(), 1u);
  // Taken after the character has sat down but before W goes down at 12.0, so the distance
  // measures only the drive.
  const Vector3 parked = car->transform().position();

  // By now W has been held for one second and the handbrake for two and a half.
  runTo(15.5f);
  EXPECT_GT(mathf::Distance(car->transform().position(), parked), 10) << "W drove the car off";
  EXPECT_LT(mathf::Distance(character->transform().position(), carParts->sitPoint->position()), 0.05f)
      << "the driver rides on the seat";

  // F was released at 17.0, which leaves three seconds for stepping out.
  runTo(20.0f);
  EXPECT_FALSE(drive->gettingOnCar);
  EXPECT_EQ(drive->playerCarStatus, PlayerCarStatus::Idle);
  EXPECT_EQ(record->vehicleStatus, VehicleStatus::EmptyOn);
  EXPECT_EQ(gm->activePlayer, character);
  EXPECT_TRUE(car->GetComponents<TagDetector>().empty());
  // Leaving has to undo the ride completely: no parent, so the car no longer carries the
  // character, and a body that is not kinematic, so physics moves it again.
  EXPECT_EQ(character->transform().parent(), nullptr);
  EXPECT_FALSE(character->GetComponent<Rigidbody>()->isKinematic);
  EXPECT_LT(mathf::Distance(character->transform().position(), carParts->handleTrigger->position()), 1)
      << "stepped out beside the driver's door";
}

}  // namespace
}  // namespace cc::test
