#pragma once
// The traffic driver and shared state record every vehicle of the city carries beside its
// drive model.
//
// As a record it says who is at the wheel, carries the driver's three control outputs to the
// drive model, and carries the drive model's speed and gearbox state back for the driver and
// the driving HUD.
//
// As a driver (while the status is `AI`) it follows the road network node by node with a
// sideways lane offset, draws a road at each junction, stops for the lights, and watches the
// road with six short rays (five ahead, one behind) from `raycastPoint`: it slows down and
// steers away from what they hit, and when something is right in front it waits with the
// horn, brakes, then backs up with the steering reversed until a second passes clear.
#include <array>
#include <string>

#include "engine/core/component.h"
#include "engine/core/mathf.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "traffic/node.h"
#include "traffic/ways_control.h"

namespace cc {

class AudioSource;
class Rigidbody;
struct RaycastHit;

// Who drives a vehicle.
enum class VehicleStatus : int { EmptyOff = 0, EmptyOn = 1, AI = 2, Player = 3 };

class AIVehicle : public Behaviour {
 public:
  // ---- Shared record ----
  VehicleStatus vehicleStatus = VehicleStatus::Player;  // a vehicle placed without one is the player's
  bool AIActive = true;      // the traffic driver is in charge; the drive models keep it in step
  float AIAccel = 0;         // throttle, negative backs up
  float AISteer = 0;         // -1 .. 1
  bool AIBrake = false;
  float vehicleSpeed = 0;    // the drive model's speed figure, each physics step
  Ref<AudioSource> horn;     // handed over by the drive model when it is created

  // Gearbox mirror, refreshed only while the player drives.
  bool automaticGear = false;
  bool neutralGear = false;
  int currentGear = 0;
  float motorRPM = 0;
  float powerShift = 0;

  // ---- Traffic driver: per-template settings ----
  float forwardSpeed = 1;       // cruising figure: the throttle is forwardSpeed / 50
  float steerSpeed = 1;         // the steering output blends by steerSpeed / 3 per step
  float nextNodeDistance = 10;  // a node counts as reached this close
  float rayCastLentgh = 1;      // reach scale of the probes
  float rayCastBackLentgh = 1;  // reach of the backward probe, times rayCastLentgh
  float rayCastAngle = 1;       // sideways spread scale of the probes
  bool drawGozmos = true;       // editor drawing of the probes
  Ref<Transform> raycastPoint;  // frame of the probes, at the front; route distances are measured from it
  LayerMask layerMask{0};       // what the probes see

  // ---- Traffic driver: state ----
  bool trafficStop = false;     // held by a light this step; read by the probes of others
  Ref<Transform> currentNode;   // node or junction last reached
  Ref<Transform> lastNode;      // the node before currentNode; never taken again at a junction
  Ref<Transform> nextNode;      // node or junction being driven to
  WayMove wayMove = WayMove::Center;
  std::string myStatue;         // "PreviousPoint" along nextNode links, "NextPoint" along previousNode links
  bool oneWay = false;
  float widthDistance = 0;      // sideways offset of the aim point, to the right of the node line
  float minWidthDistance = 0;
  float maxWidthDistance = 0;   // node width last used for the offset
  float waitingTime = 0;
  float raycastSteer = 0;       // steering bias from the probes, degrees
  float currentFwdSpeed = 0;
  float stopTimer = 0;          // 0 .. 3 while braking blocked, 3 while backing up
  float targetAngle = 0;        // to the aim point, within ±65 degrees
  int randomWays = 0;
  bool wayActive = false;
  bool waysActive = false;      // the junction in currentNode has been handled
  bool RearGear = false;        // blocked: waiting, braking or backing up
  Ref<Transform> player;        // the traffic reference point
  Ref<Node> nodeComponenet;     // the Node of currentNode
  float hittingTimer = 0;       // time clear of every probe while blocked

  void Start() override;
  void FixedUpdate() override;

  // The route step: reaching nodes, junction choices, the lights and the lane.
  void AIControl();
  // The junction choice: a road end of the junction in currentNode other than lastNode.
  Transform* RandomWay(Transform* node, int maxWays);
  // Draws a new lane offset when the node's width differs from the last one used.
  void widthDistanceRefrash(Node* node);

  // One probe: origin x along raycastPoint's right, direction (a, 0, b) before the scales.
  struct Probe {
    float x, a, b;
    enum Kind { Left, Centre, Right, Back } kind;
  };
  // The six probes, in casting order.
  std::array<Probe, 6> Probes() const;

 private:
  void Block(float lo, float hi);
  bool CastProbe(const Probe& probe, RaycastHit& hit) const;
  void Remember(Transform* node);

  Ref<Rigidbody> body_;  // this vehicle's own body, which the probes look past

  // What currentNode carries, looked up once each time it changes.
  Ref<Transform> seenNode_;
  Ref<WaysControl> junction_;
};

}  // namespace cc
