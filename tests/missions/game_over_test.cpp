// How a mission ends: death once, the win with its reward and unlock, the last chapter and
// its reset dialog, the loss that keeps the city's cash, and free roam after a win.
#include "engine/anim/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/core/prefs.h"
#include "engine/core/time.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "missions/city_fixture.h"
#include "missions/game_manager.h"
#include "missions/ui_manager.h"
#include "player/player_controller.h"
#include "support/write_kill.h"

namespace cc::test {
namespace {

// Mission indexes count from 0 while the analytics texts count from 1, so mission 2 is reported as
// "Mission 3". The hits are sized to leave the player alive once and then overshoot: 100 - 80 =
// 20, and 20 - 30 stops at 0 instead of going to -10.
TEST_F(City, DeathComesOnceWithOneFlashPerHitAndOneGameOver) {
  BuildInFreeRoam();
  StartMission(2);
  damage->AddComponent<ShownLog>();
  gm->ReducePlayerHealth(80, false);
  EXPECT_FLOAT_EQ(gm->playerHealth, 20);
  EXPECT_FLOAT_EQ(health->value(), 20);
  EXPECT_TRUE(damage->activeSelf());
  Run(0.3f);
  EXPECT_FALSE(damage->activeSelf());
  gm->ReducePlayerHealth(30, true);
  EXPECT_TRUE(gm->dead);
  EXPECT_TRUE(gm->gameOver);
  EXPECT_FLOAT_EQ(gm->playerHealth, 0);
  EXPECT_FALSE(Controller(0)->enabled());
  // Hits on a dead player must leave no trace. Health stays at 0 and the flash log still holds two
  // entries, one for each hit taken alive.
  gm->ReducePlayerHealth(10, false);
  gm->ReducePlayerHealth(10, false);
  EXPECT_FLOAT_EQ(gm->playerHealth, 0);
  EXPECT_EQ(damage->GetComponent<ShownLog>()->shownAt.size(), 2u);
  // The death animation is reached within 0.5 s but the lose screen waits about 2 s: it is still
  // hidden at 0.5 s and up by 0.5 + 1.7 = 2.2 s.
  Run(0.5f);
  EXPECT_TRUE(CharacterAnimator(0)->GetCurrentAnimatorStateInfo(0).IsName("Base Layer.Dead"));
  EXPECT_FALSE(loseScreen->activeSelf());
  Run(1.7f);
  EXPECT_TRUE(loseScreen->activeSelf());
  // Comparing the whole list also proves that the failure is reported once, despite the two extra
  // hits after death.
  EXPECT_EQ(AnalyticsTexts(), (std::vector<std::string>{"Mission 3Started", "Mission 3 Failed"}));
  gm->UpdatePlayerHealth();
  EXPECT_FLOAT_EQ(gm->playerHealth, 100);
  EXPECT_FLOAT_EQ(health->value(), 100);
  EXPECT_TRUE(gm->dead) << "a health pickup does not bring the player back";
}

// At the wheel the character's controller is left alone, so it stays enabled here, where a death
// on foot disables it. The mission still ends the same way: both flags are set, the lose screen
// comes after 2 s and the failure is reported.
TEST_F(City, DeathAtTheWheelSkipsTheCharacterButEndsTheMission) {
  BuildInFreeRoam();
  StartMission(7);
  Drive();
  gm->ReducePlayerHealth(150, false);
  EXPECT_TRUE(gm->dead);
  EXPECT_TRUE(gm->gameOver);
  EXPECT_TRUE(Controller(0)->enabled());
  Run(2.1f);
  EXPECT_TRUE(loseScreen->activeSelf());
  EXPECT_EQ(AnalyticsTexts().back(), "Mission 8 Failed");
}

// One row of the win table: the mission played, the two progress prefs before the win, and the
// same two prefs after it.
struct WinCase {
  int level;
  int levelsDone, currentLevel;
  int expectDone, expectCurrent;
  friend void PrintTo(const WinCase& c, std::ostream* os) {
    *os << "mission " << c.level << ", LevelsDone " << c.levelsDone << ", CurrentLevel " << c.currentLevel;
  }
};
class Win : public City, public ::testing::WithParamInterface<WinCase> {};

// Worked through for mission 4: 1000 at the start, 1050 after the civilian, then the win adds the
// running total of 50 again and the reward of 500, which makes 1600.
TEST_P(Win, PaysTheRewardAndTheCityCashTwiceAndUnlocksUnderTheCap) {
  const WinCase c = GetParam();
  SetPref("CashReward", 1000);
  BuildInFreeRoam();
  StartMission(c.level);
  // Written after the mission has started, so that the win begins from exactly the values in the
  // table row.
  SetPref("LevelsDone", c.levelsDone);
  SetPref("CurrentLevel", c.currentLevel);
  ui->AddCivilianKillCash(50);
  EXPECT_EQ(Pref("CashReward"), 1050);
  FinishAllObjectives();
  EXPECT_TRUE(gm->gameOver);
  // The win is settled about 2 s after the last objective. At 1.9 s neither closing screen is up,
  // and 0.2 s later the prefs, texts and screens must all have changed.
  Run(1.9f);
  EXPECT_FALSE(winScreen->activeSelf());
  EXPECT_FALSE(resetDialog->activeSelf());
  Run(0.2f);
  const int reward = 100 * (c.level + 1);
  EXPECT_EQ(Pref("LevelsDone"), c.expectDone);
  EXPECT_EQ(Pref("CurrentLevel"), c.expectCurrent);
  EXPECT_EQ(Pref("CashReward"), 1050 + 50 + reward);
  EXPECT_EQ(cashText->text, std::to_string(1100 + reward));
  EXPECT_EQ(rewardText->text, "YOU HAVE EARNED " + std::to_string(reward) + " CASH REWARD");
  // A win switches the mission object off. A loss leaves it on, as the loss test further down
  // checks.
  EXPECT_FALSE(Mission(c.level)->activeSelf());
  EXPECT_FALSE(gm->activeLevel);
  EXPECT_FALSE(chapters->activeSelf());
  EXPECT_EQ(ChapterText(), "");
  EXPECT_TRUE(winJingle->activeSelf());
  EXPECT_FALSE(Source(winJingle)->mute);
  EXPECT_TRUE(Source(cityNoise)->mute);
  // Mission 9 is the last. It opens the reset dialog in place of the win screen and leaves time
  // running, while an ordinary win stops time until the player picks a button.
  const bool last = c.level == 9;
  EXPECT_EQ(Pref("GameCompleted"), last ? 1 : 0);
  EXPECT_EQ(resetDialog->activeSelf(), last);
  EXPECT_EQ(winScreen->activeSelf(), !last);
  EXPECT_FLOAT_EQ(Time::timeScale(), last ? 1.0f : 0.0f);
  const std::string chapter = std::to_string(c.level + 1);
  EXPECT_EQ(AnalyticsTexts(), (std::vector<std::string>{"Mission " + chapter + "Started",
                                                        "Mission " + chapter + " Completed"}));
}

// LevelsDone decides the step: below 9 both prefs go up by one, at 9 both stay. CurrentLevel has
// no cap of its own here, so winning the last chapter for the first time leaves it at 10, one past
// the last mission index.
INSTANTIATE_TEST_SUITE_P(Cases, Win,
                         ::testing::Values(WinCase{4, 4, 4, 5, 5},   // the usual step forward
                                           WinCase{0, 3, 0, 4, 1},   // a replay still unlocks one more
                                           WinCase{2, 9, 2, 9, 2},   // at the cap nothing moves
                                           WinCase{9, 8, 9, 9, 10},  // the last chapter
                                           WinCase{9, 9, 9, 9, 9}));

// The win's writes (completion, chapters, cash) land together: killed at any write of them,
// the store holds the whole win or none of it.
TEST(WinOnDisk, AWinKilledAtAnyWriteIsWhollyKeptOrNotAtAll) {
  // A fixture built by hand, because the win has to be set up and played from inside callbacks.
  // TestBody is overridden since the base class is abstract without it, and the using line makes
  // the needed members public.
  struct Mission : City {
    void TestBody() override {}
    using City::BuildInFreeRoam, City::FinishAllObjectives, City::Run, City::SetUp, City::StartMission, City::storeDir;
  };
  TempDir data;
  const auto file = data.path() / "prefs.db";
  // Declared after the folder, so it is destroyed first and the city is gone before its store's
  // directory is removed.
  std::unique_ptr<Mission> city;
  // The first step stops at 1.9 s, just short of the moment the win is settled, and the second
  // crosses it, so the win's writes fall in the second. Mission 9 is played because it also sets
  // GameCompleted.
  WriteKill win{[&] {
                  Mission::storeDir = data.path();
                  city = std::make_unique<Mission>();
                  city->SetUp();
                  city->BuildInFreeRoam();
                  city->StartMission(9);
                  city->FinishAllObjectives();
                  city->Run(1.9f);
                },
                [&] { city->Run(0.2f); }};
  ExpectAllOrNothingAtEveryWrite(
      win,
      [&] {
        // Start from an empty folder with known values. LevelsDone is 4, below the cap, so the win
        // has progress to move as well as cash.
        std::filesystem::remove_all(data.path());
        PrefsStore store(file);
        store.SetInt("CashReward", 1000);
        store.SetInt("LevelsDone", 4);
      },
      [&] {
        // The file is opened through a new store, so what is compared is what reached the disk.
        // Joining the four values in one string makes a half-written win differ from both the old
        // and the new state.
        PrefsStore store(file);
        std::string keys;
        for (const char* key : {"CashReward", "LevelsDone", "CurrentLevel", "GameCompleted"})
          keys += std::string(key) + " " + std::to_string(store.GetInt(key)) + ", ";
        return keys;
      });
}

// Refusing the reset keeps the progress, and running 4 s, longer than the 3 s loading wait, shows
// that no reload was quietly started. Accepting it zeroes LevelsDone and GameCompleted but leaves
// CurrentLevel and the cash as they were.
TEST_F(City, TheResetDialogClearsProgressOnlyAndReloadsTheCity) {
  SetPref("CashReward", 700);
  SetPref("CurrentLevel", 9);
  SetPref("LevelsDone", 9);
  SetPref("GameCompleted", 1);
  BuildInFreeRoam();
  ASSERT_TRUE(resetDialog->activeSelf());
  ui->AfterGameDecision(false);
  EXPECT_FALSE(resetDialog->activeSelf());
  EXPECT_EQ(Pref("GameCompleted"), 1);
  Run(4);
  EXPECT_FALSE(loadingScreen->activeSelf());
  resetDialog->SetActive(true);
  ui->AfterGameDecision(true);
  EXPECT_FALSE(resetDialog->activeSelf());
  EXPECT_EQ(Pref("LevelsDone"), 0);
  EXPECT_EQ(Pref("GameCompleted"), 0);
  EXPECT_EQ(Pref("CurrentLevel"), 9);
  EXPECT_EQ(Pref("CashReward"), 700);
  EXPECT_TRUE(loadingScreen->activeSelf());
  Run(3.2f);
  EXPECT_EQ(engine.activeScene().name, "GamePlay");
}

// The balance reaches 1000 + 50 + 100 = 1150 during play. The loss then adds neither the reward
// nor the running total a second time, which is where it differs from a win.
TEST_F(City, ALossPaysNothingKeepsTheCityCashAndTimeRuns) {
  SetPref("CashReward", 1000);
  BuildInFreeRoam();
  StartMission(3);
  ui->AddCivilianKillCash(50);
  ui->AddCivilianKillCash(50);
  EXPECT_EQ(Pref("CashReward"), 1150) << "each pickup adds the running total: 50, then 100";
  EXPECT_EQ(cashText->text, "1150");
  gm->ReducePlayerHealth(100, false);
  Run(2.1f);
  EXPECT_TRUE(loseScreen->activeSelf());
  EXPECT_TRUE(loseJingle->activeSelf());
  EXPECT_FALSE(Source(loseJingle)->mute);
  EXPECT_EQ(Pref("CashReward"), 1150);
  EXPECT_EQ(Pref("LevelsDone"), 0);
  EXPECT_FLOAT_EQ(Time::timeScale(), 1);
  EXPECT_TRUE(Mission(3)->activeSelf());
  EXPECT_FALSE(gm->activeLevel);
  EXPECT_EQ(gm->objCount, -1);
}

TEST_F(City, ContinuingFromTheWinScreenGoesBackToFreeRoamAndTheNextCall) {
  BuildInFreeRoam();
  StartMission(0);
  FinishAllObjectives();
  Run(2.1f);
  ASSERT_TRUE(winScreen->activeSelf());
  ui->OnResume();
  EXPECT_FALSE(winScreen->activeSelf());
  EXPECT_FLOAT_EQ(Time::timeScale(), 1);
  EXPECT_FALSE(gm->gameOver);
  EXPECT_TRUE(cool->activeSelf());
  EXPECT_FALSE(Source(cityNoise)->mute);
  // The log is attached after resuming, so its first entry is the first ring of the new free roam
  // and can be timed from that moment.
  auto* rings = phone->AddComponent<ShownLog>();
  const double resumed = Now();
  Run(30);
  ASSERT_FALSE(rings->shownAt.empty());
  EXPECT_LE(rings->shownAt.front() - resumed, 30.0);
  ui->RequestForCall();
  ui->AttendCall();
  Run(9.2f);
  EXPECT_EQ(gm->levelNum, 1) << "the win moved \"CurrentLevel\" on";
}

}  // namespace
}  // namespace cc::test
