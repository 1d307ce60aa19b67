#pragma once
// The floor under the city. A body that drops below `floorHeight` (through a gap, off an
// edge, tunnelling through the ground at speed) has left the world; each physics step it is
// put back: a vehicle (tagged "Vehicle", "BikeVehicle" or "AIVehicle") on the nearest road
// node, anything else on the nearest point of the walkable surface, or at `fallback` when
// neither is near.
#include "engine/core/component.h"
#include "engine/core/object.h"

namespace cc {

class Rigidbody;
class Transform;

class WorldFloor : public Behaviour {
 public:
  float floorHeight = -5;
  Ref<Transform> fallback;

  void FixedUpdate() override;

 private:
  void PutBack(Rigidbody& body);
};

}  // namespace cc
