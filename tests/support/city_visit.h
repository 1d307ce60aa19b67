#pragma once
// Visits to the city's parked vehicles played by input scripts, the way a player would: skip
// the story, walk to the vehicle, hold F to get in, drive about a hundred metres, stop, hold F
// again to get out. The car and the motorbike visit run the same checks with their own
// script, timings and limits (a `Visit`). The scripts run on the game clock and the checks are
// outcomes with margins (where the vehicle got to, how it rode), not exact frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "cameras/player_camera.h"
#include "cameras/vehicle_camera.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/physics/rigidbody.h"
#include "gametypes/drive_model_base.h"
#include "missions/game_manager.h"
#include "missions/tag_detector.h"
#include "support/city_scene.h"
#include "support/temp_dir.h"
#include "traffic/ai_contoller.h"
#include "traffic/ai_vehicle.h"
#include "vehicles/drive_vehicle.h"

namespace cc::test {

// One vehicle's visit: which parked vehicle, the player's script, when each stage should be
// reached, and what the ride may not exceed.
template <class Parts, class Status>
struct Visit {
  const char* vehicle;  // the parked vehicle's object name
  const char* script;
  Ref<Parts> DriveVehicle::*chosen;  // the vehicle parts the character's visit records
  bool DriveVehicle::*gettingOn;
  Status DriveVehicle::*status;
  const char* reachedWhat;  // why the walk counts as arrived
  float seatedBy;           // game second by which the character sits
  float driveUntil;         // game second until which the ride is watched
  float tiltLimit;          // degrees the vehicle may tip
  const char* tiltWhat;
  const char* seatWhat;
  float onFootBy;           // game second by which the character is on foot again
};

class CityVisit : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLogToStderr(false);
    GameManager::isRestart = false;
  }
  void TearDown() override { SetLogToStderr(true); }

  void Start(const char* script) {
    engine = LoadCity(dir, script);
    ASSERT_TRUE(engine && GameManager::instance && AIContoller::manager);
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

  // The whole visit: arrive with F held, sit, ride about a hundred metres and stop on the
  // handbrake, then step off beside the handle.
  template <class Parts, class Status>
  void Play(const Visit<Parts, Status>& visit) {
    ASSERT_NO_FATAL_FAILURE(Start(visit.script));
    GameManager* gm = GameManager::instance;
    GameObject* vehicle = GameObject::Find(visit.vehicle);
    ASSERT_TRUE(vehicle);
    auto* parts = vehicle->GetComponent<Parts>();
    auto* record = vehicle->GetComponent<AIVehicle>();

    RunTo(7.0f);
    ASSERT_TRUE(gm->activePlayer);
    GameObject* character = gm->activePlayer.Get();
    auto* drive = character->GetComponent<DriveVehicle>();
    ASSERT_TRUE(drive);
    EXPECT_TRUE(drive->*visit.gettingOn) << visit.reachedWhat;
    EXPECT_EQ((drive->*visit.chosen).Get(), parts);

    RunTo(visit.seatedBy);
    ASSERT_EQ(drive->*visit.status, Status::Sit);
    EXPECT_EQ(record->vehicleStatus, VehicleStatus::Player);
    EXPECT_EQ(gm->activePlayer, vehicle);
    EXPECT_EQ(vehicle->GetComponents<TagDetector>().size(), 1u);

    const Ride ride = Drive(visit.driveUntil, *vehicle, *parts->sitPoint, *character);
    EXPECT_GT(ride.distance, 85) << "about a hundred metres";
    EXPECT_LT(ride.distance, 200);
    EXPECT_LT(ride.worstTilt, visit.tiltLimit) << visit.tiltWhat;
    EXPECT_LT(ride.worstSeat, 0.05f) << visit.seatWhat;
    EXPECT_TRUE(ride.cameraFollowed);
    EXPECT_LT(vehicle->GetComponent<DriveModelBase>()->speed, 1) << "the handbrake stopped it";

    RunTo(visit.onFootBy);
    EXPECT_FALSE(drive->*visit.gettingOn);
    EXPECT_EQ(drive->*visit.status, Status::Idle);
    ExpectOnFootBeside(*character, *vehicle, *parts->handleTrigger);
  }

  TempDir dir;
  std::unique_ptr<Engine> engine;
};

}  // namespace cc::test
