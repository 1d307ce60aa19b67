#include "missions/game_manager.h"

#include <algorithm>

#include "ads/ads_manager.h"
#include "cameras/player_camera.h"
#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/registry.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform/analytics.h"
#include "engine/platform/minimap.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "missions/anim_scenes.h"
#include "missions/level_stats.h"
#include "missions/tag_detector.h"
#include "missions/ui_manager.h"
#include "player/player_controller.h"
#include "vehicles/game_ui.h"

namespace cc {

static const auto registration = Register<GameManager>("GameManager")
                                     .Field("enemyWayPoints", &GameManager::enemyWayPoints)
                                     .Field("mainPlayerCam", &GameManager::mainPlayerCam)
                                     .Field("mainCanvas", &GameManager::mainCanvas)
                                     .Field("healthSlider", &GameManager::healthSlider)
                                     .Field("gameUiController", &GameManager::gameUiController)
                                     .Field("miniMapCanvas", &GameManager::miniMapCanvas)
                                     .Field("mainLevels", &GameManager::mainLevels)
                                     .Field("mainPlayers", &GameManager::mainPlayers)
                                     .Field("storyAnimScenes", &GameManager::storyAnimScenes)
                                     .Field("objTextBox", &GameManager::objTextBox)
                                     .Method("UpdateObjective", &GameManager::UpdateObjective)
                                     .Method("UpdateSubObjective", &GameManager::UpdateSubObjective)
                                     .Method("CheckObjDetail", &GameManager::CheckObjDetail)
                                     .Method("UpdatePlayerHealth", &GameManager::UpdatePlayerHealth)
                                     .Method("ActivateBGSFX", &GameManager::ActivateBGSFX);

namespace {

GameObject* ChildOf(const Ref<GameObject>& parent, int index) {
  if (!parent || index < 0 || index >= parent->transform().childCount()) return nullptr;
  return &parent->transform().GetChild(index)->gameObject();
}

// The label on the first child of a title or subtitle panel; none when the scene lacks it.
Text* FirstChildLabel(const Ref<GameObject>& panel) {
  Transform* child = panel->transform().GetChild(0);
  return child ? child->gameObject().GetComponent<Text>() : nullptr;
}

// The character's controller when the player is on foot; none while driving.
PlayerController* OnFootController(const Ref<GameObject>& controlled) {
  return controlled ? controlled->GetComponent<PlayerController>() : nullptr;
}

}  // namespace

int GameManager::ClampLevel(int level) { return std::clamp(level, 0, 9); }

void GameManager::Awake() { instance = this; }

UIManagerBase* GameManager::InGameInterface() const { return uiManRef.Get(); }

void GameManager::AddPlayerDetector(GameObject& controlled) {
  // One detector per object: a repeated hand-over must not stack them.
  if (!controlled.GetComponent<TagDetector>()) controlled.AddComponent<TagDetector>();
}

void GameManager::RemovePlayerDetector(GameObject& controlled) {
  if (TagDetector* detector = controlled.GetComponent<TagDetector>()) Destroy(detector);
}

void GameManager::OnDestroy() {
  if (instance.Get() == this) instance = nullptr;
}

void GameManager::Start() {
  uiManRef = GetComponent<UIManager>();
  StartSequence(PlayStoryAnim());
  if (PlayerPrefs::GetInt("GameCompleted") != 0)
    DialogAfterCompleteMission();
  else
    InvokeRepeating(&GameManager::RecheckForTheMission, 30.0f, 30.0f);
  ActivateBGSFX(0);
  if (AdsManager::Instance) AdsManager::Instance->ShowBanner();
}

void GameManager::DialogAfterCompleteMission() { uiManRef->resetGameDataDialog->SetActive(true); }

void GameManager::RecheckForTheMission() {
  // Whether a call is already ringing does not matter: the next ring simply starts over.
  if (activePlayer && !activeLevel) uiManRef->RequestForCall();
}

void GameManager::SetLevelData(int enableLevelNum) {
  GameObject* level = ChildOf(mainLevels, enableLevelNum);
  LevelStats* stats = level ? level->GetComponent<LevelStats>() : nullptr;
  if (!stats) {
    Log("GameManager: " +
        std::string(level ? "mission " + std::to_string(enableLevelNum) + " has no LevelStats"
                          : "there is no mission " + std::to_string(enableLevelNum) + " in this city"));
    // Nothing of the mission loaded before may stay behind: the call would play its lines.
    activeLevel = nullptr;
    levelStatsRef = nullptr;
    levelObjectives = std::nullopt;
    objInstructions.clear();
    return;
  }
  levelNum = enableLevelNum;
  activeLevel = level;
  levelStatsRef = stats;
  levelObjectives = levelStatsRef->mainObjectives;
  objInstructions = levelStatsRef->objectiveInstructions;
}

void GameManager::StartLevel() {
  if (!activeLevel) return;  // the call had no mission to hand over
  ActivateBGSFX(levelNum == 1 || levelNum == 5 ? 3 : 2);
  activeLevel->SetActive(true);
  updateOnce = true;
  UpdateObjective();
  GALevel = levelNum + 1;
  // No blank before "Started": the reports have always read "Mission 3Started".
  Analytics::ProgressionEvent(ProgressionStatus::Start, "Mission " + std::to_string(GALevel) + "Started");
  uiManRef->chaptersObj->SetActive(true);
  if (Text* title = FirstChildLabel(uiManRef->chaptersObj)) title->text = "CHAPTER " + std::to_string(GALevel);
}

void GameManager::UpdateObjective() {
  if (!updateOnce) return;
  updateOnce = false;
  // A zone of a lost mission stays in the street; touching it later finishes nothing.
  if (!levelObjectives) return;
  ++objCount;
  if (objCount < static_cast<int>(levelObjectives->size())) {
    if (activeObjective) Destroy(activeObjective, 1.0f);
    activeObjective = (*levelObjectives)[objCount];
    if (activeObjective) activeObjective->SetActive(true);
    StartSequence(ShowObjectiveInstruction());
    CheckObjDetail();
    return;
  }
  if (activeObjective) Destroy(activeObjective, 1.0f);
  if (mainCanvas)
    if (GameUI* hud = mainCanvas->GetComponent<GameUI>(); hud && hud->getOutBtn && !hud->getOutBtn->activeSelf())
      hud->getOutBtn->SetActive(true);
  uiManRef->StartSequence(uiManRef->GameOverUI(true, 2.0f));
}

void GameManager::UpdateSubObjective() { Invoke(&GameManager::CheckSubObj, 1.0f); }

void GameManager::CheckSubObj() {
  // Robots leave their objective when they die; an objective with nobody left is done.
  if (activeObjective && activeObjective->transform().childCount() == 0) {
    updateOnce = true;
    UpdateObjective();
  }
}

void GameManager::CheckObjDetail() {
  if (ignoreOnce) {
    ignoreOnce = false;
    return;
  }
  if (levelNum != 6 || !levelObjectives) return;
  if (objCount == 1) {
    if (activeObjective)
      if (auto* anim = activeObjective->GetComponent<Animator>()) anim->SetBool("RunNow", true);
  } else if (objCount == 0 && levelObjectives->size() > 1) {
    if (GameObject* second = (*levelObjectives)[1])
      if (auto* anim = second->GetComponent<Animator>()) anim->SetBool("Hide", true);
  }
}

Sequence GameManager::ShowObjectiveInstruction() {
  Transform* holder = objTextBox->transform().parent();
  Ref<GameObject> panel = holder ? &holder->gameObject() : &objTextBox->gameObject();
  panel->SetActive(true);
  objTextBox->text = "";
  if (objCount >= 0 && objCount < static_cast<int>(objInstructions.size())) objTextBox->text = objInstructions[objCount];
  co_await Wait(4.0f);
  // An older sequence hides the panel on its own schedule, even over a newer instruction.
  if (panel) panel->SetActive(false);
}

void GameManager::SetPlayer() {
  // A saved choice the city has no character for falls back to the nearest one it has.
  int count = mainPlayers->transform().childCount();
  playerNum = std::clamp(PlayerPrefs::GetInt("PlayerSelected"), 0, std::max(count - 1, 0));
  activePlayer = ChildOf(mainPlayers, playerNum);
  if (!activePlayer) {
    Log("GameManager: the city has no player characters");
    return;
  }
  activePlayer->SetActive(true);
  mainPlayerCam->target = &activePlayer->transform();
  mainPlayerCam->controller = activePlayer->GetComponent<Rigidbody>();
  if (gameUiController && gameUiController->panels.playerControl)
    gameUiController->panels.playerControl->SetActive(true);
  if (miniMapCanvas) miniMapCanvas->SetPlayer(activePlayer);
  ActivateBGSFX(1);
}

void GameManager::ResetLevelData(bool resetLevel) {
  if (resetLevel && activeLevel) activeLevel->SetActive(false);
  activeLevel = nullptr;
  objCount = -1;
  levelObjectives.reset();
  uiManRef->chaptersObj->SetActive(false);
  if (Text* title = FirstChildLabel(uiManRef->chaptersObj)) title->text = "";
}

void GameManager::ActivateBGSFX(int bgNum) {
  if (bgNum < 0 || bgNum > 3) return;
  uiManRef->gameplayCool_SFX->SetActive(bgNum == 1);
  uiManRef->gameplayFlirty_SFX->SetActive(bgNum == 3);
  uiManRef->gameplayInAction_SFX->SetActive(bgNum == 2);
}

void GameManager::ReducePlayerHealth(float damage, bool /*isMeleeAttack*/) {
  if (dead) return;
  playerHealth -= damage;
  healthSlider->SetValue(playerHealth);
  uiManRef->EnableDamageSprite();
  if (playerHealth > 0) return;
  dead = true;
  playerHealth = 0;
  // At the wheel the player is the vehicle, which has no body to fall nor controls to stop.
  if (PlayerController* controller = OnFootController(activePlayer)) {
    if (auto* anim = activePlayer->GetComponent<Animator>()) anim->SetTrigger("Death");
    controller->SetEnabled(false);
  }
  uiManRef->StartSequence(uiManRef->GameOverUI(false, 2.0f));
  gameOver = true;
}

void GameManager::UpdatePlayerHealth() {
  playerHealth = 100;
  healthSlider->SetValue(100);
}

Sequence GameManager::PlayStoryAnim() {
  if (!isRestart) {
    isRestart = true;
    Ref<Camera> storyCamera = mainPlayerCam->GetComponent<Camera>();
    if (storyCamera) storyCamera->SetEnabled(false);
    storyAnimScenes->SetActive(true);
    mainCanvas->targetDisplay = 3;  // the HUD goes to a screen nobody looks at
    bool skipped = false;
    int scenes = storyAnimScenes->transform().childCount();
    // The last child is never played as a scene.
    for (int i = 0; i < scenes - 1 && !skipped; ++i) {
      Transform* child = storyAnimScenes->transform().GetChild(i);
      if (!child) break;
      Ref<GameObject> scene = &child->gameObject();
      scene->SetActive(true);
      if (auto* shots = scene->GetComponent<AnimScenes>()) {
        camScenes = shots->cameraScenes;
        camSwitchTime = shots->camSwitchTime;
      } else {
        camScenes.clear();
        camSwitchTime.clear();
      }
      for (size_t j = 0; j < camScenes.size(); ++j) {
        if (camScenes[j]) camScenes[j]->SetActive(true);
        co_await Wait(j < camSwitchTime.size() ? camSwitchTime[j] : 0.0f);
        if (camScenes[j]) camScenes[j]->SetActive(false);
        // A skip counts only once the shot on screen has run its time.
        if (uiManRef->skipStory) {
          skipped = true;
          break;
        }
      }
      if (scene) scene->SetActive(false);
    }
    storyAnimScenes->SetActive(false);
    if (storyCamera) storyCamera->SetEnabled(true);
    mainCanvas->targetDisplay = 0;
  }
  Invoke(&GameManager::SetPlayer, 0.2f);
}

}  // namespace cc
