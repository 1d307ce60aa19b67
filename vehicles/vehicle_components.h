#pragma once
// What an enterable vehicle tells the character getting in: the door handle, the driver's
// door, the seat, the views of the vehicle camera, and the traffic driver who sits at the
// wheel until the player takes the vehicle, when he is thrown out as a ragdoll (once).
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/scene_file.h"

namespace cc {

class AudioClip;

// How the vehicle camera sits behind this vehicle, and its alternative fixed views.
struct CameraViewSetting {
  std::vector<Ref<Transform>> cameraViews;
  float distance = 5;
  float height = 1;
  float Angle = 20;
};

class CarComponents : public Behaviour {
 public:
  Ref<Transform> handleTrigger;  // where the character stands to open the door
  Ref<Transform> door;           // the driver's door, swung about its vertical axis
  Ref<Transform> passengerDoor;
  Ref<Transform> sitPoint;
  Ref<GameObject> driver;        // the traffic driver's model; empty on a parked car
  Ref<GameObject> myPlayer;      // the active player, refreshed each frame
  std::shared_ptr<Prefab> ragdollPlayer;
  Ref<Transform> ragdollPoint;
  std::vector<std::shared_ptr<AudioClip>> deathSoundClips;
  CameraViewSetting cameraViewSetting;
  bool driving = true;  // the traffic driver is at the wheel

  void Update() override;
};

class BikeComponents : public Behaviour {
 public:
  Ref<Transform> handleTrigger;
  Ref<Transform> sitPoint;
  Ref<GameObject> driver;
  std::vector<std::shared_ptr<AudioClip>> deathSoundClips;
  Ref<GameObject> player;
  std::shared_ptr<Prefab> ragdollPlayer;
  Ref<Transform> ragdollPoint;
  bool driving = true;
  CameraViewSetting cameraViewSetting;

  void Update() override;
};

}  // namespace cc
