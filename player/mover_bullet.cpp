/*
 * Start sets both the launch and the timed removal; a collision may remove the object earlier.
 */
#include "player/mover_bullet.h"

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/physics/rigidbody.h"

namespace cc {

static const auto registration = Register<MoverBullet>("MoverBullet")
                                     .Field("Lifetime", &MoverBullet::Lifetime)
                                     .Field("Speed", &MoverBullet::Speed);

// From rest, an impulse of 50 gives a mass of 1 a speed of 50 and a mass of 2 a speed of 25.
void MoverBullet::Start() {
  Destroy(&gameObject(), static_cast<float>(Lifetime));
  // An impulse, not a speed: a heavier round leaves slower.
  if (auto* body = GetComponent<Rigidbody>()) body->AddForce(transform().forward() * Speed, ForceMode::Impulse);
}

void MoverBullet::OnCollisionEnter(const Collision&) { Destroy(&gameObject()); }

}  // namespace cc
