#pragma once
// The director of the city scene. It plays the opening story once per run, puts the chosen
// character in the street, keeps the music in step with what is going on, offers a mission
// by phone every 30 s of free roam, walks the loaded mission through its objectives and
// keeps the player's health. Everything else reaches it through `instance`, and the in-game
// interface through `uiManRef`.
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"

namespace cc {

class Canvas;
class GameUI;
class LevelStats;
class MinimapOverlay;
class PlayerCamera;
class Slider;
class Text;
class UIManager;

class GameManager : public Component {
 public:
  static inline Ref<GameManager> instance;

  Ref<GameObject> enemyWayPoints;  // patrol points of the robot shooters
  Ref<PlayerCamera> mainPlayerCam;
  Ref<Canvas> mainCanvas;          // the HUD; it also carries the GameUI
  Ref<UIManager> uiManRef;         // the interface on this object, fetched at start
  Ref<Slider> healthSlider;
  Ref<GameUI> gameUiController;
  Ref<MinimapOverlay> miniMapCanvas;
  int GALevel = 0;  // chapter the player sees: levelNum + 1
  int levelNum = 0;
  int playerNum = 0;
  int objCount = -1;  // -1 until the first objective of a mission is up
  Ref<GameObject> mainLevels;   // child n is mission n
  Ref<GameObject> mainPlayers;  // child n is character n
  Ref<GameObject> activeLevel;  // none in free roam
  Ref<GameObject> activePlayer; // the character on foot, the vehicle while driving
  Ref<GameObject> activeObjective;
  Ref<LevelStats> levelStatsRef;
  // None while no mission is loaded (which is not the same as a mission without objectives).
  std::optional<std::vector<Ref<GameObject>>> levelObjectives;
  bool dead = false;
  bool gameOver = false;
  bool updateOnce = false;  // opened by whoever finishes an objective, closed by the advance
  bool gamePaused = false;
  static inline bool isRestart = false;  // the story has been seen in this run
  Ref<GameObject> storyAnimScenes;
  std::vector<Ref<GameObject>> camScenes;
  std::vector<float> camSwitchTime;
  float playerHealth = 100;
  Ref<Text> objTextBox;  // its parent is the instruction panel
  std::vector<std::string> objInstructions;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void DialogAfterCompleteMission();
  void RecheckForTheMission();
  void SetLevelData(int enableLevelNum);
  void StartLevel();
  void UpdateObjective();
  void UpdateSubObjective();
  void CheckSubObj();
  void CheckObjDetail();
  Sequence ShowObjectiveInstruction();
  void SetPlayer();
  void ResetLevelData(bool resetLevel);
  void ActivateBGSFX(int bgNum);
  void ReducePlayerHealth(float damage, bool isMeleeAttack);
  void UpdatePlayerHealth();
  Sequence PlayStoryAnim();

  // Missions are numbered 0 to 9; a saved number outside that is pulled back into it.
  static int ClampLevel(int level);

 private:
  bool ignoreOnce = true;  // the first objective-detail check of the scene does nothing
};

}  // namespace cc
