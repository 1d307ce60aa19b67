/*
 * Update starts the Shooting sequence on a held button, and beingHandled, raised before the copy
 * and lowered after the wait, keeps a second one from starting meanwhile.
 */
#include "player/fp_shooting.h"

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/input/input.h"

namespace cc {

static const auto registration = Register<FP_Shooting>("FP_Shooting")
                                     .Field("ShootingSlowness", &FP_Shooting::ShootingSlowness)
                                     .Field("SpawnPositionCar", &FP_Shooting::SpawnPositionCar)
                                     .Field("Cardridge", &FP_Shooting::Cardridge);

void FP_Shooting::Update() {
  if (Input::GetMouseButton(0) && !beingHandled) StartSequence(Shooting());
}

Sequence FP_Shooting::Shooting() {
  beingHandled = true;
  // With either reference empty nothing is copied, but the wait still runs.
  if (Cardridge && SpawnPositionCar) {
    const Transform& spawn = SpawnPositionCar->transform();
    Instantiate(*Cardridge, spawn.position() + spawn.right(), spawn.rotation());
  }
  // Letting go during the wait does not cut it short.
  co_await Wait(ShootingSlowness);
  beingHandled = false;
}

}  // namespace cc
