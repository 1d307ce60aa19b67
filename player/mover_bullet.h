#pragma once
// A projectile that flies straight from where it was spawned and is gone at its first
// contact, whatever it touches, or when its lifetime runs out. It deals no damage itself.
#include "engine/core/component.h"

namespace cc {

class MoverBullet : public Behaviour {
 public:
  int Lifetime = 2;   // seconds
  float Speed = 50;   // impulse along its forward axis at launch

  void Start() override;
  void OnCollisionEnter(const Collision& collision) override;
};

}  // namespace cc
