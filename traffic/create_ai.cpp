/*
 * Fills the surroundings with traffic on a timer, under the limits held by the traffic manager. In
 * a MoveTrafficCars cycle each enabled kind either tries to spawn or counts its timer down;
 * vehicles go to road nodes, pedestrians to sampled navigation points. The manager's count goes up
 * only after the checks have passed. A new vehicle is then handed its node, direction and lane,
 * from which its AIVehicle component drives on.
 */
#include "traffic/create_ai.h"

#include "engine/core/engine.h"
#include "engine/core/random.h"
#include "engine/core/registry.h"
#include "engine/nav/navigation_system.h"
#include "engine/physics/physics.h"
#include "traffic/ai_contoller.h"
#include "traffic/ai_vehicle.h"
#include "traffic/node.h"

namespace cc {

static const auto registration = Register<CreateAI>("CreateAI")
                                     .Field("nodeMask", &CreateAI::nodeMask)
                                     .Field("InstantiateTime", &CreateAI::InstantiateTime)
                                     .Field("createVehicles", &CreateAI::createVehicles)
                                     .Field("createHumans", &CreateAI::createHumans)
                                     .Method("MoveTrafficCars", &CreateAI::MoveTrafficCars);

void CreateAI::Awake() {
  AICScript = AIContoller::manager.Get();
  InvokeRepeating(&CreateAI::MoveTrafficCars, kFirstCycle, kCyclePeriod);
}

template <class T>
static const T* Draw(const std::vector<T>& list) {
  // An empty list has no valid index, hence null. Random::Range on integers leaves out its upper
  // bound, so size() itself is never drawn.
  if (list.empty()) return nullptr;
  return &list[static_cast<std::size_t>(Random::Range(0, static_cast<int>(list.size())))];
}

void CreateAI::MoveTrafficCars() {
  AIContoller* manager = AIContoller::manager.Get();
  if (!manager) return;

  // The timers count down by the cycle's period: with InstantiateTime 2 a kind spawns at
  // most every other cycle.
  if (createHumans && !manager->humansPrefabs.empty()) {
    // MoveTowards stops exactly on 0, so the equality test is met. From 2 the next cycle reaches 0
    // and the one after tries again, 10 s between attempts; from 7 it would go 2, 0 and take 15 s.
    if (humanTimer == 0) {
      CeateAIHuman(*Draw(manager->humansPrefabs));
      humanTimer = InstantiateTime;
    } else {
      humanTimer = mathf::MoveTowards(humanTimer, 0, kCyclePeriod);
    }
  }

  if (createVehicles) {
    if (vehicleTimer == 0) {
      const Vector3 here = transform().position();
      for (Collider* collider : Physics::OverlapSphere(here, kSearchRadius, static_cast<int>(nodeMask.value))) {
        const float d = mathf::Distance(here, collider->transform().position());
        // Measured to the node's own position, while the search goes by its collider; a node at
        // exactly 200 or 250 is left out.
        if (!(d > kRingInner && d < kRingOuter)) continue;
        Node* node = collider->gameObject().GetComponent<Node>();
        if (!node || manager->vehiclesPrefabs.empty()) continue;
        // The loop goes on after a spawn, so one cycle can place several vehicles, up to the
        // limit. With no node in the ring the timer stays 0 and the next cycle searches again.
        InstantiateVehicle(node);
        vehicleTimer = InstantiateTime;  // also when the spot was taken or the count full
      }
    } else {
      vehicleTimer = mathf::MoveTowards(vehicleTimer, 0, kCyclePeriod);
    }
  }
}

static bool Tagged(const Collider& c, std::string_view tag) { return c.gameObject().CompareTag(tag); }

void CreateAI::InstantiateVehicle(Node* CurrentNode) {
  AIContoller* manager = AIContoller::manager.Get();
  if (!CurrentNode || !manager) return;
  const Vector3 at = CurrentNode->transform().position();

  // 1. Free: no vehicle within offsetDistance.
  bool free = true;
  for (Collider* c : Physics::OverlapSphere(at, offsetDistance, Physics::AllLayers))
    if (Tagged(*c, "Vehicle")) free = false;

  // 2, 3.
  const auto* drawn = Draw(manager->vehiclesPrefabs);
  // Inside this class the member AIVehicle hides the component type of the same name, which is why
  // the type is written cc::AIVehicle below.
  AIVehicle = drawn ? *drawn : nullptr;
  if (!AIVehicle || !free || manager->currentVehicles >= manager->maxVehicles) return;

  // 4. The road under the node.
  RaycastHit ground;
  // Tested before the count is raised, so a node with no ground under it uses up no place.
  if (!Physics::Raycast(at, Vector3(0, -1, 0), ground)) return;

  // 5.
  manager->currentVehicles += 1;
  GameObject* vehicle = Instantiate(*AIVehicle, ground.point + Vector3(0, 0.5f, 0), mathf::Identity());
  AiVehicleCreated = vehicle;
  vehicle->name = "AIVehicle";

  // 6. Direction and lane.
  auto* driver = vehicle->GetComponent<cc::AIVehicle>();
  if (!driver) return;
  Transform& body = vehicle->transform();
  const float w = CurrentNode->widthDistance;
  auto face = [&body](const Ref<Transform>& toward) {
    if (!toward) return;
    Vector3 ahead = toward->position() - body.position();
    ahead.y = 0;  // turn about the vertical only: the car stays level on its wheels
    // A target straight above or below leaves a zero vector, which gives no direction to look
    // along; the rotation then stays as it is.
    if (mathf::SqrMagnitude(ahead) > 0) body.SetRotation(mathf::LookRotation(ahead));
  };
  driver->currentNode = &CurrentNode->transform();
  if (CurrentNode->mode == "TwoWay") {
    randomWay = Random::Range(1, 3);
    // wayMove, myStatue and the facing must agree: for Left, AIControl follows the previousNode
    // links, and "NextPoint" makes the car obey lights on "PreviousPoint" nodes.
    if (randomWay == 1) {
      driver->wayMove = WayMove::Left;
      driver->myStatue = "NextPoint";
      face(CurrentNode->previousNode);
      driver->nextNode = CurrentNode->nextNode;
    } else {
      driver->wayMove = WayMove::Right;
      driver->myStatue = "PreviousPoint";
      face(CurrentNode->nextNode);
      driver->nextNode = CurrentNode->previousNode;
    }
    // Must follow the turn, because the shift is along the car's own right: with w = 4 the two
    // directions end up 4 units to opposite sides of the node line.
    body.SetPosition(body.TransformPoint(Vector3(w, 0, 0)));
  } else {
    driver->wayMove = WayMove::Right;
    driver->myStatue = "PreviousPoint";
    face(CurrentNode->nextNode);
    driver->nextNode = CurrentNode->nextNode;
    // Either side of the line will do where all traffic runs one way; with w = 4 the halved draw
    // puts the car within 2 units of it.
    const float r = Random::Range(-w, w);
    body.SetPosition(body.TransformPoint(Vector3(r * 0.5f, 0, 0)));
  }
}

void CreateAI::CeateAIHuman(const std::shared_ptr<Prefab>& AIHuman) {
  AIContoller* manager = AIContoller::manager.Get();
  if (!manager) return;
  // 1, 2. A walkable point near a random one within reach.
  const Vector3 p = transform().position() + Random::insideUnitSphere() * kHumanRange;
  NavMeshHit hit;
  // The sampled point may lie up to kHumanRange from `p`, which is itself up to that far from the
  // spawner.
  if (!NavMesh::SamplePosition(p, hit, kHumanRange, NavMesh::AllAreas)) return;
  // 3. Free of pedestrians and vehicles.
  for (Collider* c : Physics::OverlapSphere(hit.position, kHumanFreeRadius, Physics::AllLayers))
    if (Tagged(*c, "Human") || Tagged(*c, "Vehicle")) return;
  // 4.
  if (!AIHuman || manager->currentHumans >= manager->maxHumans) return;
  manager->currentHumans += 1;
  Instantiate(*AIHuman, hit.position, mathf::Identity());
}

}  // namespace cc
