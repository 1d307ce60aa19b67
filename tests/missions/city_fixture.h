#pragma once
// A small city built in code around the real director and interface: every screen, sound
// and control they drive, ten missions of two objectives with two voice lines each (3 s and
// 4 s), three characters with the phone layer, and a story parent of a chosen shape. The
// build list points "GamePlay" and "MainSelection" at empty scenes so loads can be watched.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "support/temp_dir.h"

namespace cc {

class Animator;
class AudioSource;
class Camera;
class Canvas;
class GameManager;
class GameUI;
class PlayerCamera;
class PlayerController;
class Slider;
class Text;
class UIManager;

namespace test {

// Notes the game time of each showing of its object.
class ShownLog : public Component {
 public:
  std::vector<double> shownAt;
  void OnEnable() override;
};

struct StoryShape {
  int scenes = 1;        // children of the story parent (the last one is never played)
  int shotsPerScene = 2;
  float shotSeconds = 1;
};

class City : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Builds the city; prefs set before this are what the scene starts with.
  void Build(StoryShape story = {});
  // Runs the given game seconds.
  void Run(float seconds) { engine.RunSeconds(seconds); }
  double Now() const;
  // Free roam with the character placed (story of one child: nothing plays).
  void BuildInFreeRoam();
  // Rings, answers at once and runs the call through: mission `level` is running.
  void StartMission(int level);
  // Finishes every objective of the running mission through the director's gate.
  void FinishAllObjectives();
  // Puts the player "in a vehicle": a controlled object without a character controller.
  GameObject* Drive();

  GameObject* Mission(int n) const;
  GameObject* Objective(int mission, int index) const;
  GameObject* Character(int n) const;
  PlayerController* Controller(int n) const;
  Animator* CharacterAnimator(int n) const;
  AudioSource* Source(GameObject* object) const;
  std::vector<std::string> AnalyticsTexts() const;
  std::string SubtitleText() const;
  std::string ChapterText() const;
  std::string InstructionText() const;
  int Pref(const std::string& key) const;
  void SetPref(const std::string& key, int value);

  // The store of the next City made lives in this data dir (empty: in memory).
  static inline std::filesystem::path storeDir;
  static EngineOptions StoreOptions() {
    EngineOptions options;
    options.dataDir = storeDir;
    return options;
  }

  TempDir dir;
  Engine engine{StoreOptions()};
  GameManager* gm = nullptr;
  UIManager* ui = nullptr;
  GameObject *director = nullptr, *pauseScreen = nullptr, *winScreen = nullptr, *loseScreen = nullptr,
             *resetDialog = nullptr, *rateUs = nullptr, *loadingScreen = nullptr, *damage = nullptr,
             *chapters = nullptr, *subtitle = nullptr, *skipButton = nullptr, *phone = nullptr, *arrow = nullptr,
             *shootButton = nullptr, *cool = nullptr, *flirty = nullptr, *action = nullptr, *winJingle = nullptr,
             *loseJingle = nullptr, *instructionPanel = nullptr, *punch = nullptr, *shootingControls = nullptr,
             *getOut = nullptr, *playerControl = nullptr, *levels = nullptr, *players = nullptr, *story = nullptr,
             *cityNoise = nullptr;
  std::vector<GameObject*> disableBtn;
  std::vector<GameObject*> shots;  // every story shot, scene by scene
  Canvas* hud = nullptr;
  Slider* health = nullptr;
  Text* cashText = nullptr;
  Text* rewardText = nullptr;
  Text* typer = nullptr;
  Camera* camera = nullptr;
  PlayerCamera* playerCam = nullptr;

 private:
  std::filesystem::path previousRoot_;
};

}  // namespace test
}  // namespace cc
