#pragma once
// The driven vehicle's part in the missions and the city: it finishes objectives when it
// drives through package zones and the safe location, carries passengers between their
// zones (stopping at the marker while the passenger door opens and shuts), wakes up the
// pedestrians around it, collects cash, hurts runners and robots it hits fast enough, drowns
// in the sea and picks up health. It is added when the player gets in and removed on
// getting out, so only the vehicle the player drives has one.
#include <string>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/sequence.h"

namespace cc {

class Animator;
class Collider;
struct Collision;

class TagDetector : public Behaviour {
 public:
  Ref<Animator> passengerAnim;  // the passenger being carried
  bool doorOpen = false;
  bool doorClose = false;
  bool doorOnce = true;
  int passengerDoorCount = 0;
  int deadCashAmt = 50;

  void FixedUpdate() override;
  void OnCollisionEnter(const Collision& collision) override;
  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;

  // Scheduled.
  void Disable();
  void DisableKinematic();

  // What a hit at `speed` deals a robot: a car over 50 deals 50, a motorbike over 30 deals 40.
  static float RobotDamage(bool isCar, float speed);
  // What a runner takes from a hit at `speed`: twice the speed, above 25.
  static float RunnerDamage(float speed);

 private:
  Sequence PassengerGetInOutVehicle(std::string getIn, Ref<GameObject> other);
  Sequence SetParentNow(Ref<GameObject> child, Ref<GameObject> parent, float delay, bool gettingInCar);
  Sequence DoorsOperation(std::string status, float delay, bool update);
  GameObject* Vehicle() const;
  Transform* PassengerDoor() const;

  bool passengerRoutine = false;  // a pick-up or drop-off is under way, until the car is released
};

}  // namespace cc
