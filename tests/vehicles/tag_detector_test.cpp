// The driven vehicle's trigger detector: what hits at speed deal, and mission zones driven
// through.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/scene_file.h"
#include "engine/physics/physics.h"
#include "missions/game_manager.h"
#include "missions/ui_manager.h"
#include "missions/tag_detector.h"
#include "vehicles/vehicle_components.h"
#include "traffic/ai_vehicle.h"

namespace cc {
namespace {

TEST(TagDetector, HitsDealDamageOnlyAboveTheirSpeeds) {
  struct Robot {
    bool car;
    float speed, damage;
  };
  for (const Robot& r : std::vector<Robot>{{true, 60, 50}, {true, 50, 0}, {false, 31, 40}, {false, 30, 0}, {false, 60, 40}})
    EXPECT_EQ(TagDetector::RobotDamage(r.car, r.speed), r.damage) << (r.car ? "car " : "bike ") << r.speed;
  struct Runner {
    float speed, damage;
  };
  for (const Runner& r : std::vector<Runner>{{30, 60}, {25, 0}, {25.5f, 51}})
    EXPECT_EQ(TagDetector::RunnerDamage(r.speed), r.damage) << r.speed;
}

TEST(TagDetector, APackageZoneIsHiddenTheMomentTheCarReachesIt) {
  Engine engine;
  GameObject* ground = engine.CreateObject("Ground");
  ground->transform().SetPosition({0, -0.5f, 0});
  ground->AddComponent<BoxCollider>()->size = {400, 1, 400};
  GameObject* car = Instantiate(*Assets::Load<Prefab>("prefabs/vehicles/car.json"), {0, 0.8f, 0}, mathf::Identity());
  car->AddComponent<TagDetector>();
  struct Zone {
    const char* tag;
    bool hidden;
  };
  float z = 0;
  for (const Zone& c : std::vector<Zone>{{"PickPackage", true}, {"DropPackage", true}, {"SafeLocation", true}, {"Seat", false}}) {
    z += 20;
    GameObject* zone = engine.CreateObject(c.tag);
    zone->tag = c.tag;
    zone->transform().SetPosition({0, 1, z});
    auto* volume = zone->AddComponent<BoxCollider>();
    volume->isTrigger = true;
    volume->size = {4, 2, 4};
    engine.RunFrames(2);
    car->GetComponent<Rigidbody>()->SetPosition({0, 0.8f, z});
    engine.RunFrames(3);
    EXPECT_EQ(!zone->activeSelf(), c.hidden) << c.tag;
  }
}

}  // namespace
}  // namespace cc

namespace cc {
namespace {

// A passenger picked up in mission 1 (he waits inside the zone), in the real city: the car is
// stopped on the marker at t + 0.5, the passenger door opens at t + 3.5 and shuts from
// t + 5.5 when he is seated, and the car is released at t + 7.5.
TEST(TagDetector, PassengerPickUpFollowsItsTimeline) {
  Engine engine;
  SceneFile::Load(engine, "scenes/gameplay.json");
  engine.RunSeconds(1);
  ASSERT_TRUE(GameManager::instance);
  GameObject* car = GameObject::Find("ParkedCar");
  ASSERT_TRUE(car);
  GameManager::instance->activePlayer = car;
  GameManager::instance->levelNum = 1;
  auto* detector = car->AddComponent<TagDetector>();
  auto* body = car->GetComponent<Rigidbody>();
  Transform* door = car->GetComponent<CarComponents>()->passengerDoor.Get();

  GameObject* zone = engine.CreateObject("PassengerZone");
  zone->tag = "PickPassenger";
  zone->transform().SetPositionAndRotation({30, 0.8f, 40}, mathf::Euler(0, 90, 0));
  auto* volume = zone->AddComponent<BoxCollider>();
  volume->isTrigger = true;
  volume->size = {4, 3, 4};
  GameObject* passenger = engine.CreateObject("Passenger", &zone->transform());
  passenger->AddComponent<Rigidbody>()->isKinematic = true;
  engine.RunFrames(2);

  // Into the zone: the frame after the move is t (the step that sees the overlap).
  body->SetPosition({30, 0.8f, 39});
  engine.RunFrames(1);
  auto at = [&](float seconds) { engine.RunSeconds(seconds); };
  at(0.6f);  // t + 0.5 has passed
  EXPECT_TRUE(body->isKinematic);
  EXPECT_NEAR(mathf::Distance(car->transform().position(), zone->transform().position()), 0, 0.01f);
  EXPECT_FLOAT_EQ(passenger->transform().localScale().x, 0.8f);
  at(2.8f);  // t + 3.4
  EXPECT_FALSE(detector->doorOpen);
  at(0.2f);  // t + 3.6
  EXPECT_TRUE(detector->doorOpen);
  at(1.6f);  // t + 5.2
  EXPECT_NEAR(mathf::Angle(door->localRotation(), mathf::Euler(0, -45, 0)), 0, 0.5f);
  EXPECT_EQ(passenger->transform().parent(), &zone->transform());
  at(0.4f);  // t + 5.6
  EXPECT_TRUE(detector->doorClose);
  EXPECT_EQ(passenger->transform().parent(), car->transform().GetChild(0));
  EXPECT_EQ(passenger->transform().localPosition(), Vector3(0.6f, -0.08f, 0.06f));
  at(1.8f);  // t + 7.4
  EXPECT_TRUE(body->isKinematic);
  EXPECT_EQ(detector->passengerDoorCount, 1);
  at(0.2f);  // t + 7.6
  EXPECT_FALSE(body->isKinematic);
  EXPECT_EQ(detector->passengerDoorCount, 0);
  EXPECT_FALSE(detector->doorOpen || detector->doorClose);
  EXPECT_LT(mathf::Angle(door->localRotation(), mathf::Identity()), 0.5f);
}

// Mission 1 in the city: Lena, seated, reaches her own zone with the car, yet she gets in only
// once and the drive to the bank is still to do.
TEST(TagDetector, APickUpFinishesOnlyItsOwnObjective) {
  Engine engine;
  SceneFile::Load(engine, "scenes/gameplay.json");
  engine.RunSeconds(1);
  GameManager* director = GameManager::instance;
  ASSERT_TRUE(director);
  GameObject* car = GameObject::Find("ParkedCar");
  ASSERT_TRUE(car);
  director->activePlayer = car;
  director->SetLevelData(1);
  director->StartLevel();
  ASSERT_EQ(director->objCount, 0);
  car->AddComponent<TagDetector>();
  GameObject* zone = &director->activeObjective->transform().GetChild(0)->gameObject();
  ASSERT_TRUE(zone && zone->CompareTag("PickPassenger"));
  const Vector3 at = zone->transform().position();
  auto* body = car->GetComponent<Rigidbody>();
  // Driven in at a walking pace, as a player arrives, until the pick-up holds the car.
  body->SetPosition(at - zone->transform().forward() * 8.0f);
  body->SetRotation(zone->transform().rotation());
  for (int frame = 0; frame < 120 && !body->isKinematic; ++frame) {
    body->SetVelocity(zone->transform().forward() * 8.0f);
    engine.RunFrames(1);
  }
  ASSERT_TRUE(body->isKinematic) << "held on the marker";
  engine.RunSeconds(16);  // well past the release at t + 7.5
  EXPECT_EQ(director->objCount, 1) << "the drop-off at the bank is next";
  EXPECT_FALSE(director->gameOver);
  EXPECT_FALSE(body->isKinematic) << "the car is released";
}

}  // namespace
}  // namespace cc

namespace cc {
namespace {

// Driving the player's car into the city's sea, a health pickup and a cash object.
class DetectorInTheCity : public ::testing::Test {
 protected:
  Engine engine;
  GameObject* car = nullptr;
  Rigidbody* body = nullptr;

  void SetUp() override {
    SceneFile::Load(engine, "scenes/gameplay.json");
    engine.RunSeconds(1);
    ASSERT_TRUE(GameManager::instance);
    car = GameObject::Find("ParkedCar");
    ASSERT_TRUE(car);
    GameManager::instance->activePlayer = car;
    car->AddComponent<TagDetector>();
    body = car->GetComponent<Rigidbody>();
    // Everything happens on the open plaza round the car's parking spot.
    origin = car->transform().position() - Vector3(40, 0.8f, 40);
    origin.y = 0.15f;  // the plaza's paving
  }
  Vector3 origin{0};
  GameObject* Place(const char* name, const std::string& tag, int layer, Vector3 at, bool trigger) {
    GameObject* o = engine.CreateObject(name);
    o->tag = tag;
    o->layer = layer;
    o->transform().SetPosition(origin + at);
    auto* box = o->AddComponent<BoxCollider>();
    box->size = {3, 2, 1};
    box->isTrigger = trigger;
    return o;
  }
  void DriveInto(Vector3 at) {
    body->SetPosition(origin + at + Vector3(0, 0, -4));
    body->SetVelocity({0, 0, 8});
    engine.RunSeconds(1);
  }
};

TEST_F(DetectorInTheCity, HealthPickupRefillsAndIsUsedUpCashPaysFifty) {
  GameManager::instance->playerHealth = 40;
  Ref<GameObject> pickup = Place("Medkit", "Playerhealthincrease", 0, {40, 1, 40}, false);
  DriveInto({40, 0.8f, 40});
  EXPECT_EQ(GameManager::instance->playerHealth, 100);
  EXPECT_FALSE(pickup);

  UIManager* ui = GameManager::instance->uiManRef.Get();
  ASSERT_TRUE(ui);
  const int before = ui->inGameCashCount;
  Ref<GameObject> cash = Place("Cash", "Untagged", 21, {60, 1, 40}, true);
  DriveInto({60, 0.8f, 40});
  EXPECT_FALSE(cash);
  EXPECT_EQ(ui->inGameCashCount, before + 50);
}

TEST_F(DetectorInTheCity, SeaWaterKillsFromFullHealth) {
  ASSERT_EQ(GameManager::instance->playerHealth, 100);
  Place("Sea", "SeaWater", 0, {40, 1, 60}, false);
  DriveInto({40, 0.8f, 60});
  EXPECT_LE(GameManager::instance->playerHealth, 0);
}

}  // namespace
}  // namespace cc
