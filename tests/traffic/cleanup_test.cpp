// Clean-up of spawned traffic: removed only strictly beyond the clear distance and while no
// camera draws it, giving its place back to the counts; a fallen pedestrian's removal gives
// its place back once.
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "traffic/ai_contoller.h"
#include "traffic/destroy_game_object.h"

namespace cc {
namespace {

// The counts start at 5, not at the number of objects spawned, so a place given back twice would
// show as 3. There is no camera unless a test adds one, so by default distance alone decides.
struct Street {
  Street() {
    manager = engine.CreateObject("Traffic")->AddComponent<AIContoller>();
    manager->showStatus = false;
    manager->player = &engine.CreateObject("Reference")->transform();
    manager->currentVehicles = 5;
    manager->currentHumans = 5;
  }
  // A spawned object `distance` along +x from the reference point.
  DestroyGameObject* Spawned(float distance, bool human, bool vehicle) {
    GameObject* object = engine.CreateObject("Spawned");
    object->transform().SetPosition({distance, 0, 0});
    GameObject* body = engine.CreateObject("Body", &object->transform());
    auto* renderer = body->AddComponent<MeshRenderer>();
    auto* cleanup = object->AddComponent<DestroyGameObject>();
    cleanup->myRoot = object;
    cleanup->myBody = renderer;
    cleanup->human = human;
    cleanup->vehicle = vehicle;
    return cleanup;
  }
  Engine engine;
  AIContoller* manager;
};

TEST(TrafficCleanUp, RemovesOnlyStrictlyBeyondTheClearDistanceAndGivesThePlaceBack) {
  struct Case {
    float distance;
    bool human, vehicle;
    bool removed;
    int humans, vehicles;
  } cases[] = {
      {150, true, false, false, 5, 5},  {150.1f, true, false, true, 4, 5}, {150.1f, false, true, true, 5, 4},
      {150.1f, true, true, true, 4, 4}, {150.1f, false, false, true, 5, 5},
  };
  // Exactly 150 stays and 150.1 goes. An object flagged as both human and vehicle takes one from
  // each count (4, 4), and one with neither flag is removed with the counts left at 5.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    Street street;
    // The Ref lets the test ask about the object after it has been destroyed.
    Ref<GameObject> object = &street.Spawned(c.distance, c.human, c.vehicle)->gameObject();
    street.engine.RunSeconds(1.9f);  // the first check is 2 s after start
    EXPECT_TRUE(object);
    // Brings the clock to about 2.1 s, just past the first check.
    street.engine.RunSeconds(0.2f);
    EXPECT_EQ(object.IsDestroyed(), c.removed);
    EXPECT_EQ(street.manager->currentHumans, c.humans);
    EXPECT_EQ(street.manager->currentVehicles, c.vehicles);
    // Further checks at 5, 8 and 11 s fall in this stretch, so the object at exactly 150 must
    // survive those as well.
    street.engine.RunSeconds(10);  // gone once, counted once
    EXPECT_EQ(street.manager->currentHumans, c.humans);
    EXPECT_EQ(street.manager->currentVehicles, c.vehicles);
  }
}

TEST(TrafficCleanUp, StaysWhileACameraDrawsItAndGoesAtTheFirstCheckItIsNot) {
  Street street;
  GameObject* eye = street.engine.CreateObject("Camera");
  auto* camera = eye->AddComponent<Camera>();
  eye->transform().SetPosition({0, 0, 0});
  eye->transform().SetRotation(mathf::LookRotation({1, 0, 0}));  // looking at it
  // At 400 the distance alone would have it removed, so only being drawn can keep it.
  Ref<GameObject> object = &street.Spawned(400, false, true)->gameObject();
  street.engine.RunSeconds(8.1f);  // checks at 2, 5 and 8 s
  EXPECT_TRUE(object);
  EXPECT_EQ(street.manager->currentVehicles, 5);
  camera->SetEnabled(false);
  // Runs from 8.1 to 11.1 s, which takes in just the check at 11 s.
  street.engine.RunSeconds(3);
  EXPECT_TRUE(object.IsDestroyed());
  EXPECT_EQ(street.manager->currentVehicles, 4);
}

TEST(TrafficCleanUp, WithoutAReferencePointNothingIsRemoved) {
  Street street;
  street.manager->player = nullptr;
  Ref<GameObject> object = &street.Spawned(1000, true, true)->gameObject();
  // Checks at 2, 5, 8 and 11 s all pass with the object 1000 away.
  street.engine.RunSeconds(12);
  EXPECT_TRUE(object);
  EXPECT_EQ(street.manager->currentHumans, 5);
}

TEST(TrafficCleanUp, AFallenPedestrianIsRemovedLaterAndGivesItsPlaceBackOnce) {
  Street street;
  DestroyGameObject* cleanup = street.Spawned(400, true, false);  // would go at the first check
  Ref<GameObject> object = &cleanup->gameObject();
  street.engine.RunSeconds(1);
  // Called at 1 s, before the first check, so removal is due at 11 s.
  cleanup->RemoveAfter(10);
  street.engine.RunSeconds(9.9f);
  // At about 10.9 s the checks of 2, 5 and 8 s would already have taken an object this far off, so
  // its survival shows that the delayed removal replaces them.
  EXPECT_TRUE(object);
  EXPECT_EQ(street.manager->currentHumans, 5);
  street.engine.RunSeconds(0.2f);
  EXPECT_TRUE(object.IsDestroyed());
  EXPECT_EQ(street.manager->currentHumans, 4);
  // Ten more seconds would expose a late second decrement.
  street.engine.RunSeconds(10);
  EXPECT_EQ(street.manager->currentHumans, 4);
}

}  // namespace
}  // namespace cc
