#pragma once
// The director of the city scene. It plays the opening story once per run, puts the chosen
// character in the street, keeps the music in step with what is going on, offers a mission
// by phone every 30 s of free roam, walks the loaded mission through its objectives and
// keeps the player's health. Everything else reaches it through `instance`, and the in-game
// interface through `uiManRef`; the modules below missions see it as GameManagerBase.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "gametypes/game_manager_base.h"
#include "gametypes/singleton_ref.h"

namespace cc {

class Canvas;
class GameUI;
class LevelStats;
class MinimapOverlay;
class PlayerCamera;
class Slider;
class Text;
class UIManager;

class GameManager : public GameManagerBase {
 public:
  static inline SingletonRef<GameManager, GameManagerBase> instance{GameManagerBase::instance};

  Ref<PlayerCamera> mainPlayerCam;
  Ref<Canvas> mainCanvas;          // the HUD; it also carries the GameUI
  Ref<UIManager> uiManRef;         // the interface on this object, fetched at start
  Ref<Slider> healthSlider;
  Ref<GameUI> gameUiController;
  Ref<MinimapOverlay> miniMapCanvas;
  int GALevel = 0;  // chapter the player sees: levelNum + 1
  int playerNum = 0;
  Ref<GameObject> mainLevels;   // child n is mission n
  Ref<GameObject> mainPlayers;  // child n is character n
  Ref<LevelStats> levelStatsRef;
  static inline bool isRestart = false;  // the story has been seen in this run
  Ref<GameObject> storyAnimScenes;
  std::vector<Ref<GameObject>> camScenes;
  std::vector<float> camSwitchTime;
  Ref<Text> objTextBox;  // its parent is the instruction panel
  std::vector<std::string> objInstructions;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void DialogAfterCompleteMission();
  void RecheckForTheMission();
  void SetLevelData(int enableLevelNum);
  void StartLevel();
  void UpdateObjective() override;
  void UpdateSubObjective() override;
  void CheckSubObj();
  void CheckObjDetail() override;
  Sequence ShowObjectiveInstruction();
  void SetPlayer();
  void ResetLevelData(bool resetLevel);
  void ActivateBGSFX(int bgNum);
  void ReducePlayerHealth(float damage, bool isMeleeAttack) override;
  void UpdatePlayerHealth() override;
  Sequence PlayStoryAnim();
  UIManagerBase* InGameInterface() const override;
  void AddPlayerDetector(GameObject& controlled) override;
  void RemovePlayerDetector(GameObject& controlled) override;

  // Missions are numbered 0 to 9; a saved number outside that is pulled back into it.
  static int ClampLevel(int level);

 private:
  bool ignoreOnce = true;  // the first objective-detail check of the scene does nothing
};

}  // namespace cc
