/*
 * Turns the vehicle's contacts into game events: collisions convert speed into damage, and
 * triggers wake pedestrians, take cash or finish objectives. A passenger zone starts a chain of
 * timed sequences, in which PassengerGetInOutVehicle parks the car and then runs DoorsOperation
 * and SetParentNow side by side. DoorsOperation and FixedUpdate pass the door cycle back and forth
 * through doorOpen, doorClose, doorOnce and passengerDoorCount, and its Reset step reports the
 * objective. SetParentNow leads to DisableKinematic, which frees the car and lets the next zone be
 * served.
 */
#include "missions/tag_detector.h"

#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/core/layers.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/physics/physics.h"
#include "engine/platform/minimap.h"
#include "engine/platform/screen_fade.h"
#include "hostiles/civilians_ai.h"
#include "hostiles/enemy_fire_grounded1.h"
#include "hostiles/enemy_fire_grounded_robot.h"
#include "hostiles/spooky_runner.h"
#include "missions/game_manager.h"
#include "missions/ui_manager.h"
#include "vehicles/bike_control.h"
#include "vehicles/vehicle_components.h"
#include "vehicles/vehicle_control.h"

namespace cc {

static const auto registration = Register<TagDetector>("TagDetector")
                                     .Field("deadCashAmt", &TagDetector::deadCashAmt)
                                     .Method("Disable", &TagDetector::Disable)
                                     .Method("DisableKinematic", &TagDetector::DisableKinematic);

namespace {
// The layers the detector tells apart.
struct DetectorLayers {
  int robot = Layers::Get("Robot");
  int runner = Layers::Get("Runner");
  int civilian = Layers::Get("Civilian");
  int cash = Layers::Get("Cash");
};
// The layer numbers are looked up on the first call and kept, so nothing asks for them during
// static initialisation.
const DetectorLayers& Layer() {
  static const DetectorLayers layers;
  return layers;
}
}  // namespace

// Asks the director what the player controls now instead of using this component's own object, so
// the answer can change between two steps of a sequence. Null without a director or an active
// player.
GameObject* TagDetector::Vehicle() const {
  return GameManager::instance ? GameManager::instance->activePlayer.Get() : nullptr;
}

// Null for a vehicle without CarComponents or with no door set. Callers skip only the turning of
// the door then; the door cycle keeps its timing.
Transform* TagDetector::PassengerDoor() const {
  GameObject* vehicle = Vehicle();
  CarComponents* car = vehicle ? vehicle->GetComponent<CarComponents>() : nullptr;
  return car ? car->passengerDoor.Get() : nullptr;
}

// The limits are exclusive and the damage is flat: a car at exactly 50 deals 0, at 51 or at 120 it
// deals 50.
float TagDetector::RobotDamage(bool isCar, float speed) {
  if (isCar) return speed > 50 ? 50.0f : 0.0f;
  return speed > 30 ? 40.0f : 0.0f;
}

// Damage jumps at the limit instead of growing from zero: 25 gives 0, 26 gives 52.
float TagDetector::RunnerDamage(float speed) { return speed > 25 ? 2 * speed : 0.0f; }

void TagDetector::OnCollisionEnter(const Collision& collision) {
  if (!collision.gameObject) return;
  GameObject& other = *collision.gameObject;
  GameManager* director = GameManager::instance.Get();
  if (other.CompareTag("SeaWater") && director) director->ReducePlayerHealth(200, false);
  if (other.CompareTag("Playerhealthincrease")) {
    if (director) director->UpdatePlayerHealth();
    Destroy(&other);
  }
  if (other.layer != Layer().runner && other.layer != Layer().robot) return;
  // A car is looked for first and a motorbike only if there is none; the choice decides both the
  // speed read and the robot damage rule.
  VehicleControl* car = GetComponent<VehicleControl>();
  BikeControl* bike = car ? nullptr : GetComponent<BikeControl>();
  if (!car && !bike) return;
  const float speed = car ? car->speed : bike->speed;
  if (other.layer == Layer().runner) {
    if (float damage = RunnerDamage(speed); damage > 0)
      if (SpookyRunner* runner = other.GetComponent<SpookyRunner>()) runner->ReduceEnemyHealth(damage);
  } else if (float damage = RobotDamage(car != nullptr, speed); damage > 0) {
    if (EnemyFireGroundedRobot* robot = other.GetComponent<EnemyFireGroundedRobot>())
      robot->ReduceEnemyHealth(damage);
    else if (EnemyFireGrounded1* gunman = other.GetComponent<EnemyFireGrounded1>())  // on the robots' layer too
      gunman->ReduceEnemy(damage);
  }
}

// Each part is optional, so a pedestrian lacking one still has the others switched. OnTriggerEnter
// passes true and OnTriggerExit false.
static void SetPedestrianAwake(GameObject& pedestrian, bool awake) {
  if (CiviliansAI* brain = pedestrian.GetComponent<CiviliansAI>()) brain->SetEnabled(awake);
  if (NavMeshAgent* agent = pedestrian.GetComponent<NavMeshAgent>()) agent->SetEnabled(awake);
  if (Animator* anim = pedestrian.GetComponent<Animator>()) anim->SetBool("walk", awake);
}

void TagDetector::OnTriggerEnter(Collider& otherCollider) {
  GameObject& other = otherCollider.gameObject();
  GameManager* director = GameManager::instance.Get();
  if (other.layer == Layer().cash) {
    Destroy(&other);
    if (director && director->uiManRef) director->uiManRef->AddCivilianKillCash(deadCashAmt);
  } else if (other.layer == Layer().civilian) {
    SetPedestrianAwake(other, true);
  }

  std::string direction;
  if (other.CompareTag("PickPackage") || other.CompareTag("DropPackage") || other.CompareTag("SafeLocation")) {
    // Hidden at once, so the same zone cannot finish a second objective.
    other.SetActive(false);
    MinimapMarker::Remove(&other);
    if (director) {
      director->updateOnce = true;
      director->UpdateObjective();
    }
    return;
  }
  GameObject* vehicle = Vehicle();
  const bool isCar = vehicle && vehicle->GetComponent<CarComponents>();
  if (other.CompareTag("PickPassenger")) {
    if (!isCar) {
      if (director && director->uiManRef && director->uiManRef->notCarText) director->uiManRef->notCarText->SetActive(true);
      Invoke(&TagDetector::Disable, 3);
      return;
    }
    direction = "getin";
  } else if (other.CompareTag("DropPassenger")) {
    // Needs the passenger that a pick-up stored on this same component, so a vehicle that has
    // carried nobody passes the zone without effect.
    if (!isCar || !passengerAnim) return;
    direction = "getout";
  } else {
    return;
  }
  // Every collider of the car that reaches the zone reports it, and so does the passenger once
  // seated; one pick-up or drop-off at a time, or a second door cycle would finish the next
  // objective too.
  if (passengerRoutine) return;
  // Set before the sequence starts, because its first step waits half a second and further
  // contacts can arrive in that time.
  passengerRoutine = true;
  if (ScreenFade* fade = ScreenFade::Current()) fade->FadeIn(0.3f);
  StartSequence(PassengerGetInOutVehicle(direction, &other));
}

void TagDetector::OnTriggerExit(Collider& otherCollider) {
  GameObject& other = otherCollider.gameObject();
  if (other.layer == Layer().civilian) SetPedestrianAwake(other, false);
}

void TagDetector::Disable() {
  GameManager* director = GameManager::instance.Get();
  if (director && director->uiManRef && director->uiManRef->notCarText) director->uiManRef->notCarText->SetActive(false);
}

// Last step of a pick-up or drop-off, scheduled by SetParentNow. The flag is cleared first, so new
// zones are accepted even if there is no vehicle left to release.
void TagDetector::DisableKinematic() {
  passengerRoutine = false;
  if (GameObject* vehicle = Vehicle())
    if (Rigidbody* body = vehicle->GetComponent<Rigidbody>()) body->isKinematic = false;
}

// Times from entering the zone, give or take a frame: the car is placed at 0.5 s. On a pick-up the
// door opens at 3.5 s and starts to shut at 5.5 s, as the passenger is seated; the objective is
// reported at 7.5 s, about when the car is released. On a drop-off the door opens at 2.5 s and
// shuts from 4.5 s, the passenger changes parent at 5.5 s, the objective is reported at 6.5 s and
// the car is released at 7.5 s.
Sequence TagDetector::PassengerGetInOutVehicle(std::string getIn, Ref<GameObject> other) {
  co_await Wait(0.5f);
  GameObject* vehicle = Vehicle();
  GameManager* director = GameManager::instance.Get();
  // The vehicle or the zone may have gone during the wait; clearing the flag lets a later zone
  // start afresh.
  if (!vehicle || !other || (getIn != "getin" && getIn != "getout")) {
    passengerRoutine = false;
    co_return;
  }
  // Stop the vehicle on the marker while the screen is covered.
  if (Rigidbody* body = vehicle->GetComponent<Rigidbody>()) body->isKinematic = true;
  vehicle->transform().SetPositionAndRotation(other->transform().position(), other->transform().rotation());
  if (ScreenFade* fade = ScreenFade::Current()) fade->FadeOut(0.6f);
  if (getIn == "getin") {
    StartSequence(DoorsOperation("Open", 3, false));
    const int level = director ? director->levelNum : 0;
    GameObject* passenger = nullptr;
    // Missions 1 and 5 keep the passenger as the first child of the zone itself. The others keep
    // it as the first child of the mission object's second child, so the order of children in the
    // scene matters.
    if (level == 1 || level == 5) {
      if (other->transform().childCount() > 0) passenger = &other->transform().GetChild(0)->gameObject();
    } else if (director && director->activeLevel && director->activeLevel->transform().childCount() > 1) {
      Transform* group = director->activeLevel->transform().GetChild(1);
      if (group->childCount() > 0) passenger = &group->GetChild(0)->gameObject();
    }
    if (!passenger) co_return;
    passengerAnim = passenger->GetComponent<Animator>();
    if (passengerAnim) passengerAnim->SetTrigger("RunToCar");
    passenger->transform().SetLocalScale(Vector3(0.8f));
    // A rigid body of its own would keep the passenger from simply following the car once parented
    // to it.
    if (Rigidbody* body = passenger->GetComponent<Rigidbody>()) Destroy(body);
    MinimapMarker::Remove(other.Get());
    StartSequence(SetParentNow(passenger, vehicle, 5, true));
  } else {
    StartSequence(DoorsOperation("Open", 2, false));
    if (!passengerAnim) co_return;
    passengerAnim->SetTrigger("ExitCar");
    GameObject& passenger = passengerAnim->gameObject();
    passenger.transform().SetLocalScale(Vector3(0.8f));
    MinimapMarker::Remove(other.Get());
    // The passenger joins the objective a second before Reset hides the active one, so it
    // disappears with it if the objective has not changed. A null parent skips the move, but the
    // car is still released.
    StartSequence(SetParentNow(&passenger, director ? director->activeObjective.Get() : nullptr, 5, false));
  }
}

Sequence TagDetector::SetParentNow(Ref<GameObject> child, Ref<GameObject> parent, float delay, bool gettingInCar) {
  co_await Wait(delay);
  if (child && parent) {
    if (gettingInCar) {
      if (parent->transform().childCount() > 0) {
        // The seat holder is the car's first child; a jeep's back seat sits higher and wider.
        child->transform().SetParent(parent->transform().GetChild(0), true);
        VehicleControl* car = parent->GetComponent<VehicleControl>();
        child->transform().SetLocalPosition(car && car->isJeep ? Vector3(0.649f, -1.022f, -0.011f)
                                                               : Vector3(0.6f, -0.08f, 0.06f));
      }
    } else {
      child->transform().SetParent(&parent->transform(), true);
    }
  }
  // Stands outside the check above: if the passenger or the parent has gone, the car must still be
  // released and passengerRoutine cleared.
  Invoke(&TagDetector::DisableKinematic, 2);
}

// Changes the door state after `delay`; FixedUpdate does the turning. `update` makes the step
// count towards the cycle: the first Open passes false and leaves the count at 0, Close raises it
// to 1, and Reset returns it to 0 and finishes the objective.
Sequence TagDetector::DoorsOperation(std::string status, float delay, bool update) {
  co_await Wait(delay);
  if (status == "Open") {
    doorOpen = true;
    doorClose = false;
    if (update) passengerDoorCount++;
  } else if (status == "Close") {
    doorOpen = false;
    doorClose = true;
    if (update) passengerDoorCount++;
  } else if (status == "Reset") {
    doorOpen = false;
    doorClose = false;
    if (update) {
      passengerDoorCount = 0;
      GameManager* director = GameManager::instance.Get();
      if (director) {
        if (director->activeObjective) director->activeObjective->SetActive(false);
        director->updateOnce = true;
        director->UpdateObjective();
      }
    }
  }
  // Re-arms FixedUpdate, which may now schedule one follow-up for the new state.
  doorOnce = true;
}

void TagDetector::FixedUpdate() {
  // 300 degrees a second, so the 45 degree swing takes about 0.15 s whatever the physics step.
  const float step = 300 * Time::fixedDeltaTime();
  if (doorOpen) {
    if (Transform* door = PassengerDoor())
      door->SetLocalRotation(mathf::RotateTowards(door->localRotation(), mathf::Euler(0, -45, 0), step));
    // The state lasts for many physics steps, but its follow-up must be scheduled once. Without
    // doorOnce each step would start another sequence and the count would run past 1.
    if (doorOnce) {
      doorOnce = false;
      if (passengerDoorCount == 0)
        StartSequence(DoorsOperation("Close", 2, true));
      else if (passengerDoorCount == 1)
        StartSequence(DoorsOperation("Open", 0.1f, true));
    }
  } else if (doorClose) {
    if (Transform* door = PassengerDoor())
      door->SetLocalRotation(mathf::RotateTowards(door->localRotation(), mathf::Identity(), step));
    if (doorOnce) {
      doorOnce = false;
      // A count of 1 means the door has been opened and is now shutting, so the cycle ends 2 s
      // later.
      if (passengerDoorCount == 1)
        StartSequence(DoorsOperation("Reset", 2, true));
      else if (passengerDoorCount == 0)
        StartSequence(DoorsOperation("Open", 0.1f, true));
    }
  }
}

}  // namespace cc
