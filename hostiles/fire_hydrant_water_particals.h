#pragma once
// A street hydrant: a vehicle that knocks into it sets it spraying (its first child, the water
// jet, hidden until then), and it never stops.
#include "engine/core/component.h"

namespace cc {

class FireHydrantWaterParticals : public Behaviour {
 public:
  void Start() override;
  void OnCollisionEnter(const Collision& collision) override;
};

}  // namespace cc
