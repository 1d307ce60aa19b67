#pragma once
// What the hostiles ask of the rest of the city: the mission director's shared state and
// entry points, the player's aim point and the speed of a vehicle. Kept in one place so the
// enemies and civilians read the same answers. Every call copes with a scene that has no
// director (a test rig, the front end): there is then no player to hurt and nothing to report.
#include <optional>

namespace cc {

class GameObject;
class Transform;

namespace director {

bool GameOver();
bool GamePaused();
int LevelNum();                   // -1 without a director
GameObject* ActivePlayer();       // the character on foot, the vehicle while driving
GameObject* ActiveObjective();
GameObject* EnemyWayPoints();     // the parent of the robots' patrol points
void ReducePlayerHealth(float damage);  // a shot, never a melee blow
void CheckObjDetail();
void UpdateSubObjective();
void FinishObjective();           // opens the objective gate and advances
void AddCivilianKillCash(int cash);

// A character on foot (it carries the player's controller), and the point robots aim at on it.
bool IsCharacterOnFoot(const GameObject& object);
Transform* TargetHitPointOf(const GameObject& object);
// The speed of a car or, failing that, a motorbike on this object; none for anything else.
std::optional<float> VehicleSpeedOf(const GameObject& object);

}  // namespace director
}  // namespace cc
