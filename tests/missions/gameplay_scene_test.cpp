// The real city scene, played headless by an input script the way a player would: skip the
// story, answer the first call by clicking the phone, hear the briefing, see objective 0.
// The test then finishes the mission through the director and checks what the run left
// behind: the win screen, the saved progress and the analytics file; the script's last
// click takes the next-chapter button and the city comes back without its story.
#include <gtest/gtest.h>

#include <functional>

#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/time.h"
#include "engine/platform/analytics.h"
#include "engine/ui/text.h"
#include "missions/game_manager.h"
#include "missions/level_stats.h"
#include "missions/ui_manager.h"
#include "support/run_game.h"
#include "support/temp_dir.h"

namespace cc::test {
namespace {

class GamePlayScene : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLogToStderr(false);
    GameManager::isRestart = false;
  }
  void TearDown() override { SetLogToStderr(true); }

  // Runs frames until the condition holds; false if it never does within the limit.
  bool RunUntil(Engine& engine, const std::function<bool()>& done, float limitSeconds) {
    for (int frame = 0; frame < static_cast<int>(limitSeconds * 60); ++frame) {
      if (done()) return true;
      engine.Frame(1.0f / 60.0f);
    }
    return done();
  }

  TempDir dir;
};

std::string FirstChildText(const Ref<GameObject>& object) {
  return object->transform().GetChild(0)->gameObject().GetComponent<Text>()->text;
}

TEST_F(GamePlayScene, SkipAnswerBriefWinAndGoOnToTheNextChapter) {
  dir.Write("skip-and-answer.jsonl",
            "# skip the story during its first shot, answer the first call, then the next chapter\n"
            R"({"t": 2.0, "click": "Story/StoryOverlay/SkipButton"})" "\n"
            R"({"t": 31.0, "click": "HUD/PhoneButton"})" "\n"
            R"({"t": 60.0, "click": "HUD/WinScreen/NextLevel"})" "\n");
  EngineOptions options;
  options.assetsDir = std::filesystem::path(CITYCALL_SOURCE_DIR) / "assets";
  options.dataDir = dir.path() / "data";
  options.scriptFile = dir.path() / "skip-and-answer.jsonl";
  Engine engine(options);
  ASSERT_EQ(engine.startupError(), "");
  Analytics::Initialize();  // as the consent screen does at the start of a real run
  LogCapture log;
  std::string error;
  ASSERT_TRUE(engine.ReadBuildList("build.json", error)) << error;
  ASSERT_TRUE(engine.LoadSceneNow(*engine.FindScene("GamePlay"), error)) << error;

  GameManager* gm = GameManager::instance;
  UIManager* ui = UIManager::instance;
  ASSERT_TRUE(gm && ui);
  EXPECT_EQ(gm->uiManRef.Get(), nullptr) << "fetched before the first frame, not at creation";
  engine.Frame(1.0f / 60.0f);
  EXPECT_TRUE(gm->storyAnimScenes->activeSelf());

  // The skip lands when the first shot ends; the character follows 0.2 s later.
  ASSERT_TRUE(RunUntil(engine, [&] { return ui->skipStory; }, 3));
  EXPECT_FALSE(ui->skipStoryButton->activeSelf());
  ASSERT_TRUE(RunUntil(engine, [&] { return static_cast<bool>(gm->activePlayer); }, 5));
  EXPECT_FALSE(gm->storyAnimScenes->activeSelf());
  EXPECT_LT(Time::time(), 4.0f) << "the rest of the story was not played";
  EXPECT_TRUE(ui->gameplayCool_SFX->activeSelf());

  // The first call rings at 30 s and the script's click answers it.
  ASSERT_TRUE(RunUntil(engine, [&] { return ui->mobilePhoneBtn->activeSelf(); }, 30));
  EXPECT_NEAR(Time::time(), 30, 0.1);
  EXPECT_TRUE(log.Contains("Phone ringing: a mission call"));
  EXPECT_TRUE(ui->mobilePhoneBtn->GetComponent<AudioSource>()->isPlaying());
  ASSERT_TRUE(RunUntil(engine, [&] { return ui->callInProgress; }, 2));
  EXPECT_TRUE(log.Contains("Mission call answered: mission 0"));
  LevelStats* mission = gm->levelStatsRef;
  ASSERT_TRUE(mission);
  ASSERT_GE(mission->voiceOver.size(), 2u);

  // Each voice line plays with its subtitle.
  for (size_t i = 0; i < mission->voiceOver.size(); ++i) {
    const std::string& line = mission->subtitles[i];
    ASSERT_TRUE(RunUntil(engine, [&] { return ui->subtitle->activeSelf() && FirstChildText(ui->subtitle) == line; }, 6))
        << "line " << i;
    EXPECT_TRUE(ui->myAudio->isPlaying()) << "line " << i;
  }
  ASSERT_TRUE(RunUntil(engine, [&] { return gm->objCount == 0; }, 6));
  EXPECT_FALSE(ui->subtitle->activeSelf());
  EXPECT_TRUE(gm->levelObjectives->at(0)->activeSelf());
  EXPECT_EQ(gm->objTextBox->text, mission->objectiveInstructions[0]);
  EXPECT_TRUE(gm->objTextBox->transform().parent()->gameObject().activeSelf());
  EXPECT_EQ(FirstChildText(ui->chaptersObj), "CHAPTER 1");
  EXPECT_TRUE(ui->gameplayInAction_SFX->activeSelf());

  // The zones of the mission belong to later work: finish them through the director.
  while (gm->activeLevel && gm->objCount < static_cast<int>(gm->levelObjectives->size())) {
    gm->updateOnce = true;
    gm->UpdateObjective();
    engine.Frame(1.0f / 60.0f);
  }
  ASSERT_TRUE(RunUntil(engine, [&] { return ui->gameWinScreen->activeSelf(); }, 3));
  EXPECT_EQ(ui->cashRewardTxt->text, "YOU HAVE EARNED " + std::to_string(mission->cashReward) + " CASH REWARD");
  EXPECT_FLOAT_EQ(Time::timeScale(), 0);
  EXPECT_EQ(PlayerPrefs::GetInt("LevelsDone"), 1);
  EXPECT_EQ(PlayerPrefs::GetInt("CurrentLevel"), 1);
  EXPECT_EQ(PlayerPrefs::GetInt("CashReward"), mission->cashReward);
  EXPECT_EQ(ui->cashTextBox->text, std::to_string(mission->cashReward));

  AnalyticsFileContents written = ReadAnalyticsFile(dir.path() / "data" / "analytics.jsonl");
  EXPECT_TRUE(written.errors.empty());
  ASSERT_EQ(written.events.size(), 2u);
  EXPECT_EQ(written.events[0].progression, "Mission 1Started");
  EXPECT_EQ(written.events[1].progression, "Mission 1 Completed");
  for (const AnalyticsEvent& e : written.events) EXPECT_EQ(e.status, ProgressionStatus::Start);

  // Next chapter from the win screen: the chapter after the one just played, not two on.
  ASSERT_TRUE(RunUntil(engine, [&] { return ui->loadingScreen->activeSelf(); }, 25));
  EXPECT_EQ(PlayerPrefs::GetInt("CurrentLevel"), 1);
  EXPECT_FLOAT_EQ(Time::timeScale(), 1);
  Ref<GameManager> before = gm;
  ASSERT_TRUE(RunUntil(engine, [&] { return !before && GameManager::instance; }, 4));
  GameManager* again = GameManager::instance;
  ASSERT_TRUE(again);
  engine.Frame(1.0f / 60.0f);
  EXPECT_FALSE(again->storyAnimScenes->activeSelf()) << "the story plays once per run";
  ASSERT_TRUE(RunUntil(engine, [&] { return static_cast<bool>(again->activePlayer); }, 0.5f));
  EXPECT_FALSE(again->activeLevel);
}

// The game program itself, with every module of the city linked in: the first call rings at
// 30 s and, unanswered, is missed at 38 s; with the script's click on the phone it is answered.
TEST(GamePlayProgram, FortySecondsInTheCityRingThePhone) {
  TempDir data;
  GameRun run = RunGame({"--headless", "--scene", "GamePlay", "--seconds", "40", "--data-dir", data.path().string()});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("Phone ringing: a mission call"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Mission call missed"), std::string::npos) << run.output;

  data.Write("answer.jsonl", R"({"t": 31.0, "click": "HUD/PhoneButton"})" "\n");
  run = RunGame({"--headless", "--scene", "GamePlay", "--seconds", "40", "--data-dir", (data.path() / "second").string(),
                 "--script", (data.path() / "answer.jsonl").string()});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("Mission call answered: mission 0"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("Mission call missed"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace cc::test
