#pragma once
// The traffic spawner. Every 5 s it places traffic vehicles on free road nodes in a ring 200
// to 250 units around itself and a pedestrian on the walkable surface within about 200 units,
// as long as the traffic manager's counts stay under its limits. It spawns around its own
// position, so it rides on (or under) the traffic reference object.
#include <memory>

#include "engine/core/component.h"
#include "engine/core/mathf.h"
#include "engine/core/scene_file.h"

namespace cc {

class AIContoller;
class Node;

class CreateAI : public Behaviour {
 public:
  static constexpr float kCyclePeriod = 5;    // s between two spawner cycles
  static constexpr float kFirstCycle = 2;     // s after waking
  static constexpr float kSearchRadius = 300; // the node search
  static constexpr float kRingInner = 200;    // vehicles spawn strictly between these
  static constexpr float kRingOuter = 250;
  static constexpr float kHumanRange = 200;   // pedestrians spawn within about this
  static constexpr float kHumanFreeRadius = 25;

  LayerMask nodeMask;            // layers searched for node colliders
  float InstantiateTime = 2;     // a spawn timer's value after a spawn
  bool createVehicles = true;
  bool createHumans = true;

  void Awake() override;

  // Tries to create one traffic vehicle at the node.
  void InstantiateVehicle(Node* CurrentNode);
  // Tries to create one pedestrian from the template.
  void CeateAIHuman(const std::shared_ptr<Prefab>& AIHuman);
  // One spawner cycle.
  void MoveTrafficCars();

  float vehicleTimerValue() const { return vehicleTimer; }
  float humanTimerValue() const { return humanTimer; }
  GameObject* lastVehicleCreated() const { return AiVehicleCreated.Get(); }

 private:
  float vehicleTimer = 0;  // spawning only at exactly 0
  float humanTimer = 0;
  Ref<AIContoller> AICScript;
  Ref<GameObject> AiVehicleCreated;
  std::shared_ptr<Prefab> AIVehicle;  // the template drawn for the current vehicle spawn
  float offsetDistance = 25;          // free radius around a node for a vehicle spawn
  int randomWay = 0;
};

}  // namespace cc
