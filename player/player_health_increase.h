#pragma once
// The health pickup: the character walking into it is back to full health, and the pickup
// is used up, even when health was full already.
#include "engine/core/component.h"

namespace cc {

class PlayerHealthIncrease : public Behaviour {
 public:
  void OnTriggerEnter(Collider& other) override;
};

}  // namespace cc
