#include "hostiles/enemy_robot_mover.h"

#include "engine/anim/animator.h"
#include "engine/core/random.h"
#include "engine/core/registry.h"
#include "engine/nav/nav_mesh_agent.h"
#include "hostiles/enemy_robot_shooter.h"

namespace cc {

static const auto registration = Register<EnemyRobotMover>("EnemyRobotMover")
                                     .Field("maxIdleAnim", &EnemyRobotMover::maxIdleAnim)
                                     .Method("DisableThings", &EnemyRobotMover::DisableThings);

void EnemyRobotMover::Awake() { animator = GetComponent<Animator>(); }

void EnemyRobotMover::Start() { StartSequence(IdleRandomAnimation()); }

Sequence EnemyRobotMover::IdleRandomAnimation() {
  while (true) {
    // The integer part is what counts, so the value settles just past a variant when rising
    // (1.0) and just short of the next one when falling (1.99 on the way from 2 to 1).
    while (animator && random_ != static_cast<int>(animator->GetFloat("Idle"))) {
      co_await NextFrame();
      if (!animator) break;
      const float idle = animator->GetFloat("Idle");
      animator->SetFloat("Idle", idle + (random_ > static_cast<int>(idle) ? 0.01f : -0.01f));
    }
    co_await Wait(8.0f);
    random_ = Random::Range(0, std::max(maxIdleAnim, 1));
  }
}

void EnemyRobotMover::DisableThings() {
  if (auto* brain = GetComponent<EnemyRobotShooter>(); brain && brain->agent) brain->agent->SetEnabled(false);
}

}  // namespace cc
