#pragma once
// What the rest of the game sees of the city's mission director (`GameManager`, in missions/):
// who the player controls, the mission under way and its objectives, the player's health, and
// the entry points that damage the player, refill the health and move the objectives on.
// Modules below missions (hostiles, traffic, player, vehicles) read and call the director
// through this header; the director itself derives from it.
#include <optional>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"

namespace cc {

class UIManagerBase;

class GameManagerBase : public Component {
 public:
  static inline Ref<GameManagerBase> instance;

  Ref<GameObject> enemyWayPoints;  // patrol points of the robot shooters
  int levelNum = 0;
  int objCount = -1;  // -1 until the first objective of a mission is up
  Ref<GameObject> activeLevel;  // none in free roam
  Ref<GameObject> activePlayer; // the character on foot, the vehicle while driving
  Ref<GameObject> activeObjective;
  // None while no mission is loaded (which is not the same as a mission without objectives).
  std::optional<std::vector<Ref<GameObject>>> levelObjectives;
  bool dead = false;
  bool gameOver = false;
  bool updateOnce = false;  // opened by whoever finishes an objective, closed by the advance
  bool gamePaused = false;
  float playerHealth = 100;

  // Objectives finished at the wheel of a car: objective 0 of missions 1 and 5 and objective 1
  // of missions 2 and 8. While one is under way, leaving the car is not offered.
  bool StayAtTheWheel() const {
    return (objCount == 0 && (levelNum == 1 || levelNum == 5)) || (objCount == 1 && (levelNum == 2 || levelNum == 8));
  }

  virtual void UpdateObjective() = 0;
  virtual void UpdateSubObjective() = 0;
  virtual void CheckObjDetail() = 0;
  virtual void ReducePlayerHealth(float damage, bool isMeleeAttack) = 0;
  virtual void UpdatePlayerHealth() = 0;
  // The in-game interface on the director's object (`uiManRef`); none before the director starts.
  virtual UIManagerBase* InGameInterface() const = 0;
  // The mission's trigger detector goes with whatever the player controls: a vehicle gets one
  // when it takes over the active-player role and loses it when the player gets out.
  virtual void AddPlayerDetector(GameObject& controlled) = 0;
  virtual void RemovePlayerDetector(GameObject& controlled) = 0;
};

}  // namespace cc
