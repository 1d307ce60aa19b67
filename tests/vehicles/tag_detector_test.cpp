// The driven vehicle's trigger detector: what hits at speed deal, and mission zones driven
// through.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/scene_file.h"
#include "engine/physics/physics.h"
#include "missions/tag_detector.h"
#include "vehicles/ai_vehicle.h"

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
