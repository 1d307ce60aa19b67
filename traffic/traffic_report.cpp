// The traffic's part of the run report: the manager's live counts and limits, next to the
// number of live objects that count as traffic (those the clean-up would give back), which
// must agree with them.
#include "engine/core/engine.h"
#include "engine/core/run_report.h"
#include "traffic/ai_contoller.h"
#include "traffic/destroy_game_object.h"

namespace cc {

static const RunReport::Registration trafficSection{"traffic", [](Engine& engine) -> nlohmann::json {
  AIContoller* manager = AIContoller::manager.Get();
  if (!manager) return nullptr;
  int vehicles = 0, humans = 0;
  for (const auto& object : engine.objects()) {
    if (!object->activeInHierarchy()) continue;
    for (DestroyGameObject* cleanup : object->GetComponents<DestroyGameObject>()) {
      if (cleanup->vehicle) vehicles += 1;
      if (cleanup->human) humans += 1;
    }
  }
  return {{"currentVehicles", manager->currentVehicles}, {"maxVehicles", manager->maxVehicles},
          {"currentHumans", manager->currentHumans},     {"maxHumans", manager->maxHumans},
          {"liveVehicles", vehicles},                    {"liveHumans", humans}};
}};

}  // namespace cc
