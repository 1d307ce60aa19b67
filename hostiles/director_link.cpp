#include "hostiles/director_link.h"

#include "missions/game_manager.h"
#include "missions/ui_manager.h"
#include "player/player_controller.h"
#include "vehicles/bike_control.h"
#include "vehicles/vehicle_control.h"

namespace cc::director {

static GameManager* Director() { return GameManager::instance.Get(); }

bool GameOver() { return Director() && Director()->gameOver; }
bool GamePaused() { return Director() && Director()->gamePaused; }
int LevelNum() { return Director() ? Director()->levelNum : -1; }
GameObject* ActivePlayer() { return Director() ? Director()->activePlayer.Get() : nullptr; }
GameObject* ActiveObjective() { return Director() ? Director()->activeObjective.Get() : nullptr; }
GameObject* EnemyWayPoints() { return Director() ? Director()->enemyWayPoints.Get() : nullptr; }

void ReducePlayerHealth(float damage) {
  if (GameManager* gm = Director()) gm->ReducePlayerHealth(damage, false);
}

void CheckObjDetail() {
  if (GameManager* gm = Director()) gm->CheckObjDetail();
}

void UpdateSubObjective() {
  if (GameManager* gm = Director()) gm->UpdateSubObjective();
}

void FinishObjective() {
  if (GameManager* gm = Director()) {
    gm->updateOnce = true;
    gm->UpdateObjective();
  }
}

void AddCivilianKillCash(int cash) {
  if (GameManager* gm = Director(); gm && gm->uiManRef) gm->uiManRef->AddCivilianKillCash(cash);
}

bool IsCharacterOnFoot(const GameObject& object) { return object.GetComponent<PlayerController>() != nullptr; }

Transform* TargetHitPointOf(const GameObject& object) {
  const PlayerController* controller = object.GetComponent<PlayerController>();
  return controller ? controller->targetHitPoint.Get() : nullptr;
}

std::optional<float> VehicleSpeedOf(const GameObject& object) {
  if (const VehicleControl* car = object.GetComponent<VehicleControl>()) return car->speed;
  if (const BikeControl* bike = object.GetComponent<BikeControl>()) return bike->speed;
  return std::nullopt;
}

}  // namespace cc::director
