#pragma once
// The damage a fist or a foot deals: it sits on the trigger volume the character switches on
// for a punch or a kick. A robot's hit zone takes the blow first; otherwise a civilian does;
// anything else is brushed past without a sound.
#include <memory>

#include "engine/core/component.h"

namespace cc {

class AudioClip;

class MeleeCombat : public Behaviour {
 public:
  float meleeAttackDamageAmt = 10;
  std::shared_ptr<AudioClip> kickHit_SFX;  // played on this object's audio source after a hit

  void OnTriggerEnter(Collider& other) override;
};

}  // namespace cc
