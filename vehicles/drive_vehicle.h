#pragma once
// The character getting into a car or onto a motorbike, driving it, and getting out: it
// notices the door handle it stands at, and runs the visit as a per-frame state machine
// paced by the progress of the character's animation clip.
#include "engine/core/component.h"
#include "engine/core/game_object.h"

namespace cc {

class AIVehicle;
class Animator;
class BikeComponents;
class BikeControl;
class CarComponents;
class Collider;
class NavMeshObstacle;
class Rigidbody;
class ThirdPersonCharacter;
class ThirdPersonUserControl;
class VehicleControl;

// The character's own parts that are switched off while it sits in a vehicle.
struct CharacterComponents {
  Ref<Rigidbody> myRigidbody;
  Ref<Collider> myCollider;
  Ref<NavMeshObstacle> myNavMeshObstacle;
  Ref<ThirdPersonCharacter> myThirdPersonCharacter;
  Ref<ThirdPersonUserControl> myThirdPersonUserControl;
  Ref<Behaviour> tagDetector;  // the character's trigger detector
};

enum class PlayerCarStatus { Idle = 0, OpenDoor = 1, inCar = 2, RollDoor = 3, Sit = 4, OutCar = 5, CloseDoor = 6 };
enum class PlayerBikeStatus { Idle = 0, GettingOn = 1, Sit = 2, GettingOff = 3 };

class DriveVehicle : public Behaviour {
 public:
  CharacterComponents characterComponents;
  PlayerCarStatus playerCarStatus = PlayerCarStatus::Idle;
  PlayerBikeStatus playerBikeStatus = PlayerBikeStatus::Idle;
  bool gettingOnCar = false;
  bool gettingOnBike = false;
  Ref<Animator> m_Animator;
  Ref<CarComponents> carComponents;
  Ref<BikeComponents> bikeComponents;
  Ref<AIVehicle> m_AIVehicle;
  Ref<VehicleControl> m_VehicleControl;
  Ref<BikeControl> m_BikeControl;
  Ref<Transform> handleTrigger;
  Ref<Transform> door;
  Ref<Transform> sitPoint;

  void Start() override;
  void Update() override;
  void OnTriggerStay(Collider& other) override;
  void OnTriggerExit(Collider& other) override;

  void ComponentsStatus(bool active);

 private:
  void CarSequence();
  void BikeSequence();
  bool WalkToHandle(const char* statusParameter, const char* driveParameter, const char* state);
  void NextStep(const char* statusParameter, float status);
  bool GetUp(const char* statusParameter, float status);
  float ClipProgress() const;
  void RestartClip();
  // Steps toward the point; true once there.
  bool MoveTo(const Transform& point);
  void SwingDoor(float angle, float degreesPerSecond);
  bool LeaveRequested() const;
  void SitDown(Transform& vehicleRoot, const struct CameraViewSetting& views);
  void StandUp();
  void BecomeActivePlayerOnFoot();
  void ShowGetInButton(bool show);

  bool seated_ = false;  // the seat pose below is taken
  Vector3 seatedLocalPosition_{0.0f};
  Quaternion seatedLocalRotation_{1.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace cc
