#pragma once
// What the rest of the game sees of the character's action controller (`PlayerController`,
// in player/): whether shooting mode is on and may fire, and the point robots aim at. A
// character is recognised by carrying one.
#include "engine/core/component.h"
#include "engine/core/transform.h"

namespace cc {

class PlayerControllerBase : public Behaviour {
 public:
  bool shootModeStatus = false;  // shooting mode is on
  bool enableShooting = true;    // cleared by the camera while the character moves in shooting mode
  Ref<Transform> targetHitPoint; // where robots aim
};

}  // namespace cc
