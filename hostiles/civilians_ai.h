#pragma once
// A civilian's health and its damage entry: shots (always 10), melee blows and vehicles all
// go through GetDamage. Running away, dying and paying the kill cash are the civilians' own
// work; here a civilian keeps count of its health.
#include "engine/core/component.h"

namespace cc {

class CiviliansAI : public Behaviour {
 public:
  float health = 100;

  void GetDamage(float damageAmt);
};

}  // namespace cc
