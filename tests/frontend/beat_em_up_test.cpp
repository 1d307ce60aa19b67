// The beat-em-up arena: the level read from the save, how many waves each level has and what
// each wave sends in, and the fight itself in the real arena scene, won by a scripted player
// (the next level then opens on the level screen) or lost (a retry, nothing unlocked).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/time.h"
#include "engine/input/input_system.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
#include "frontend/beat_em_up_arena.h"
#include "frontend/level_selection_manager.h"
#include "gametypes/game_manager_base.h"
#include "engine/input/input_script.h"
#include "hostiles/enemy_fire_grounded1.h"
#include "hostiles/enemy_fire_grounded_robot.h"
#include "support/temp_dir.h"

namespace cc {
namespace {

// Checks the arena's level and wave arithmetic through its static functions, then plays whole
// fights in the real scene. The fixture starts an engine on the game's own assets, stores the
// level and mode, loads the scene and takes the arena from GameManagerBase::instance. From there
// RunTo moves the clock frame by frame; in the winning fight a script holds the fire button down
// and the bot feeds in mouse moves between steps. The results are read from the arena, the stored
// values and the widgets on screen.
TEST(BeatEmUpLevels, MoreWavesAndMoreAndTougherEnemiesWithEachLevel) {
  struct Case {
    int level, wave;
    ArenaWave sent;
  };
  // The last number follows from the 0.6 and 0.25 passed below, as 0.6 + 0.25 * (level - 1): level
  // 3 gives 1.1 and level 5 gives 1.6, whatever the wave.
  const std::vector<Case> cases = {
      {1, 1, {1, 0, 0, 0.6f}}, {1, 2, {1, 1, 1, 0.6f}}, {2, 1, {1, 0, 1, 0.85f}},
      {3, 3, {3, 0, 2, 1.1f}}, {5, 6, {5, 1, 5, 1.6f}},
  };
  for (const Case& c : cases) {
    const ArenaWave w = BeatEmUpArena::WaveFor(c.level, c.wave, 0.6f, 0.25f);
    EXPECT_EQ(w, c.sent) << "level " << c.level << " wave " << c.wave << ": " << w.robots << " robots, "
                         << w.droppedRobots << " dropped, " << w.gunmen << " gunmen, x" << w.toughness;
  }
  // The first level's 2 waves grow by one a level, so level 5 has 6, the last wave tabled above.
  for (int level = 1; level <= 5; ++level) EXPECT_EQ(BeatEmUpArena::WavesFor(level, 2), level + 1);
  // The store counts from zero and the level from one, so 2 reads as level 3; results are held to
  // 1..5, so -3 gives 1 and 9 gives 5.
  for (auto [saved, level] : std::vector<std::pair<int, int>>{{-3, 1}, {0, 1}, {2, 3}, {4, 5}, {9, 5}})
    EXPECT_EQ(BeatEmUpArena::LevelFromSave(saved), level) << saved;
}

class ArenaFight : public ::testing::Test {
 protected:
  void SetUp() override { SetLogToStderr(false); }
  void TearDown() override { SetLogToStderr(true); }

  // The asserts here only leave Start itself, so callers wrap it in ASSERT_NO_FATAL_FAILURE;
  // otherwise a test would go on with a null arena.
  void Start(const std::string& script, int secretLevel) {
    dir.Write("fight.jsonl", script);
    EngineOptions options;
    options.assetsDir = std::filesystem::path(CITYCALL_SOURCE_DIR) / "assets";
    options.dataDir = dir.path() / "data";
    options.scriptFile = dir.path() / "fight.jsonl";
    engine = std::make_unique<Engine>(options);
    ASSERT_EQ(engine->startupError(), "");
    engine->System<InputSystem>().SetWidgetClickHook(
        [this](const std::string& path) { return UI::ClickPath(*engine, path); });
    std::string error;
    ASSERT_TRUE(engine->ReadBuildList("build.json", error)) << error;
    // Stored before the scene loads, because the arena takes its level from the store: 0 starts
    // level 1.
    PlayerPrefs::SetInt("SecretLevel", secretLevel);
    PlayerPrefs::SetInt("ModesLevelSelection", 2);
    ASSERT_TRUE(engine->LoadSceneNow(*engine->FindScene("BeatEmUp"), error)) << error;
    arena = dynamic_cast<BeatEmUpArena*>(GameManagerBase::instance.Get());
    ASSERT_TRUE(arena);
  }
  // The time is absolute, not a duration; a time already reached runs no frame.
  void RunTo(double t) {
    while (engine->time().unscaledTime < t) engine->Frame(1.0f / 60);
  }

  // Declared before the engine so that it is destroyed after it, and the folder outlasts the
  // engine using it.
  test::TempDir dir;
  std::unique_ptr<Engine> engine;
  BeatEmUpArena* arena = nullptr;
};

// The nearest enemy still standing on the ground, if any.
GameObject* NearestEnemy(Engine& engine, Vector3 from) {
  GameObject* best = nullptr;
  float bestDistance = 1e9f;
  for (auto& object : engine.objects()) {
    // Robots dropped in are left alone while still above 2.5; the bot aims at them once they have
    // come down.
    if (!object->activeInHierarchy() || object->transform().position().y > 2.5f) continue;
    const auto* robot = object->GetComponent<EnemyFireGroundedRobot>();
    const auto* gunman = object->GetComponent<EnemyFireGrounded1>();
    if (!(robot && !robot->dead) && !(gunman && !gunman->dead())) continue;
    const float d = glm::distance(object->transform().position(), from);
    if (d < bestDistance) {
      bestDistance = d;
      best = object.get();
    }
  }
  return best;
}

// A bot with the gun out and fire held, turning the camera with the mouse onto the nearest
// enemy every quarter second (0.3 degrees a pixel), the way a player at the keyboard would.
void AimAtTheNearest(Engine& engine) {
  GameObject* camera = GameObject::Find("PlayerCamera");
  if (!camera) return;
  const Transform& eye = camera->transform();
  GameObject* enemy = NearestEnemy(engine, eye.position());
  if (!enemy) return;
  const Vector3 to = enemy->transform().position() + Vector3(0, 1.1f, 0) - eye.position();
  const float yaw = std::atan2(to.x, to.z) * mathf::Rad2Deg;
  const float pitch = -std::atan2(to.y, std::sqrt(to.x * to.x + to.z * to.z)) * mathf::Rad2Deg;
  const Vector3 now = eye.eulerAngles();
  // DeltaAngle gives the shorter way round: from 350 to 10 is +20 degrees, which makes 66 pixels
  // after truncation.
  const int dx = static_cast<int>(mathf::DeltaAngle(now.y, yaw) / 0.3f);
  // Looking down raises the pitch but takes a negative mouse y, hence the sign.
  const int dy = static_cast<int>(-mathf::DeltaAngle(now.x, pitch) / 0.3f);
  std::string error;
  auto line = InputScript::Parse(R"({"t": 0, "mouse": [)" + std::to_string(dx) + ", " + std::to_string(dy) + "]}\n",
                                 "bot", error);
  if (line) engine.System<InputSystem>().PlayScript(std::move(*line));
}

TEST_F(ArenaFight, AScriptedFightWinsTheFirstLevelAndOpensTheSecond) {
  ASSERT_NO_FATAL_FAILURE(Start(R"({"t": 1.0, "kitButton": "ShowShootingMode", "state": "tap"})" "\n"
                                R"({"t": 2.0, "kitButton": "FireBullet", "state": "down"})" "\n", 0));
  const int cashBefore = PlayerPrefs::GetInt("CashReward");
  RunTo(2.1);
  // The 90 second limit ends a fight that neither side wins, and the assert below then fails with
  // the wave reached.
  while (!arena->won() && !arena->dead && engine->time().unscaledTime < 90) {
    RunTo(engine->time().unscaledTime + 0.25);
    AimAtTheNearest(*engine);
  }
  ASSERT_TRUE(arena->won()) << "lost at wave " << arena->wave() << " with " << arena->enemiesLeft() << " left";
  EXPECT_EQ(arena->wave(), 2);
  // The first level's two waves: a robot, then a robot, a gunman and a robot dropped in.
  EXPECT_EQ(arena->cashEarned(), 3 * 40 + 60);
  EXPECT_EQ(PlayerPrefs::GetInt("CashReward"), cashBefore + arena->cashEarned());
  // Winning level 1 moves the stored 0 to 1, which LevelFromSave reads as level 2.
  EXPECT_EQ(PlayerPrefs::GetInt("SecretLevel"), 1);
  EXPECT_TRUE(GameObject::Find("HUD/WinScreen"));
  EXPECT_TRUE(GameObject::Find("HUD/WinScreen/NextLevel"));
  EXPECT_EQ(GameObject::Find("HUD/WinScreen/Reward")->GetComponent<Text>()->text, "YOU EARNED 180 CASH");
  // Back on the level screen, the second level's button is open now.
  ASSERT_TRUE(UI::ClickPath(*engine, "HUD/WinScreen/Back"));
  engine->Frame(1.0f / 60);
  engine->Frame(1.0f / 60);
  ASSERT_EQ(engine->activeScene().name, "BeatEmUpLevelSelection");
  LevelSelectionManager* screen = nullptr;
  for (auto& object : engine->objects())
    if (auto* found = object->GetComponent<LevelSelectionManager>()) screen = found;
  ASSERT_TRUE(screen);
  ASSERT_GE(screen->levelbtnsBeatEmUpMode.size(), 3u);
  EXPECT_TRUE(screen->levelbtnsBeatEmUpMode[1]->interactable);
  EXPECT_FALSE(screen->levelbtnsBeatEmUpMode[2]->interactable);
}

TEST_F(ArenaFight, ALostFightOffersARetryAndOpensNothing) {
  ASSERT_NO_FATAL_FAILURE(Start("", 2));
  RunTo(90);  // nobody fights back
  EXPECT_EQ(arena->level(), 3);
  EXPECT_TRUE(arena->dead);
  EXPECT_FALSE(arena->won());
  EXPECT_TRUE(GameObject::Find("HUD/LoseScreen"));
  EXPECT_EQ(PlayerPrefs::GetInt("SecretLevel"), 2);
  ASSERT_TRUE(UI::ClickPath(*engine, "HUD/LoseScreen/Retry"));
  engine->Frame(1.0f / 60);
  engine->Frame(1.0f / 60);
  EXPECT_EQ(engine->activeScene().name, "BeatEmUp");
  // Retry loads the scene again, so the fixture's arena pointer belongs to the fight that ended;
  // the new arena has to be fetched.
  auto* again = dynamic_cast<BeatEmUpArena*>(GameManagerBase::instance.Get());
  ASSERT_TRUE(again);
  EXPECT_FALSE(again->dead);
  EXPECT_EQ(again->playerHealth, 100);
}

}  // namespace
}  // namespace cc
