#include "traffic/ai_vehicle.h"

#include <charconv>

#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "traffic/ai_contoller.h"
#include "traffic/ways_control.h"

namespace cc {

static const Enum<VehicleStatus> vehicleStatuses{{"EmptyOff", VehicleStatus::EmptyOff},
                                                 {"EmptyOn", VehicleStatus::EmptyOn},
                                                 {"AI", VehicleStatus::AI},
                                                 {"Player", VehicleStatus::Player}};

static const auto registration = Register<AIVehicle>("AIVehicle")
                                     .Field("vehicleStatus", &AIVehicle::vehicleStatus)
                                     .Field("AIActive", &AIVehicle::AIActive)
                                     .Field("AIAccel", &AIVehicle::AIAccel)
                                     .Field("AISteer", &AIVehicle::AISteer)
                                     .Field("AIBrake", &AIVehicle::AIBrake)
                                     .Field("horn", &AIVehicle::horn)
                                     .Field("forwardSpeed", &AIVehicle::forwardSpeed)
                                     .Field("steerSpeed", &AIVehicle::steerSpeed)
                                     .Field("nextNodeDistance", &AIVehicle::nextNodeDistance)
                                     .Field("rayCastLentgh", &AIVehicle::rayCastLentgh)
                                     .Field("rayCastBackLentgh", &AIVehicle::rayCastBackLentgh)
                                     .Field("rayCastAngle", &AIVehicle::rayCastAngle)
                                     .Field("drawGozmos", &AIVehicle::drawGozmos)
                                     .Field("raycastPoint", &AIVehicle::raycastPoint)
                                     .Field("layerMask", &AIVehicle::layerMask)
                                     .Field("currentNode", &AIVehicle::currentNode)
                                     .Field("nextNode", &AIVehicle::nextNode)
                                     .Field("wayMove", &AIVehicle::wayMove)
                                     .Field("myStatue", &AIVehicle::myStatue);

namespace {

// x + (y - x)·s with s = 3t² - 2t³, t clamped to [0, 1].
float SmoothBlend(float x, float y, float t) {
  t = mathf::Clamp01(t);
  return x + (y - x) * (t * t * (3 - 2 * t));
}

// A road end's name read as a whole number; 0 when it is not one.
int WholeNumber(const std::string& text) {
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

}  // namespace

std::array<AIVehicle::Probe, 6> AIVehicle::Probes() const {
  // The back probe points the other way: its b is the negative of its factor.
  return {{{-1, -1, 7, Probe::Left},
           {0, 0, 10, Probe::Centre},
           {1, 1, 7, Probe::Right},
           {-1, -3, 6, Probe::Left},
           {0, 0, -rayCastBackLentgh, Probe::Back},
           {1, 3, 6, Probe::Right}}};
}

void AIVehicle::Start() {
  body_ = GetComponent<Rigidbody>();
  if (AIContoller* manager = AIContoller::manager.Get()) player = manager->player;
  currentFwdSpeed = forwardSpeed;
  AIActive = vehicleStatus == VehicleStatus::AI;
  if (AIActive && currentNode)
    if (Node* node = currentNode->gameObject().GetComponent<Node>(); node && node->mode == "OnWay") oneWay = true;
}

void AIVehicle::Block(float lo, float hi) {
  // A block during a block starts no new wait.
  if (waitingTime == 0 && !RearGear) {
    waitingTime = Random::Range(lo, hi);
    if (AudioSource* h = horn.Get()) h->Play();
  }
  RearGear = true;
}

bool AIVehicle::CastProbe(const Probe& probe, RaycastHit& hit) const {
  const Transform& frame = raycastPoint ? *raycastPoint : transform();
  const Quaternion rotation = frame.rotation();
  const Vector3 origin = frame.position() + rotation * Vector3(probe.x, 0, 0);
  const Vector3 direction = rotation * Vector3(probe.a * rayCastAngle, 0, probe.b * rayCastLentgh);
  const float reach = std::fabs(probe.b * rayCastLentgh);
  const int mask = static_cast<int>(layerMask.value);
  // Triggers (door-handle volumes, mission zones, the nodes themselves) are no obstacles, and
  // the probes look past this vehicle's own body (the back probe always runs into it).
  if (!Physics::Raycast(origin, direction, hit, reach, mask, QueryTriggerInteraction::Ignore, body_.Get())) return false;
  if (!hit.transform->IsChildOf(transform())) return true;
  // A part of this vehicle with no share in its body (or a vehicle without one): what counts
  // is the first thing beyond every part of it.
  for (const RaycastHit& h : Physics::RaycastAll(origin, direction, reach, mask, QueryTriggerInteraction::Ignore)) {
    if (h.transform->IsChildOf(transform())) continue;
    hit = h;
    return true;
  }
  return false;
}

void AIVehicle::FixedUpdate() {
  if (!AIActive) return;
  const float dt = Time::fixedDeltaTime();

  // 1. Fresh outputs for this step.
  AIBrake = false;
  trafficStop = false;
  currentFwdSpeed = forwardSpeed;
  if (raycastSteer != 0) raycastSteer = SmoothBlend(raycastSteer, 0, dt * 10);

  // 2, 3. The probes.
  float left = 0, right = 0;
  bool anyHit = false;
  const Quaternion myRotation = transform().rotation();
  for (const Probe& probe : Probes()) {
    RaycastHit hit;
    if (!CastProbe(probe, hit)) continue;
    const float d = hit.distance;
    switch (probe.kind) {
      case Probe::Left:
        if (vehicleSpeed > 10) currentFwdSpeed -= 1;
        left = 10 - d;
        if (d < 0.5f) Block(2, 5);
        break;
      case Probe::Right:
        if (vehicleSpeed > 10) currentFwdSpeed -= 1;
        right = d - 10;
        if (d < 0.5f) Block(2.5f, 5);
        break;
      case Probe::Centre:
        if (d < 10 * 0.5f) Block(5, 10);  // fixed, whatever the reach scale
        left = 5;
        break;
      case Probe::Back:
        if (vehicleSpeed > 0) AIBrake = true;
        break;
    }
    // Queue behind a car that is held by a light and faces about the same way.
    if (AIVehicle* other = hit.transform->gameObject().GetComponentInParent<AIVehicle>();
        other && other->trafficStop && std::fabs(glm::dot(myRotation, other->transform().rotation())) > 0.5f)
      AIBrake = other->AIBrake;
    anyHit = true;
  }

  // 4. Never run into the player.
  const Transform& frame = raycastPoint ? *raycastPoint : transform();
  if (Transform* reference = player.Get(); reference && mathf::Distance(frame.position(), reference->position()) < 5)
    AIBrake = true;

  // 5. Blocked: wait, then brake while anything is still in the way, then back up until a
  // whole second passes clear.
  if (RearGear) {
    if (waitingTime != 0) {
      waitingTime = mathf::MoveTowards(waitingTime, 0, dt);
    } else if (anyHit) {
      if (stopTimer != 3) {
        stopTimer = mathf::MoveTowards(stopTimer, 3, dt);
        AIBrake = true;
      }
      hittingTimer = 0;
    } else {
      hittingTimer = mathf::MoveTowards(hittingTimer, 1, dt);
      if (hittingTimer == 1) {
        stopTimer = 0;
        RearGear = false;
      }
    }
  }

  // 6. Throttle: cruise, back up at half the figure, or nothing.
  if (!AIBrake && !RearGear)
    AIAccel = currentFwdSpeed / 50;
  else
    AIAccel = stopTimer == 3 ? currentFwdSpeed / -100 : 0;

  // 7, 8. Steering: the probes' bias, then the output toward last step's aim, reversed while
  // blocked.
  raycastSteer = SmoothBlend(raycastSteer, (left + right) * 50, dt * 5);
  AISteer = SmoothBlend(AISteer, stopTimer != 0 ? targetAngle / -40 : targetAngle / 60, steerSpeed / 3);

  // 9. The route.
  AIControl();

  // 10. Aim at the next node, widthDistance to the right of the node line.
  if (Transform* target = nextNode.Get(); target && target != currentNode.Get()) {
    const Vector3 v = transform().InverseTransformPoint(target->position());
    targetAngle = mathf::Clamp(std::atan2(v.x + widthDistance, v.z) * 57.29578f + raycastSteer, -65.0f, 65.0f);
  } else if (currentNode) {
    // Nowhere to go on: the road ended without a junction, or the junction offers no road
    // but the one we came by. Hold there, wheels straight.
    AIBrake = true;
    AIAccel = 0;
    targetAngle = 0;
  }
}

void AIVehicle::Remember(Transform* node) {
  seenNode_ = node;
  junction_ = node ? node->gameObject().GetComponent<WaysControl>() : nullptr;
  nodeComponenet = node && !junction_ ? node->gameObject().GetComponent<Node>() : nullptr;
}

void AIVehicle::AIControl() {
  // 1. Reaching the target.
  const Transform& frame = raycastPoint ? *raycastPoint : transform();
  if (Transform* target = nextNode.Get();
      target && mathf::Distance(frame.position(), target->position()) < nextNodeDistance && currentNode != nextNode)
    currentNode = target;

  // 2. Nowhere yet.
  Transform* node = currentNode.Get();
  if (!node) return;
  if (seenNode_.Get() != node) Remember(node);

  // 3. At a junction: choose once.
  if (WaysControl* junction = junction_.Get()) {
    if (waysActive) return;
    nextNode = RandomWay(nextNode.Get(), junction->ways);
    waysActive = true;
    return;
  }

  // 4. The lane, and the light for traffic going our way.
  Node* here = nodeComponenet.Get();
  widthDistanceRefrash(here);
  if (here && here->trafficMode != TrafficMode::Go &&
      ((here->nodeState == "NextPoint" && myStatue == "PreviousPoint") ||
       (here->nodeState == "PreviousPoint" && myStatue == "NextPoint"))) {
    trafficStop = true;
    AIBrake = true;
  }

  // 5. On along the road.
  if (here) {
    if (wayMove == WayMove::Left) {
      lastNode = node;
      nextNode = here->previousNode;
    } else if (wayMove == WayMove::Right) {
      lastNode = node;
      nextNode = here->nextNode;
    }
  }

  // 6.
  waysActive = false;
}

Transform* AIVehicle::RandomWay(Transform* node, int maxWays) {
  Transform* result = node;
  if (maxWays == 1) {
    randomWays = 1;
  } else if (WaysControl* junction = junction_.Get()) {
    // Draw among the road ends in use that are set and are not the one we came from; a
    // junction that offers none keeps the vehicle on the junction itself.
    std::array<int, 4> candidates{};
    int count = 0;
    for (int r = 1; r <= std::min(maxWays, 4); ++r) {
      Transform* end = junction->Way(r);
      if (end && end != lastNode.Get()) candidates[static_cast<std::size_t>(count++)] = r;
    }
    wayActive = false;
    if (count > 0) {
      const int r = candidates[static_cast<std::size_t>(Random::Range(0, count))];
      randomWays = r;
      Transform* end = junction->Way(r);
      oneWay = junction->WayMode(r) == 0;
      wayMove = WholeNumber(end->gameObject().name) >= 2 ? WayMove::Left : WayMove::Right;
      if (Node* endNode = end->gameObject().GetComponent<Node>()) myStatue = endNode->nodeState;
      wayActive = true;
      result = end;
    }
  }
  maxWidthDistance -= 0.1f;  // the next lane refresh draws anew
  if (Transform* previous = lastNode.Get()) widthDistanceRefrash(previous->gameObject().GetComponent<Node>());
  return result;
}

void AIVehicle::widthDistanceRefrash(Node* node) {
  if (!node) return;
  const float w = node->widthDistance;
  if (oneWay) {
    if (maxWidthDistance == w) return;
    maxWidthDistance = w;
    widthDistance = Random::Range(-w, w);
  } else {
    minWidthDistance = 3;
    const float c = mathf::Clamp(w, 3.0f, 20.0f);
    if (maxWidthDistance == c) return;
    maxWidthDistance = c;
    widthDistance = Random::Range(3.0f, c);
  }
}

}  // namespace cc
