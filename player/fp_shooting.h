#pragma once
// The cartridge spawner: while the primary mouse button is held it drops a copy of its
// template beside the spawn point, then waits before the next one.
#include "engine/core/component.h"
#include "engine/core/game_object.h"

namespace cc {

class FP_Shooting : public Behaviour {
 public:
  float ShootingSlowness = 0.5f;     // seconds between two copies
  Ref<GameObject> SpawnPositionCar;  // where copies appear (one unit to its right)
  Ref<GameObject> Cardridge;         // what is copied

  void Update() override;
  // A wait cut off by hiding the object must not leave the spawner stuck.
  void OnDisable() override { beingHandled = false; }
  Sequence Shooting();

 private:
  bool beingHandled = false;
};

}  // namespace cc
