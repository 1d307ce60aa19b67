/*
 * Runs the same step for cars and bikes on every update: refresh the reference to the active
 * player, then tend the traffic driver. While driving is true the driver's model is pinned to the
 * seat. The first update that finds it false lets the model go, spawns the ragdoll and clears the
 * driver reference, so the release happens once. The registrations name the fields that can be set
 * from outside; the player references are not among them, as Update overwrites them.
 */
#include "vehicles/vehicle_components.h"

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/core/random.h"
#include "engine/core/registry.h"
#include "engine/physics/physics.h"
#include "gametypes/game_manager_base.h"

namespace cc {

static const auto cameraViewRecord = Record<CameraViewSetting>("CameraViewSetting")
                                         .Field("cameraViews", &CameraViewSetting::cameraViews)
                                         .Field("distance", &CameraViewSetting::distance)
                                         .Field("height", &CameraViewSetting::height)
                                         .Field("Angle", &CameraViewSetting::Angle);

static const auto carRegistration = Register<CarComponents>("CarComponents")
                                        .Field("handleTrigger", &CarComponents::handleTrigger)
                                        .Field("door", &CarComponents::door)
                                        .Field("passengerDoor", &CarComponents::passengerDoor)
                                        .Field("sitPoint", &CarComponents::sitPoint)
                                        .Field("driver", &CarComponents::driver)
                                        .Field("ragdollPlayer", &CarComponents::ragdollPlayer)
                                        .Field("ragdollPoint", &CarComponents::ragdollPoint)
                                        .Field("deathSoundClips", &CarComponents::deathSoundClips)
                                        .Field("cameraViewSetting", &CarComponents::cameraViewSetting)
                                        .Field("driving", &CarComponents::driving);

static const auto bikeRegistration = Register<BikeComponents>("BikeComponents")
                                         .Field("handleTrigger", &BikeComponents::handleTrigger)
                                         .Field("sitPoint", &BikeComponents::sitPoint)
                                         .Field("driver", &BikeComponents::driver)
                                         .Field("deathSoundClips", &BikeComponents::deathSoundClips)
                                         .Field("ragdollPlayer", &BikeComponents::ragdollPlayer)
                                         .Field("ragdollPoint", &BikeComponents::ragdollPoint)
                                         .Field("driving", &BikeComponents::driving)
                                         .Field("cameraViewSetting", &BikeComponents::cameraViewSetting);

namespace {

// The traffic driver at the wheel follows the seat; once the player takes the vehicle he
// goes limp, cries out and is replaced by a ragdoll copy that lies for 10 s.
void TendDriver(Ref<GameObject>& driver, bool driving, Transform* sitPoint, Transform* handle,
                const std::vector<std::shared_ptr<AudioClip>>& deathSoundClips, const std::shared_ptr<Prefab>& ragdoll,
                Transform* ragdollPoint) {
  // Empty on a vehicle without a driver and again after the release below, so later frames stop
  // here.
  if (!driver) return;
  Transform& body = driver->transform();
  if (driving) {
    // The pose is written again on every call, so the model keeps to the seat while the vehicle
    // moves; with no seat it is left where it is.
    if (sitPoint) body.SetPositionAndRotation(sitPoint->position(), sitPoint->rotation());
    return;
  }
  // A car passes its door handle, so the driver is moved there before he is let go; a bike passes
  // null and he falls from where he sits.
  if (handle) body.SetPositionAndRotation(handle->position(), handle->rotation());
  // A kinematic body ignores gravity and forces, so the limbs can only fall once this flag is
  // cleared.
  for (Rigidbody* rb : driver->GetComponentsInChildren<Rigidbody>(true)) rb->isKinematic = false;
  for (Collider* c : driver->GetComponentsInChildren<Collider>(true)) c->SetEnabled(true);
  if (AudioSource* voice = driver->GetComponent<AudioSource>(); voice && !deathSoundClips.empty()) {
    // The index is valid only if Range leaves out its upper bound: with 3 clips it has to give 0,
    // 1 or 2. The empty check above keeps an empty list from being indexed.
    voice->clip = deathSoundClips[static_cast<std::size_t>(Random::Range(0, static_cast<int>(deathSoundClips.size())))];
    voice->Play();
  }
  Destroy(driver.Get());
  if (ragdoll && ragdollPoint) {
    GameObject* limp = Instantiate(*ragdoll, ragdollPoint->position(), ragdollPoint->rotation());
    Destroy(limp, 10);
  }
  body.SetParent(nullptr, true);
  // This makes the release a single event: with the reference kept, each later frame would spawn
  // another ragdoll.
  driver = nullptr;
}

// Null while there is no game manager as well as when it has no active player.
GameObject* ActivePlayer() { return GameManagerBase::instance ? GameManagerBase::instance->activePlayer.Get() : nullptr; }

}  // namespace

void CarComponents::Update() {
  myPlayer = ActivePlayer();
  TendDriver(driver, driving, sitPoint.Get(), handleTrigger.Get(), deathSoundClips, ragdollPlayer, ragdollPoint.Get());
}

void BikeComponents::Update() {
  player = ActivePlayer();
  // The rider stays on the saddle until he falls: a bike has no door to be pulled out of.
  TendDriver(driver, driving, sitPoint.Get(), nullptr, deathSoundClips, ragdollPlayer, ragdollPoint.Get());
}

}  // namespace cc
