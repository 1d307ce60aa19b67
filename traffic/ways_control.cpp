/*
 * Runs the lights of a junction in three stages: the junction's timers pick a phase,
 * `TrafficController` writes it into the `trafficMode` of the end nodes, and each light post reads
 * it back from its own node. The nodes are the only link between the two classes. `Awake` marks
 * the road ends, `Start` looks up their nodes, which the controller needs before it can write, and
 * `Update` then moves the cycle on.
 */
#include "traffic/ways_control.h"

#include "engine/core/mathf.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "traffic/ai_contoller.h"

namespace cc {

static const auto waysRegistration = Register<WaysControl>("WaysControl")
                                         .Field("ways", &WaysControl::ways)
                                         .Field("TCActive", &WaysControl::TCActive)
                                         .Field("TrafficNumber", &WaysControl::TrafficNumber)
                                         .Field("trafficNumbers", &WaysControl::trafficNumbers)
                                         .Field("TrafficTime", &WaysControl::TrafficTime)
                                         .Field("TrafficWays", &WaysControl::TrafficWays)
                                         .Field("way1", &WaysControl::way1)
                                         .Field("way2", &WaysControl::way2)
                                         .Field("way3", &WaysControl::way3)
                                         .Field("way4", &WaysControl::way4)
                                         .Field("way1Mode", &WaysControl::way1Mode)
                                         .Field("way2Mode", &WaysControl::way2Mode)
                                         .Field("way3Mode", &WaysControl::way3Mode)
                                         .Field("way4Mode", &WaysControl::way4Mode)
                                         .Field("trafficMode", &WaysControl::trafficMode)
                                         .Field("stopDistance", &WaysControl::stopDistance)
                                         .Method("TrafficController", &WaysControl::TrafficController);

static const auto lightRegistration = Register<TrafficLight>("TrafficLight")
                                          .Field("currentNode", &TrafficLight::currentNode)
                                          .Field("redLight", &TrafficLight::redLight)
                                          .Field("yellowLight", &TrafficLight::yellowLight)
                                          .Field("greenLight", &TrafficLight::greenLight);

// The distance from the traffic reference point, or nothing when there is none.
static bool FarFromReference(const Vector3& where, float range) {
  // With no manager or no `player` the answer is false, so the cycle runs and the lamps stay in
  // use. A distance of exactly `range` still counts as near.
  AIContoller* manager = AIContoller::manager.Get();
  if (!manager || !manager->player) return false;
  return mathf::Distance(manager->player->position(), where) > range;
}

Transform* WaysControl::Way(int n) const {
  switch (n) {
    case 1: return way1.Get();
    case 2: return way2.Get();
    case 3: return way3.Get();
    case 4: return way4.Get();
    default: return nullptr;
  }
}

int WaysControl::WayMode(int n) const {
  switch (n) {
    case 1: return way1Mode;
    case 2: return way2Mode;
    case 3: return way3Mode;
    case 4: return way4Mode;
    default: return 0;
  }
}

void WaysControl::Awake() {
  // Before any road copies its first node's mark, so the junction's mark spreads along it.
  for (int n = 1; n <= 4; ++n) {
    Transform* end = Way(n);
    // `ways` cuts off the unused ends: with 3, a `way4` that is set gets no mark.
    if (!end || ways < n) continue;
    if (Node* node = end->gameObject().GetComponent<Node>()) node->mode = WayMode(n) == 1 ? "TwoWay" : "OnWay";
  }
}

void WaysControl::Start() {
  for (int n = 1; n <= 4; ++n)
    if (Transform* end = Way(n)) waysConnected[static_cast<std::size_t>(n - 1)] = end->gameObject().GetComponent<Node>();
  // Must be full before the `TrafficController` call below, which takes any other value for amber.
  TrafficWaitTimer = kAmberTime;
  if (TCActive) {
    TrafficTimer = TrafficTime;
    TrafficController();
  }
}

void WaysControl::Update() {
  if (!TCActive) return;
  if (FarFromReference(transform().position(), kActiveRange)) return;  // frozen: timers and lamps stand still
  const float dt = Time::deltaTime();
  TrafficTimer = mathf::MoveTowards(TrafficTimer, 0, dt);
  // The exact tests against 0 work because `MoveTowards` stops on its target instead of passing
  // it. With `TrafficTime` at 20, green counts down for 20 s; the frame that reaches 0 already
  // takes its first step off the amber timer, and once that is at 0 too, both are refilled for the
  // next phase.
  if (TrafficTimer == 0) {
    TrafficWaitTimer = mathf::MoveTowards(TrafficWaitTimer, 0, dt);
    if (TrafficWaitTimer == 0) {
      // With `TrafficWays` at 2 the phases go 1, 2, 1: at 2 the number drops to 0 and the next
      // line makes it 1.
      if (TrafficNumber >= TrafficWays) TrafficNumber = 0;
      TrafficNumber += 1;
      TrafficTimer = TrafficTime;
      TrafficWaitTimer = kAmberTime;
    }
  }
  TrafficController();
}

void WaysControl::TrafficController() {
  const int ends = static_cast<int>(trafficMode.size());
  // Each entry is a mask of road ends: 5 has bits 0 and 2 set, so it means ends 1 and 3. An end in
  // no mask is not written and keeps the mode it had.
  for (int i = 0; i < static_cast<int>(trafficNumbers.size()); ++i) {
    for (int j = 0; j < ends; ++j) {
      // Only four road ends exist, however long the scene made the list.
      if (j >= 4 || !(trafficNumbers[static_cast<std::size_t>(i)] & (1 << j))) continue;
      Node* node = waysConnected[static_cast<std::size_t>(j)].Get();
      if (!node) continue;
      // Amber goes to the ends of every phase, not just the one that was green. The timer leaves
      // `kAmberTime` only after green has run out, so an exact comparison is enough.
      if (TrafficWaitTimer != kAmberTime)
        node->trafficMode = TrafficMode::Wait;
      else
        node->trafficMode = i == TrafficNumber - 1 ? TrafficMode::Go : TrafficMode::Stop;
      node->trafficNode = true;
    }
  }
}

void TrafficLight::Start() {
  if (currentNode) nodeComponent = currentNode->gameObject().GetComponent<Node>();
}

// Touches a lamp only on a change, so the same state can be asked for every frame; an unset lamp
// is passed over.
static void Show(const Ref<GameObject>& lamp, bool on) {
  if (GameObject* object = lamp.Get(); object && object->activeSelf() != on) object->SetActive(on);
}

void TrafficLight::Update() {
  if (!currentNode) return;
  // Measured from the node, not from the light post.
  if (FarFromReference(currentNode->position(), kLitRange)) {
    Show(redLight, false);
    Show(yellowLight, false);
    Show(greenLight, false);
    return;
  }
  Node* node = nodeComponent.Get();
  // A target without a `Node` leaves the lamps as they are.
  if (!node) return;
  switch (node->trafficMode) {
    case TrafficMode::Go:
      Show(greenLight, true), Show(yellowLight, false), Show(redLight, false);
      break;
    case TrafficMode::Wait:
      Show(yellowLight, true), Show(greenLight, false), Show(redLight, false);
      break;
    case TrafficMode::Stop:
      Show(redLight, true), Show(greenLight, false), Show(yellowLight, false);
      break;
  }
}

}  // namespace cc
