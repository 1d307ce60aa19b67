// The city's parked vehicles: they load with their engines off and muted, stand on their
// wheels, and stay where they were parked.
#include <gtest/gtest.h>

#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/core/scene_file.h"
#include "engine/physics/physics.h"
#include "traffic/ai_vehicle.h"
#include "vehicles/bike_control.h"
#include "vehicles/vehicle_control.h"

namespace cc {
namespace {

// Loads the whole gameplay scene and runs it for two seconds, so the checks see vehicles that
// physics has had time to settle. The two cars share one table, while the bike is checked apart
// because it has its own control class. Objects are found by name, so renaming one in the scene
// stops the test at an ASSERT.
TEST(ParkedVehicles, StandSilentOnTheirWheelsInTheCity) {
  Engine engine;
  SceneFile::Load(engine, "scenes/gameplay.json");
  engine.RunSeconds(2);
  struct Case {
    const char* name;
    bool jeep;
  };
  for (const Case& c : {Case{"ParkedCar", false}, Case{"ParkedJeep", true}}) {
    GameObject* parked = GameObject::Find(c.name);
    ASSERT_TRUE(parked) << c.name;
    auto* car = parked->GetComponent<VehicleControl>();
    ASSERT_TRUE(car);
    EXPECT_EQ(parked->GetComponent<AIVehicle>()->vehicleStatus, VehicleStatus::EmptyOff);
    EXPECT_EQ(car->isJeep, c.jeep);
    EXPECT_TRUE(car->carSounds.IdleEngine->mute) << c.name;
    for (const auto& w : car->wheels) EXPECT_TRUE(w.collider->isGrounded()) << c.name;
    EXPECT_LT(car->speed, 0.5f) << c.name;
  }
  GameObject* parkedBike = GameObject::Find("ParkedBike");
  ASSERT_TRUE(parkedBike);
  auto* bike = parkedBike->GetComponent<BikeControl>();
  ASSERT_TRUE(bike);
  EXPECT_TRUE(bike->bikeSounds.IdleEngine->mute);
  for (const auto& w : bike->wheels) EXPECT_TRUE(w.collider->isGrounded());
  // Wheel contact could also hold for a leaning bike, so its up axis must stay within 2 degrees of
  // vertical.
  EXPECT_LT(mathf::Angle(parkedBike->transform().up(), Vector3(0, 1, 0)), 2);
}

}  // namespace
}  // namespace cc
