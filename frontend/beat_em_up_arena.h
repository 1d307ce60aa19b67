#pragma once
// The beat-em-up arena: the level chosen on the level screen ("SecretLevel" + 1, 1 to 5) is
// fought here in waves of robots and gunmen that close in on the player, more of them and
// tougher with each level. The player fights on foot with punches, kicks and the gun, with
// the city's health bar and kill cash on screen. Clearing the last wave shows the cash earned
// and opens the next level; falling shows a retry. The arena stands in for the city's mission
// director while it runs: the enemies hurt the player through it and read who to go after.
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "gametypes/game_manager_base.h"

namespace cc {

class PlayerCamera;
class Slider;
class Text;
struct Prefab;

// What one wave sends in.
struct ArenaWave {
  int robots = 0;         // walking in from the gates
  int droppedRobots = 0;  // arriving by parachute
  int gunmen = 0;
  float toughness = 1;    // health (and gunmen's aim) multiplier
  bool operator==(const ArenaWave&) const = default;
};

class BeatEmUpArena : public GameManagerBase {
 public:
  static constexpr int kLevels = 5;

  std::vector<Ref<GameObject>> characters;  // scene-set, in shop order; all hidden in the scene
  Ref<PlayerCamera> playerCamera;
  Ref<Transform> playerStart;               // where the fighter stands at the bell (the characters
                                            // come from the city's file, placed for the city)
  Ref<GameObject> controls;                 // the on-foot controls, shown while fighting
  Ref<Slider> healthSlider;
  Ref<GameObject> damageFlash;
  Ref<Text> cashText;                       // cash earned in this fight
  Ref<Text> levelText;
  Ref<Text> waveText;
  Ref<Text> bannerText;                     // "WAVE 2", "LEVEL CLEARED" ...
  Ref<GameObject> winPanel;
  Ref<Text> winCashText;
  Ref<GameObject> nextLevelButton;          // hidden after the last level
  Ref<GameObject> losePanel;

  std::shared_ptr<Prefab> robotPrefab;
  std::shared_ptr<Prefab> droppedRobotPrefab;
  std::shared_ptr<Prefab> gunmanPrefab;
  std::vector<Ref<Transform>> gates;        // where walking enemies come in
  std::vector<Ref<Transform>> dropPoints;   // above the ring, where drops start
  int firstLevelWaves = 2;                  // the first level's waves; one more each level
  float baseToughness = 0.6f;               // the first level's enemies' health, as a share of their own
  float toughnessPerLevel = 0.25f;          // extra health per level, as a share of their own
  float fireRateFirstLevel = 1.4f;          // s, enemies' shot step on the first level ...
  float fireRateLastLevel = 0.7f;           // ... and on the last (the steps between go evenly)
  float wavePause = 3;                      // s between a cleared wave and the next
  float healthPerWave = 25;                 // given back for each cleared wave
  int robotKillCash = 40;
  int gunmanKillCash = 60;

  // The level being fought (1 to 5), from the saved choice.
  static int LevelFromSave(int secretLevel);
  static int WavesFor(int level, int firstLevelWaves);
  static ArenaWave WaveFor(int level, int wave, float baseToughness, float toughnessPerLevel);

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // Buttons.
  void NextLevel();
  void Retry();
  void BackToLevels();
  void BackToMainMenu();

  // The director's entry points as the arena answers them.
  void ReducePlayerHealth(float damage, bool isMeleeAttack) override;
  void UpdatePlayerHealth() override;
  void UpdateObjective() override {}
  void UpdateSubObjective() override {}
  void CheckObjDetail() override {}
  UIManagerBase* InGameInterface() const override { return nullptr; }
  void AddPlayerDetector(GameObject&) override {}
  void RemovePlayerDetector(GameObject&) override {}

  int level() const { return level_; }
  int wave() const { return wave_; }
  int cashEarned() const { return cashEarned_; }
  int enemiesLeft() const;
  bool won() const { return won_; }

 private:
  struct Enemy {
    Ref<GameObject> object;
    int cash = 0;
    bool counted = false;
  };
  Sequence NextWave();
  Sequence ShowBanner(std::string text, float seconds);
  void SendWave(const ArenaWave& wave);
  GameObject* Spawn(const std::shared_ptr<Prefab>& prefab, Vector3 at, float toughness, int cash);
  float FireRate() const;
  bool IsDown(const Enemy& enemy) const;
  void Pay(int cash);
  void Win();
  void Lose();
  void ShowCash();
  void DisableSprite();

  int level_ = 1;
  int wave_ = 0;
  int waves_ = 0;
  int cashEarned_ = 0;
  int spawned_ = 0;
  bool waveUnderWay_ = false;
  bool won_ = false;
  std::vector<Enemy> enemies_;
};

}  // namespace cc
