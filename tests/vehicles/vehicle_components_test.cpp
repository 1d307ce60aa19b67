// The traffic driver of an enterable vehicle: seated while he drives, thrown out once as a
// ragdoll that lies for 10 s when the player takes over.
#include <gtest/gtest.h>

#include "engine/audio/audio_source.h"
#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/scene_file.h"
#include "engine/physics/physics.h"
#include "vehicles/vehicle_components.h"

namespace cc {
namespace {

// Builds a bare car by hand with only the parts the ejection needs, then clears the driving flag
// and follows the driver from seat to ragdoll to removal. The second test clears the same flag on
// a prefab car with no driver, where no ragdoll may appear.
TEST(TrafficDriver, SitsUntilTheVehicleIsTakenThenIsThrownOutOnce) {
  Engine engine;
  GameObject* car = engine.CreateObject("Car");
  // The car stays inactive until its references are wired, so the components don't start up with
  // empty fields.
  car->SetActive(false);
  auto* parts = car->AddComponent<CarComponents>();
  GameObject* seat = engine.CreateObject("Seat", &car->transform());
  seat->transform().SetLocalPosition({-0.4f, 0.2f, 0.1f});
  GameObject* handle = engine.CreateObject("Handle", &car->transform());
  handle->transform().SetLocalPosition({-1.5f, 0, 0.2f});
  GameObject* fall = engine.CreateObject("RagdollPoint", &car->transform());
  fall->transform().SetLocalPosition({-2, 0, 0});
  GameObject* driver = engine.CreateObject("Driver", &car->transform());
  driver->AddComponent<Rigidbody>()->isKinematic = true;
  driver->AddComponent<CapsuleCollider>()->SetEnabled(false);
  driver->AddComponent<AudioSource>()->playOnAwake = false;
  parts->sitPoint = &seat->transform();
  parts->handleTrigger = &handle->transform();
  parts->ragdollPoint = &fall->transform();
  parts->driver = driver;
  parts->ragdollPlayer = Assets::Load<Prefab>("prefabs/vehicles/ragdoll_driver.json");
  parts->deathSoundClips = {Assets::Load<AudioClip>("gen:babble:length=0.5")};
  car->SetActive(true);
  car->transform().SetPosition({10, 0, 0});
  engine.RunFrames(2);
  // The driver was created at the car's origin, about 0.46 from the seat, so a distance of zero
  // shows that he was moved onto it.
  EXPECT_FLOAT_EQ(mathf::Distance(driver->transform().position(), seat->transform().position()), 0);

  // The Ref tests false once its object is destroyed, which the raw driver pointer can't show.
  Ref<GameObject> seated = driver;
  parts->driving = false;
  engine.RunFrames(1);
  EXPECT_FALSE(parts->driver);
  EXPECT_FALSE(seated) << "the seated model is gone, the ragdoll takes its place";
  engine.RunFrames(1);
  std::vector<GameObject*> ragdolls;
  for (GameObject* o : {GameObject::Find("RagdollDriver")})
    if (o) ragdolls.push_back(o);
  ASSERT_EQ(ragdolls.size(), 1u);
  // With the car at x = 10 and the point 2 to its left, the ragdoll is expected near (8, 0, 0).
  EXPECT_NEAR(mathf::Distance(ragdolls[0]->transform().position(), fall->transform().position()), 0, 0.1f);
  // Stops about half a second short of the 10 s; the next second passes the limit by about as
  // much.
  engine.RunSeconds(9.5f);
  EXPECT_TRUE(GameObject::Find("RagdollDriver")) << "lies for 10 s";
  engine.RunSeconds(1);
  EXPECT_FALSE(GameObject::Find("RagdollDriver"));
  EXPECT_FALSE(GameObject::Find("Driver"));
}

TEST(TrafficDriver, ParkedCarsWithoutADriverLoadTheirViewsAndSkipTheEjection) {
  Engine engine;
  GameObject* car = Instantiate(*Assets::Load<Prefab>("prefabs/vehicles/car.json"), {0, 5, 0}, mathf::Identity());
  auto* parts = car->GetComponent<CarComponents>();
  ASSERT_TRUE(parts);
  EXPECT_EQ(parts->cameraViewSetting.cameraViews.size(), 2u);
  EXPECT_EQ(parts->handleTrigger->gameObject().tag, "HandleTrigger");
  // Clearing this flag is what throws the driver out in the test above; here there is nobody to
  // replace.
  parts->driving = false;
  engine.RunFrames(3);
  EXPECT_FALSE(GameObject::Find("RagdollDriver"));
  auto* bike = Instantiate(*Assets::Load<Prefab>("prefabs/vehicles/motorbike.json"), {5, 5, 0}, mathf::Identity())
                   ->GetComponent<BikeComponents>();
  ASSERT_TRUE(bike);
  EXPECT_EQ(bike->cameraViewSetting.cameraViews.size(), 2u);
}

}  // namespace
}  // namespace cc
