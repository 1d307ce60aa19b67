/*
 * Toggles the hydrant's first child: Start hides it, and a collision with an object carrying one
 * of three vehicle tags shows it.
 */
#include "hostiles/fire_hydrant_water_particals.h"

#include "engine/core/registry.h"
#include "engine/physics/physics.h"

namespace cc {

static const auto registration = Register<FireHydrantWaterParticals>("FireHydrantWaterParticals");

// Looked up afresh on each call; null without a child, and both callers then do nothing.
static GameObject* Spray(const Component& hydrant) {
  Transform* first = hydrant.transform().GetChild(0);
  return first ? &first->gameObject() : nullptr;
}

void FireHydrantWaterParticals::Start() {
  if (GameObject* spray = Spray(*this)) spray->SetActive(false);
}

void FireHydrantWaterParticals::OnCollisionEnter(const Collision& collision) {
  if (!collision.gameObject) return;
  const GameObject& other = *collision.gameObject;
  if (other.CompareTag("Vehicle") || other.CompareTag("BikeVehicle") || other.CompareTag("AIVehicle"))
    if (GameObject* spray = Spray(*this)) spray->SetActive(true);
}

}  // namespace cc
