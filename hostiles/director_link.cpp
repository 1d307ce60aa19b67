/*
 * Answers the hostiles' questions about the mission director, the player and vehicles by
 * forwarding each to the component that knows. The director is looked up anew on every call and
 * nothing is stored here, so callers get the state of that moment.
 */
#include "hostiles/director_link.h"

#include "gametypes/drive_model_base.h"
#include "gametypes/game_manager_base.h"
#include "gametypes/player_controller_base.h"
#include "gametypes/ui_manager_base.h"

namespace cc::director {

static GameManagerBase* Director() { return GameManagerBase::instance.Get(); }

bool GameOver() { return Director() && Director()->gameOver; }
bool GamePaused() { return Director() && Director()->gamePaused; }
// The fallback of -1 matches no real comparison, such as the robots' test for level 6.
int LevelNum() { return Director() ? Director()->levelNum : -1; }
GameObject* ActivePlayer() { return Director() ? Director()->activePlayer.Get() : nullptr; }
GameObject* ActiveObjective() { return Director() ? Director()->activeObjective.Get() : nullptr; }
GameObject* EnemyWayPoints() { return Director() ? Director()->enemyWayPoints.Get() : nullptr; }

void ReducePlayerHealth(float damage) {
  if (GameManagerBase* gm = Director()) gm->ReducePlayerHealth(damage, false);
}

void CheckObjDetail() {
  if (GameManagerBase* gm = Director()) gm->CheckObjDetail();
}

void UpdateSubObjective() {
  if (GameManagerBase* gm = Director()) gm->UpdateSubObjective();
}

void FinishObjective() {
  if (GameManagerBase* gm = Director()) {
    // The flag is raised before UpdateObjective runs, because it is the gate that call has to find
    // open.
    gm->updateOnce = true;
    gm->UpdateObjective();
  }
}

void AddCivilianKillCash(int cash) {
  if (GameManagerBase* gm = Director())
    if (UIManagerBase* ui = gm->InGameInterface()) ui->AddCivilianKillCash(cash);
}

// The controller component decides, not the tag: an object tagged Player without one does not
// count as on foot.
bool IsCharacterOnFoot(const GameObject& object) { return object.GetComponent<PlayerControllerBase>() != nullptr; }

Transform* TargetHitPointOf(const GameObject& object) {
  const PlayerControllerBase* controller = object.GetComponent<PlayerControllerBase>();
  return controller ? controller->targetHitPoint.Get() : nullptr;
}

// A car and a motorbike both carry their speed figure in the drive model's shared part.
std::optional<float> VehicleSpeedOf(const GameObject& object) {
  // A parked car yields 0 while an object without a drive model yields no value, so callers must
  // test for a value before comparing speeds.
  if (const DriveModelBase* vehicle = object.GetComponent<DriveModelBase>()) return vehicle->speed;
  return std::nullopt;
}

}  // namespace cc::director
