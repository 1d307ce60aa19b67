#include "hostiles/civilians_ai.h"

#include "engine/core/log.h"
#include "engine/core/registry.h"

namespace cc {

static const auto registration = Register<CiviliansAI>("CiviliansAI")
                                     .Field("health", &CiviliansAI::health)
                                     .Method("GetDamage", &CiviliansAI::GetDamage);

void CiviliansAI::GetDamage(float damageAmt) {
  Log("Coming here to give damage ");
  health -= damageAmt;
}

}  // namespace cc
