#pragma once
// A vehicle prefab standing on a flat street 4 km across, settled on its springs for a second,
// with its controls held through the traffic driver's three outputs (the simplest way in).
// The car and the motorbike tests derive their fixtures from it.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/scene_file.h"
#include "engine/physics/physics.h"
#include "traffic/ai_vehicle.h"

namespace cc::test {

template <class DriveModel>
class VehicleOnFlatGround : public ::testing::Test {
 protected:
  Engine engine;
  DriveModel* drive = nullptr;
  AIVehicle* record = nullptr;
  Rigidbody* body = nullptr;

  // Call from SetUp; when the prefab cannot be loaded or lacks a part, the test stops there
  // and says why.
  void Place(const std::string& prefabPath, float height) {
    GameObject* ground = engine.CreateObject("Ground");
    ground->tag = "street";
    ground->transform().SetPosition({0, -0.5f, 0});
    ground->AddComponent<BoxCollider>()->size = {4000, 1, 4000};
    std::string error;
    auto prefab = Assets::Load<Prefab>(prefabPath, error);
    ASSERT_TRUE(prefab) << prefabPath << ": " << error;
    GameObject* root = Instantiate(*prefab, {0, height, 0}, mathf::Identity());
    drive = root->GetComponent<DriveModel>();
    record = root->GetComponent<AIVehicle>();
    body = root->GetComponent<Rigidbody>();
    ASSERT_TRUE(drive && record && body) << prefabPath << " lacks its drive model, vehicle record or body";
    record->vehicleStatus = VehicleStatus::AI;
    record->SetEnabled(false);  // the test holds the controls, not the traffic driver
    engine.RunSeconds(1);       // settle on the springs
  }

  void Hold(float accel, float steer = 0, bool brake = false) {
    record->AIAccel = accel;
    record->AISteer = steer;
    record->AIBrake = brake;
  }
};

}  // namespace cc::test
