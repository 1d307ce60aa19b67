#pragma once
// A small hand-made road network for the traffic tests: a ground slab, the traffic manager
// with a movable reference point, and helpers that lay out roads (nodes on the node layer
// with a trigger each, linked as the road editor links them) and junctions. Everything is
// built under an inactive root and woken at once, as a scene file is.
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/physics/physics.h"
#include "traffic/ai_contoller.h"
#include "traffic/node.h"
#include "traffic/ways_control.h"

namespace cc::test {

inline constexpr int kNodeLayer = 2;  // out of the default ray layers, like the city's nodes

class Network {
 public:
  Network() {
    ground = engine.CreateObject("Ground");
    ground->SetActive(false);  // joins the world at its size
    ground->transform().SetPosition({0, -0.5f, 0});
    ground->AddComponent<BoxCollider>()->size = {2000, 1, 2000};
    ground->SetActive(true);
    GameObject* managerObject = engine.CreateObject("Traffic");
    manager = managerObject->AddComponent<AIContoller>();
    manager->showStatus = false;
    reference = &engine.CreateObject("Reference")->transform();
    manager->player = reference;
    root = engine.CreateObject("Network");
    root->SetActive(false);
  }

  // A road through the points, its nodes named "1", "2", ... and linked to each other.
  VehiclePath* Road(const std::string& name, const std::vector<Vector3>& points) {
    GameObject* road = engine.CreateObject(name, &root->transform());
    for (const Vector3& p : points) {
      GameObject* node = engine.CreateObject("n", &road->transform());
      node->layer = kNodeLayer;
      node->transform().SetPosition(p);
      auto* trigger = node->AddComponent<SphereCollider>();
      trigger->isTrigger = true;
      trigger->radius = 1;
    }
    auto* path = road->AddComponent<VehiclePath>();
    path->Refresh();
    return path;
  }
  static Node* At(VehiclePath* road, int number) {
    return road->transform().Find(std::to_string(number))->gameObject().GetComponent<Node>();
  }
  WaysControl* Junction(const std::string& name, Vector3 at) {
    GameObject* object = engine.CreateObject(name, &root->transform());
    object->transform().SetPosition(at);
    return object->AddComponent<WaysControl>();
  }
  // Wakes the network and runs its first frame.
  void Wake() {
    root->SetActive(true);
    engine.RunFrames(1);
  }

  Engine engine;
  GameObject* ground = nullptr;
  AIContoller* manager = nullptr;
  Transform* reference = nullptr;
  GameObject* root = nullptr;
};

}  // namespace cc::test
