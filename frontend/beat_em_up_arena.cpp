/*
 * Runs a wave-based fight from the first banner to the win or lose panel. Start reads the level
 * and the chosen character from PlayerPrefs, then starts the NextWave sequence, which announces a
 * wave, waits, and spawns it through SendWave and Spawn. Update watches the spawned enemies, pays
 * for those that fall, and once a wave is cleared either starts NextWave again or calls Win.
 * Damage arrives through ReducePlayerHealth, which ends the fight at zero health. The flags won_,
 * gameOver, dead and waveUnderWay_ keep these paths from running over one another, and the
 * SecretLevel preference carries progress from one scene load to the next.
 */
#include "frontend/beat_em_up_arena.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "cameras/player_camera.h"
#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/registry.h"
#include "engine/core/scene_file.h"
#include "engine/physics/physics.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "gametypes/player_controller_base.h"
#include "hostiles/enemy_fire_grounded1.h"
#include "hostiles/enemy_fire_grounded_robot.h"
#include "hostiles/enemy_robot_shooter.h"

namespace cc {

using Arena = BeatEmUpArena;

// Binds members to string names during static initialisation, so a renamed string no longer
// matches whatever refers to the old one. The cast on enemyWayPoints yields a member pointer typed
// for Arena itself.
static const auto registration =
    Register<Arena>("BeatEmUpArena")
        .Field("characters", &Arena::characters)
        .Field("playerCamera", &Arena::playerCamera)
        .Field("playerStart", &Arena::playerStart)
        .Field("controls", &Arena::controls)
        .Field("healthSlider", &Arena::healthSlider)
        .Field("damageFlash", &Arena::damageFlash)
        .Field("cashText", &Arena::cashText)
        .Field("levelText", &Arena::levelText)
        .Field("waveText", &Arena::waveText)
        .Field("bannerText", &Arena::bannerText)
        .Field("winPanel", &Arena::winPanel)
        .Field("winCashText", &Arena::winCashText)
        .Field("nextLevelButton", &Arena::nextLevelButton)
        .Field("losePanel", &Arena::losePanel)
        .Field("enemyWayPoints", static_cast<Ref<GameObject> Arena::*>(&Arena::enemyWayPoints))
        .Field("robotPrefab", &Arena::robotPrefab)
        .Field("droppedRobotPrefab", &Arena::droppedRobotPrefab)
        .Field("gunmanPrefab", &Arena::gunmanPrefab)
        .Field("gates", &Arena::gates)
        .Field("dropPoints", &Arena::dropPoints)
        .Field("firstLevelWaves", &Arena::firstLevelWaves)
        .Field("baseToughness", &Arena::baseToughness)
        .Field("toughnessPerLevel", &Arena::toughnessPerLevel)
        .Field("fireRateFirstLevel", &Arena::fireRateFirstLevel)
        .Field("fireRateLastLevel", &Arena::fireRateLastLevel)
        .Field("wavePause", &Arena::wavePause)
        .Field("healthPerWave", &Arena::healthPerWave)
        .Field("robotKillCash", &Arena::robotKillCash)
        .Field("gunmanKillCash", &Arena::gunmanKillCash)
        .Method("NextLevel", &Arena::NextLevel)
        .Method("Retry", &Arena::Retry)
        .Method("BackToLevels", &Arena::BackToLevels)
        .Method("BackToMainMenu", &Arena::BackToMainMenu);

namespace {
constexpr int kArenaBuildIndex = 5;
constexpr int kLevelListBuildIndex = 3;  // the level screen, opened on the beat-em-up list
constexpr int kHighestSavedLevel = 4;    // "SecretLevel" is the index of the top level open
}  // namespace

// The save counts from 0 and levels from 1, so a save of 2 opens level 3. Clamping first keeps a
// negative or too large save within 1 to kLevels.
int Arena::LevelFromSave(int secretLevel) { return std::clamp(secretLevel, 0, kLevels - 1) + 1; }

// One more wave per level: with firstLevelWaves at 3, level 2 has 4. The floor of 1 means a level
// has a wave to win even if the setting is zero or negative.
int Arena::WavesFor(int level, int firstLevelWaves) { return std::max(1, firstLevelWaves + level - 1); }

// Waves and levels both count from 1, and the halves are integer divisions. Level 3, wave 4 gives
// 1 + 1 + 1 = 3 robots, (4 + 3 - 1) / 2 = 3 gunmen and 1 dropped robot, with toughness at the base
// plus two level steps.
ArenaWave Arena::WaveFor(int level, int wave, float baseToughness, float toughnessPerLevel) {
  ArenaWave w;
  // Robots walk in from the first wave on, one more every second wave and every second level;
  // gunmen join from the second wave (from the first on higher levels); every second wave one
  // more robot drops from the sky.
  w.robots = 1 + (wave - 1) / 2 + (level - 1) / 2;
  w.gunmen = (wave + level - 1) / 2;
  w.droppedRobots = wave % 2 == 0 ? 1 : 0;
  w.toughness = baseToughness + toughnessPerLevel * static_cast<float>(level - 1);
  return w;
}

void Arena::Awake() { GameManagerBase::instance = this; }

// Clears the shared pointer only while it still names this arena, so a newer manager that has
// already registered itself is left in place.
void Arena::OnDestroy() {
  if (GameManagerBase::instance.Get() == this) GameManagerBase::instance = nullptr;
}

void Arena::Start() {
  level_ = LevelFromSave(PlayerPrefs::GetInt("SecretLevel"));
  levelNum = level_ - 1;
  waves_ = WavesFor(level_, firstLevelWaves);
  playerHealth = 100;
  if (healthSlider) healthSlider->SetValue(playerHealth);
  if (levelText) levelText->text = "LEVEL " + std::to_string(level_);
  ShowCash();
  if (!characters.empty()) {
    // A choice the shop never made (a store changed from outside) falls back to the first.
    int chosen = PlayerPrefs::GetInt("PlayerSelected");
    if (chosen < 0 || chosen >= static_cast<int>(characters.size())) chosen = 0;
    activePlayer = characters[static_cast<size_t>(chosen)];
    if (playerStart) {
      // The character is placed while the arena has yet to switch it on, so it is at the start
      // point when SetActive runs. The camera goes to a point 3 up and 6 back in the start point's
      // own space, so it turns with it.
      activePlayer->transform().SetPositionAndRotation(playerStart->position(), playerStart->rotation());
      if (playerCamera)
        playerCamera->transform().SetPosition(playerStart->TransformPoint(Vector3(0, 3, -6)));
    }
    activePlayer->SetActive(true);
    if (playerCamera) {
      playerCamera->target = &activePlayer->transform();
      playerCamera->controller = activePlayer->GetComponent<Rigidbody>();
    }
  }
  if (controls) controls->SetActive(true);
  StartSequence(NextWave());
}

// The text is taken by value because the sequence outlives the call that started it.
Sequence Arena::ShowBanner(std::string text, float seconds) {
  if (!bannerText) co_return;
  bannerText->text = text;
  bannerText->gameObject().SetActive(true);
  co_await Wait(seconds);
  // Hides the banner only if it still shows this text; otherwise an earlier banner's timer would
  // cut off a later one. The reference is tested again because the object may have gone during the
  // wait.
  if (bannerText && bannerText->text == text) bannerText->gameObject().SetActive(false);
}

Sequence Arena::NextWave() {
  ++wave_;
  if (waveText) waveText->text = "WAVE " + std::to_string(wave_) + "/" + std::to_string(waves_);
  StartSequence(ShowBanner(wave_ == waves_ ? "LAST WAVE" : "WAVE " + std::to_string(wave_), wavePause));
  co_await Wait(wavePause);
  // The player can die during the pause, and then no wave is sent.
  if (gameOver) co_return;
  SendWave(WaveFor(level_, wave_, baseToughness, toughnessPerLevel));
  // Set only after the spawning, because Update reads an empty field with this flag set as a
  // cleared wave. Setting it before the pause would skip the wave.
  waveUnderWay_ = true;
}

// Linear blend by level: level 1 gives fireRateFirstLevel, level kLevels gives fireRateLastLevel,
// and a level midway gives their average.
float Arena::FireRate() const {
  const float t = static_cast<float>(level_ - 1) / static_cast<float>(kLevels - 1);
  return fireRateFirstLevel + (fireRateLastLevel - fireRateFirstLevel) * t;
}

// Creates one enemy facing the player, scales it for the level and enters it in enemies_. Returns
// null, with nothing entered, when there is no prefab or no instance, so a failed spawn can't hold
// up the wave.
GameObject* Arena::Spawn(const std::shared_ptr<Prefab>& prefab, Vector3 at, float toughness, int cash) {
  if (!prefab) return nullptr;
  Vector3 toPlayer = (activePlayer ? activePlayer->transform().position() : Vector3(0)) - at;
  toPlayer.y = 0;
  // With the height difference dropped the enemy stands upright. Directly above or below the
  // player no direction is left to look along, so it keeps the identity rotation.
  const Quaternion facing = glm::length(toPlayer) > 1e-3f ? mathf::LookRotation(toPlayer) : Quaternion(1, 0, 0, 0);
  GameObject* enemy = Instantiate(*prefab, at, facing);
  if (!enemy) return nullptr;
  enemy->name += " " + std::to_string(++spawned_);
  if (auto* robot = enemy->GetComponent<EnemyFireGroundedRobot>()) {
    // Health is scaled before the bar is filled from it: 100 health at toughness 1.5 becomes 150,
    // shown as a full bar of 150.
    robot->enemyHealth *= toughness;
    if (robot->healthSlider) {
      robot->healthSlider->maxValue = robot->enemyHealth;
      robot->healthSlider->SetValue(robot->enemyHealth);
    }
  }
  if (auto* brain = enemy->GetComponent<EnemyRobotShooter>(); brain && activePlayer) {
    // Sent in to fight: it goes straight for the player instead of patrolling first.
    brain->isTarget = true;
    brain->bulletRate = FireRate();
    if (auto* pc = activePlayer->GetComponent<PlayerControllerBase>()) brain->playerTarget = pc->targetHitPoint;
  }
  if (auto* gunman = enemy->GetComponent<EnemyFireGrounded1>()) {
    gunman->enemyHealth *= toughness;
    gunman->fireRate = gunman->fireRateSound = FireRate();
    if (gunman->Slider) {
      gunman->Slider->maxValue = gunman->enemyHealth;
      gunman->Slider->SetValue(gunman->enemyHealth);
    }
  }
  enemies_.push_back({enemy, cash, false});
  return enemy;
}

// Robots and then gunmen take the gates in turn, wrapping round. On level 1, wave 3 with three
// gates, the two robots use gates 2 and 0 and the gunman gate 1.
void Arena::SendWave(const ArenaWave& wave) {
  auto gate = [&](int i) -> Vector3 {
    if (gates.empty()) return Vector3(0, 0, 12);
    const Ref<Transform>& g = gates[static_cast<size_t>(i) % gates.size()];
    return g ? g->position() : Vector3(0, 0, 12);
  };
  int next = wave_ - 1;  // each wave starts at the next gate
  for (int i = 0; i < wave.robots; ++i) Spawn(robotPrefab, gate(next++), wave.toughness, robotKillCash);
  for (int i = 0; i < wave.gunmen; ++i) Spawn(gunmanPrefab, gate(next++), wave.toughness, gunmanKillCash);
  // Drops come on even waves, so halving wave_ - 1 steps through the points one by one: wave 2
  // uses point 0, wave 4 point 1.
  for (int i = 0; i < wave.droppedRobots; ++i) {
    Vector3 at = Vector3(0, 16, 6);
    if (!dropPoints.empty())
      if (const Ref<Transform>& p = dropPoints[static_cast<size_t>((wave_ - 1) / 2 + i) % dropPoints.size()])
        at = p->position();
    Spawn(droppedRobotPrefab, at, wave.toughness, robotKillCash);
  }
}

// An object that no longer exists counts as down. One with neither enemy component counts only
// once it is gone.
bool Arena::IsDown(const Enemy& enemy) const {
  if (!enemy.object) return true;
  if (auto* robot = enemy.object->GetComponent<EnemyFireGroundedRobot>()) return robot->dead;
  if (auto* gunman = enemy.object->GetComponent<EnemyFireGrounded1>()) return gunman->dead();
  return false;
}

int Arena::enemiesLeft() const {
  return static_cast<int>(std::count_if(enemies_.begin(), enemies_.end(), [](const Enemy& e) { return !e.counted; }));
}

void Arena::Update() {
  if (won_ || gameOver) return;
  for (Enemy& enemy : enemies_)
    if (!enemy.counted && IsDown(enemy)) {
      // Marked before paying, so each enemy pays once however long its body remains.
      enemy.counted = true;
      Pay(enemy.cash);
    }
  if (!waveUnderWay_ || enemiesLeft() > 0) return;
  // Cleared at once, so the frames during the next pause don't count as another cleared wave.
  waveUnderWay_ = false;
  if (wave_ >= waves_) {
    Win();
    return;
  }
  // Reached only between waves; the last one has already returned through Win. Health stops at
  // 100, so 90 plus a bonus of 25 gives 100.
  playerHealth = std::min(100.0f, playerHealth + healthPerWave);
  if (healthSlider) healthSlider->SetValue(playerHealth);
  StartSequence(NextWave());
}

void Arena::Pay(int cash) {
  cashEarned_ += cash;
  // Added in 64 bits and then clamped, so a balance near the int limit stays at the limit instead
  // of overflowing.
  const int64_t saved = static_cast<int64_t>(PlayerPrefs::GetInt("CashReward")) + cash;
  PlayerPrefs::SetInt("CashReward", static_cast<int>(std::clamp<int64_t>(saved, std::numeric_limits<int>::min(),
                                                                         std::numeric_limits<int>::max())));
  ShowCash();
}

void Arena::ShowCash() {
  if (cashText) cashText->text = std::to_string(cashEarned_);
}

// Stores the finished level's number, which LevelFromSave reads as the next level: winning level 2
// saves 2, which opens level 3. With won_ set, later hits no longer cost health.
void Arena::Win() {
  won_ = true;
  gameOver = true;  // what is left of the fight stands down
  // The next level opens on the level screen (the top one stays the top).
  PlayerPrefs::SetInt("SecretLevel", std::min(level_, kHighestSavedLevel));
  Log("Beat-em-up level " + std::to_string(level_) + " won, " + std::to_string(cashEarned_) + " cash earned");
  if (controls) controls->SetActive(false);
  if (winCashText) winCashText->text = "YOU EARNED " + std::to_string(cashEarned_) + " CASH";
  if (nextLevelButton) nextLevelButton->SetActive(level_ < kLevels);
  if (winPanel) winPanel->SetActive(true);
  StartSequence(ShowBanner("LEVEL CLEARED", 2));
}

void Arena::ReducePlayerHealth(float damage, bool /*isMeleeAttack*/) {
  // Hits after death or victory are ignored, so the death steps below run once.
  if (dead || won_) return;
  playerHealth -= damage;
  if (healthSlider) healthSlider->SetValue(playerHealth);
  if (damageFlash) {
    damageFlash->SetActive(true);
    Invoke(&Arena::DisableSprite, 0.2f);
  }
  if (playerHealth > 0) return;
  dead = true;
  gameOver = true;
  playerHealth = 0;
  if (activePlayer) {
    if (auto* anim = activePlayer->GetComponent<Animator>()) anim->SetTrigger("Death");
    if (auto* pc = activePlayer->GetComponent<PlayerControllerBase>()) pc->SetEnabled(false);
  }
  if (controls) controls->SetActive(false);
  Log("Beat-em-up level " + std::to_string(level_) + " lost at wave " + std::to_string(wave_));
  // The panel appears two seconds after the Death trigger, while gameOver already holds back
  // further waves.
  Invoke(&Arena::Lose, 2.0f);
}

void Arena::DisableSprite() {
  if (damageFlash) damageFlash->SetActive(false);
}

void Arena::Lose() {
  if (losePanel) losePanel->SetActive(true);
}

void Arena::UpdatePlayerHealth() {
  playerHealth = 100;
  if (healthSlider) healthSlider->SetValue(100);
}

// Loads the same scene as Retry; the difference lies in the save. Win has raised SecretLevel by
// then, so Start picks the next level, while after a loss it is unchanged and the same level
// begins again.
void Arena::NextLevel() { SceneManager::LoadScene(kArenaBuildIndex); }
void Arena::Retry() { SceneManager::LoadScene(kArenaBuildIndex); }
void Arena::BackToLevels() { SceneManager::LoadScene(kLevelListBuildIndex); }
void Arena::BackToMainMenu() { SceneManager::LoadScene("MainSelection"); }

}  // namespace cc
