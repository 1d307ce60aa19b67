#pragma once
// What a weapon brings to the character when it is drawn: its shot sound and the steps of
// its shot and sound timers. The price is the shop's business.
#include <memory>

#include "engine/core/component.h"

namespace cc {

class AudioClip;

class WeaponStats : public Component {
 public:
  int weaponPrice = 0;
  std::shared_ptr<AudioClip> bulletSFX;
  float fireRate = 0.2f;   // seconds; shots come two of these apart
  float soundRate = 0.2f;  // seconds; the shot sound the same
};

}  // namespace cc
