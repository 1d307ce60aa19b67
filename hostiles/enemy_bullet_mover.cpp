/*
 * Start settles the projectile's whole course, arming its timed removal and giving it a single
 * impulse; after that only contacts matter, and harm to the player goes through the director link.
 */
#include "hostiles/enemy_bullet_mover.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "hostiles/director_link.h"

namespace cc {

static const auto registration = Register<EnemyBulletMover>("EnemyBulletMover")
                                     .Field("Lifetime", &EnemyBulletMover::Lifetime)
                                     .Field("Speed", &EnemyBulletMover::Speed)
                                     .Field("damage", &EnemyBulletMover::damage);

void EnemyBulletMover::Start() {
  Destroy(&gameObject(), static_cast<float>(Lifetime));
  // An impulse is divided by the body's mass, so a Speed of 80 gives 80 units per second at mass 1
  // and 40 at mass 2.
  if (auto* body = GetComponent<Rigidbody>()) body->AddForce(transform().forward() * Speed, ForceMode::Impulse);
}

void EnemyBulletMover::OnCollisionEnter(const Collision& collision) {
  if (collision.gameObject && collision.gameObject->CompareTag("Player")) director::ReducePlayerHealth(damage);
  Destroy(&gameObject());
}

void EnemyBulletMover::OnParticleCollision(GameObject& other) {
  Log("Particle");
  Destroy(&other);
}

}  // namespace cc
