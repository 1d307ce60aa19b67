/*
 * Takes a character from walking to driving and back. Contact with a door handle, together with a
 * request, picks the vehicle and keeps its parts; after that Update advances the car or the bike
 * sequence frame by frame. Timed steps wait on how far the animation clip has played, and moving
 * on restarts the clip so that the next step counts from zero. While seated, the camera and the
 * vehicle's status are set for the player; the last step returns the player role to the character
 * and frees it from the vehicle.
 */
#include "vehicles/drive_vehicle.h"

#include "cameras/player_camera.h"
#include "cameras/vehicle_camera.h"
#include "engine/anim/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/nav/nav_mesh_obstacle.h"
#include "engine/physics/physics.h"
#include "gametypes/game_manager_base.h"
#include "locomotion/third_person_character.h"
#include "player/third_person_user_control.h"
#include "traffic/ai_contoller.h"
#include "traffic/ai_vehicle.h"
#include "vehicles/bike_control.h"
#include "vehicles/game_control.h"
#include "vehicles/vehicle_components.h"
#include "vehicles/vehicle_control.h"

namespace cc {

static const auto characterRecord =
    Record<CharacterComponents>("CharacterComponents")
        .Field("myRigidbody", &CharacterComponents::myRigidbody)
        .Field("myCollider", &CharacterComponents::myCollider)
        .Field("myNavMeshObstacle", &CharacterComponents::myNavMeshObstacle)
        .Field("myThirdPersonCharacter", &CharacterComponents::myThirdPersonCharacter)
        .Field("myThirdPersonUserControl", &CharacterComponents::myThirdPersonUserControl)
        .Field("tagDetector", &CharacterComponents::tagDetector);

static const auto registration = Register<DriveVehicle>("DriveVehicle")
                                     .Field("characterComponents", &DriveVehicle::characterComponents)
                                     .Method("ComponentsStatus", &DriveVehicle::ComponentsStatus);

// A door handle counts within about 2.65 units (squared distance 7).
static constexpr float kReachSquared = 7;

void DriveVehicle::Start() { m_Animator = GetComponent<Animator>(); }

// A scene without a GameControl counts as simple, so the keyboard works there. Past this test the
// manager may still be null, which is why OnTriggerStay checks it again before GetInVehicle.
static bool SimpleMode() {
  return !GameControl::manager || GameControl::manager->controlMode == ControlMode::simple;
}

void DriveVehicle::ShowGetInButton(bool show) {
  if (GameControl::manager && GameControl::manager->getInVehicle) GameControl::manager->getInVehicle->SetActive(show);
}

void DriveVehicle::OnTriggerStay(Collider& other) {
  if (!other.CompareTag("HandleTrigger")) return;
  if (mathf::SqrMagnitude(other.transform().position() - transform().position()) >= kReachSquared) return;
  ShowGetInButton(true);
  const bool asked = SimpleMode() ? Input::GetKey(KeyCode::F) : GameControl::driving;
  if (!asked) return;
  // Taken before the flags below are set: F held over several physics steps comes through here
  // repeatedly, and GetInVehicle is meant for the first pass of a visit only.
  const bool newVisit = !gettingOnCar && !gettingOnBike;
  GameObject& root = other.transform().root()->gameObject();
  CarComponents* car = root.GetComponent<CarComponents>();
  BikeComponents* bike = car ? nullptr : root.GetComponent<BikeComponents>();
  // A root with neither component leaves an earlier choice untouched. Otherwise both flags are
  // written, so just one is set, and a car wins when the root has both.
  if (car || bike) {
    m_AIVehicle = root.GetComponent<AIVehicle>();
    gettingOnCar = car != nullptr;
    gettingOnBike = bike != nullptr;
    ShowGetInButton(false);
  }
  if (car) {
    carComponents = car;
    m_VehicleControl = root.GetComponent<VehicleControl>();
    door = car->door;
    handleTrigger = car->handleTrigger;
    sitPoint = car->sitPoint;
  } else if (bike) {
    bikeComponents = bike;
    m_BikeControl = root.GetComponent<BikeControl>();
    handleTrigger = bike->handleTrigger;
    sitPoint = bike->sitPoint;
  }
  // With the keyboard, F is the get-in button: the bridge then hands the active-player role
  // to the vehicle as it does for an on-screen press (which has already made its request).
  if (newVisit && (gettingOnCar || gettingOnBike) && SimpleMode() && GameControl::manager)
    GameControl::manager->GetInVehicle();
}

void DriveVehicle::OnTriggerExit(Collider& other) {
  if (other.CompareTag("HandleTrigger")) ShowGetInButton(false);
}

void DriveVehicle::ComponentsStatus(bool active) {
  const CharacterComponents& c = characterComponents;
  if (c.myThirdPersonUserControl) c.myThirdPersonUserControl->SetEnabled(active);
  if (c.myThirdPersonCharacter) c.myThirdPersonCharacter->SetEnabled(active);
  if (c.myNavMeshObstacle) c.myNavMeshObstacle->SetEnabled(active);
  if (c.myCollider) c.myCollider->SetEnabled(active);
  if (c.tagDetector) c.tagDetector->SetEnabled(active);
  // A kinematic body is not moved by forces or gravity, so the sequences can place the character
  // through its transform.
  if (c.myRigidbody) c.myRigidbody->isKinematic = !active;
}

void DriveVehicle::Update() {
  if (gettingOnCar)
    CarSequence();
  else if (gettingOnBike)
    BikeSequence();
}

float DriveVehicle::ClipProgress() const {
  // 1 is one full play of the clip. Without an Animator the reading is 1, so the timed steps pass
  // in one frame each, while the walk to the handle and the wait for a request to leave still take
  // as long as they need.
  return m_Animator ? m_Animator->GetCurrentAnimatorStateInfo(0).normalizedTime : 1.0f;
}

void DriveVehicle::RestartClip() {
  if (!m_Animator) return;
  // Left out, the next step would still read the finished clip's progress and could end on its
  // first frame.
  m_Animator->Play(m_Animator->GetCurrentAnimatorStateInfo(0).name, 0, 0.0f);
}

bool DriveVehicle::MoveTo(const Transform& point) {
  Transform& me = transform();
  // One frame's share at 3 units and 250 degrees per second. From 1.5 units and 180 degrees away
  // the move takes 0.5 s and the turn 0.72 s, and the result is true once both are done. The
  // point's pose is read anew on each call, so a moving vehicle is followed.
  me.SetPosition(mathf::MoveTowards(me.position(), point.position(), 3 * Time::deltaTime()));
  me.SetRotation(mathf::RotateTowards(me.rotation(), point.rotation(), 250 * Time::deltaTime()));
  return mathf::Distance(me.position(), point.position()) < 1e-3f && mathf::Angle(me.rotation(), point.rotation()) < 0.1f;
}

void DriveVehicle::SwingDoor(float angle, float degreesPerSecond) {
  if (!door) return;
  door->SetLocalRotation(
      mathf::RotateTowards(door->localRotation(), mathf::Euler(0, angle, 0), degreesPerSecond * Time::deltaTime()));
}

bool DriveVehicle::LeaveRequested() const {
  if (!SimpleMode()) return !GameControl::driving;
  // F is the keyboard's get-out button, so it is not offered where the button is hidden: in a
  // car while an objective must be finished at the wheel.
  const GameManagerBase* director = GameManagerBase::instance.Get();
  if (gettingOnCar && director && director->StayAtTheWheel()) return false;
  return Input::GetKey(KeyCode::F);
}

void DriveVehicle::SitDown(Transform& vehicleRoot, const CameraViewSetting& views) {
  if (AIContoller::manager) {
    if (AIContoller::manager->playerCamera) AIContoller::manager->playerCamera->SetEnabled(false);
    if (VehicleCamera* cam = AIContoller::manager->vehicleCamera.Get()) {
      cam->cameraSwitchView = views.cameraViews;
      cam->distance = views.distance;
      cam->height = views.height;
      cam->Angle = views.Angle;
      cam->target = &vehicleRoot;
      cam->SetEnabled(true);
    }
  }
  if (m_AIVehicle) m_AIVehicle->vehicleStatus = VehicleStatus::Player;
  // Seated, the character keeps its place on the seat: its kinematic body would otherwise
  // hold the pose of the step before the vehicle moved.
  if (!seated_) {
    seated_ = true;
    // The first seated frame keeps the pose that the move to the seat ended in, relative to
    // sitPoint, the parent since WalkToHandle. StandUp clears seated_, so the next visit takes a
    // new pose.
    seatedLocalPosition_ = transform().localPosition();
    seatedLocalRotation_ = transform().localRotation();
  } else {
    transform().SetLocalPosition(seatedLocalPosition_);
    transform().SetLocalRotation(seatedLocalRotation_);
  }
}

// Runs on each frame of the last step, ahead of StandUp, so the camera and the player role change
// over while the character is still attached to the vehicle.
void DriveVehicle::BecomeActivePlayerOnFoot() {
  if (AIContoller::manager) {
    if (AIContoller::manager->playerCamera) AIContoller::manager->playerCamera->SetEnabled(true);
    if (AIContoller::manager->vehicleCamera) AIContoller::manager->vehicleCamera->SetEnabled(false);
  }
  // The vehicle stops taking part in missions; the character does again.
  if (GameManagerBase* director = GameManagerBase::instance) {
    if (m_AIVehicle) director->RemovePlayerDetector(m_AIVehicle->gameObject());
    director->activePlayer = &gameObject();
  }
}

void DriveVehicle::StandUp() {
  seated_ = false;
  transform().SetParent(nullptr, true);
  ComponentsStatus(true);
  // On a slope the vehicle leaves the character tilted: angles of (8, 120, 357) become (0, 120,
  // 0), upright with the same heading.
  const float heading = transform().eulerAngles().y;
  transform().SetEulerAngles(Vector3(0, heading, 0));
}

// Idle: the character takes its place on the vehicle (so it moves with it) and walks to
// the handle; there the visit's clip starts.
bool DriveVehicle::WalkToHandle(const char* statusParameter, const char* driveParameter, const char* state) {
  transform().SetParent(sitPoint.Get(), true);
  ComponentsStatus(false);
  if (!MoveTo(*handleTrigger)) return false;
  RestartClip();
  if (m_Animator) {
    m_Animator->SetFloat(statusParameter, 1);
    m_Animator->SetBool(driveParameter, true);
    m_Animator->Play(state, 0, 0.0f);
  }
  return true;
}

// The next step of the visit: its status value, and its clip from the start.
void DriveVehicle::NextStep(const char* statusParameter, float status) {
  // The status matches the enum value of the state the caller enters next, such as 2 for inCar or
  // for the bike's Sit.
  if (m_Animator) m_Animator->SetFloat(statusParameter, status);
  RestartClip();
}

// Seated: once the seat clip has played, a request to leave starts the way out and leaves
// the engine running.
bool DriveVehicle::GetUp(const char* statusParameter, float status) {
  // F is read as held, so without the wait for the clip the press that began the visit could end
  // it on the first seated frame.
  if (ClipProgress() < 1 || !LeaveRequested()) return false;
  NextStep(statusParameter, status);
  if (m_AIVehicle) m_AIVehicle->vehicleStatus = VehicleStatus::EmptyOn;
  return true;
}

void DriveVehicle::CarSequence() {
  if (!carComponents || !handleTrigger || !sitPoint) return;
  // Read once, before the step runs: a step that restarts the clip finishes this frame with the
  // old value, and its successor first sees the new one on the next frame.
  const float t = ClipProgress();
  AudioSource* openDoor = m_VehicleControl ? m_VehicleControl->carSounds.openDoor.Get() : nullptr;
  AudioSource* closeDoor = m_VehicleControl ? m_VehicleControl->carSounds.closeDoor.Get() : nullptr;
  switch (playerCarStatus) {
    case PlayerCarStatus::Idle:
      if (WalkToHandle("CarStatus", "DriveCar", "Drive Car")) {
        if (openDoor) openDoor->Play();
        playerCarStatus = PlayerCarStatus::OpenDoor;
      }
      break;
    case PlayerCarStatus::OpenDoor:
      if (t > 0.6f) SwingDoor(45, 300);
      if (t >= 1) {
        NextStep("CarStatus", 2);
        playerCarStatus = PlayerCarStatus::inCar;
      }
      break;
    case PlayerCarStatus::inCar:
      carComponents->driving = false;  // out goes the traffic driver
      // For the first 0.3 of the clip the character only turns to line up with sitPoint, its
      // parent; after that MoveTo slides it in and finishes what is left of the turn.
      if (t > 0.3f)
        MoveTo(*sitPoint);
      else
        transform().SetLocalRotation(mathf::RotateTowards(transform().localRotation(), mathf::Identity(),
                                                          500 * Time::deltaTime()));
      if (t >= 1) {
        NextStep("CarStatus", 3);
        playerCarStatus = PlayerCarStatus::RollDoor;
      }
      break;
    case PlayerCarStatus::RollDoor:
      if (t > 0.5f) SwingDoor(0, 250);
      if (t >= 1) {
        NextStep("CarStatus", 4);
        if (closeDoor) closeDoor->Play();
        playerCarStatus = PlayerCarStatus::Sit;
      }
      break;
    case PlayerCarStatus::Sit:
      SitDown(*carComponents->transform().root(), carComponents->cameraViewSetting);
      // Has to follow SitDown, which writes Player on each call. As the state leaves Sit in this
      // same frame, the EmptyOn set here is not overwritten.
      if (GetUp("CarStatus", 5)) {
        if (openDoor) openDoor->Play();
        playerCarStatus = PlayerCarStatus::OutCar;
      }
      break;
    case PlayerCarStatus::OutCar:
      // The door opens between 0.1 and 0.3 of the clip. 45 degrees at 250 per second need 0.18 s,
      // so it opens fully only if the clip lasts at least 0.9 s.
      if (t > 0.3f)
        MoveTo(*handleTrigger);
      else if (t > 0.1f)
        SwingDoor(45, 250);
      if (t >= 1) {
        NextStep("CarStatus", 6);
        playerCarStatus = PlayerCarStatus::CloseDoor;
      }
      break;
    case PlayerCarStatus::CloseDoor:
      BecomeActivePlayerOnFoot();
      // The later threshold is tested first, since 0.6 would also pass the test for 0.2. Clearing
      // the flag stops the sequence, and going back to Idle makes the next visit start with the
      // walk.
      if (t > 0.5f) {
        gettingOnCar = false;
        StandUp();
        if (closeDoor) closeDoor->Play();
        playerCarStatus = PlayerCarStatus::Idle;
      } else if (t > 0.2f) {
        SwingDoor(0, 250);
        if (m_Animator) m_Animator->SetBool("DriveCar", false);
      }
      break;
  }
}

void DriveVehicle::BikeSequence() {
  if (!bikeComponents || !handleTrigger || !sitPoint) return;
  const float t = ClipProgress();
  switch (playerBikeStatus) {
    case PlayerBikeStatus::Idle:
      if (WalkToHandle("BikeStatus", "DriveBike", "Drive Bike")) playerBikeStatus = PlayerBikeStatus::GettingOn;
      break;
    case PlayerBikeStatus::GettingOn:
      bikeComponents->driving = false;
      if (t > 0.4f) MoveTo(*sitPoint);
      if (t >= 1) {
        NextStep("BikeStatus", 2);
        playerBikeStatus = PlayerBikeStatus::Sit;
      }
      break;
    case PlayerBikeStatus::Sit:
      SitDown(*bikeComponents->transform().root(), bikeComponents->cameraViewSetting);
      if (GetUp("BikeStatus", 3)) playerBikeStatus = PlayerBikeStatus::GettingOff;
      break;
    case PlayerBikeStatus::GettingOff:
      BecomeActivePlayerOnFoot();
      // With no door to close, leaving is one step: at 0.5 of the clip the character is moving
      // back to the handle, at 0.85 it is let go wherever it has got to.
      if (t > 0.8f) {
        gettingOnBike = false;
        StandUp();
        playerBikeStatus = PlayerBikeStatus::Idle;
      } else if (t > 0.4f) {
        MoveTo(*handleTrigger);
        if (m_Animator) m_Animator->SetBool("DriveBike", false);
      }
      break;
  }
}

}  // namespace cc
