#pragma once
// An enemy projectile: launched once along its forward axis, gone at its first contact or when
// its lifetime runs out, and it hurts the player it touches. Gunmen and robots both fire these.
#include "engine/core/component.h"

namespace cc {

class EnemyBulletMover : public Behaviour {
 public:
  int Lifetime = 3;     // s
  float Speed = 80;     // launch impulse along the forward axis
  float damage = 10;    // to the player on contact

  void Start() override;
  void OnCollisionEnter(const Collision& collision) override;
  // A particle effect of the projectile reports what its particles struck; that object goes.
  void OnParticleCollision(GameObject& other);
};

}  // namespace cc
