// The interface's own buttons: pause and resume, the loading screen and its three doors out
// of the city, the next-level button, cash, the damage flash, punch, typewriter, rating.
#include <limits>

#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/core/time.h"
#include "engine/platform/device.h"
#include "engine/ui/text.h"
#include "missions/city_fixture.h"
#include "missions/game_manager.h"
#include "missions/ui_manager.h"

namespace cc::test {
namespace {

// Sound is stopped in two ways, through the listener's volume and by muting the sources that are
// active at that moment, and resuming has to undo both.
TEST_F(City, PauseStopsTimeAndSoundAndResumeBringsBothBack) {
  BuildInFreeRoam();
  ui->OnPause();
  EXPECT_TRUE(gm->gamePaused);
  EXPECT_TRUE(pauseScreen->activeSelf());
  EXPECT_FLOAT_EQ(AudioListener::volume, 0);
  EXPECT_FLOAT_EQ(Time::timeScale(), 0);
  for (AudioSource* source : AudioSource::FindActive()) EXPECT_TRUE(source->mute) << source->ObjectPath();
  EXPECT_TRUE(Source(cool)->mute);
  const double before = Now();
  // Two real seconds pass with the time scale at 0, and game time must not move at all.
  engine.RunRealSeconds(2);
  EXPECT_DOUBLE_EQ(Now(), before);
  winJingle->SetActive(true);  // shown later: not muted
  EXPECT_FALSE(Source(winJingle)->mute);
  winJingle->SetActive(false);
  // Switched off by hand, so that finding it on after the resume proves that resuming started it.
  cool->SetActive(false);
  ui->OnResume();
  EXPECT_FALSE(gm->gamePaused);
  EXPECT_FALSE(pauseScreen->activeSelf());
  EXPECT_FLOAT_EQ(AudioListener::volume, 1);
  EXPECT_FLOAT_EQ(Time::timeScale(), 1);
  EXPECT_TRUE(cool->activeSelf()) << "free roam: its music again";
  EXPECT_FALSE(Source(cityNoise)->mute);
}

// Resuming picks the music by what is going on: with a mission active the action track stays and
// the free-roam track must not start over it.
TEST_F(City, ResumingDuringAMissionKeepsItsMusic) {
  BuildInFreeRoam();
  StartMission(3);
  ui->OnPause();
  ui->OnResume();
  EXPECT_TRUE(action->activeSelf());
  EXPECT_FALSE(cool->activeSelf());
}

enum class From { Playing, Paused, Won };
// One way out of the city: the state the player leaves from, the button's handler as a member
// pointer, and the scene that must be active afterwards.
struct LoadCase {
  From from;
  void (UIManager::*button)();
  const char* scene;
};
class LeavingTheCity : public City, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LeavingTheCity, TheLoadingScreenWaitsThreeSecondsThenLoads) {
  const LoadCase c = GetParam();
  BuildInFreeRoam();
  if (c.from == From::Paused) ui->OnPause();
  if (c.from == From::Won) {
    StartMission(2);
    FinishAllObjectives();
    Run(2.1f);
    // The win has stopped time, as pausing does in the other cases, so the scale of 1 checked
    // below is the button's own doing.
    ASSERT_FLOAT_EQ(Time::timeScale(), 0);
  }
  (ui->*c.button)();
  EXPECT_FLOAT_EQ(Time::timeScale(), 1);
  EXPECT_FLOAT_EQ(AudioListener::volume, 1);
  EXPECT_TRUE(loadingScreen->activeSelf());
  Run(2.9f);
  // At 2.9 s the load has not even begun. The city was built in code and its scene has no name, so
  // a name appearing at 3.1 s shows that the new scene took over.
  EXPECT_EQ(ui->asyncScene(), nullptr);
  EXPECT_EQ(engine.activeScene().name, "");
  Run(0.2f);
  EXPECT_EQ(engine.activeScene().name, c.scene);
}

INSTANTIATE_TEST_SUITE_P(
    Doors, LeavingTheCity,
    ::testing::Values(LoadCase{From::Paused, &UIManager::OnRestart, "GamePlay"},
                      LoadCase{From::Won, &UIManager::NextLevel, "GamePlay"},
                      LoadCase{From::Paused, &UIManager::GoToMainMenu, "MainSelection"},
                      LoadCase{From::Playing, &UIManager::GoToMainMenu, "MainSelection"}));

TEST_F(City, NextLevelStartsTheChapterAfterTheOneJustPlayed) {
  BuildInFreeRoam();
  // levelNum just played, "CurrentLevel" as the win left it, what the next call will play
  const int cases[][3] = {{3, 4, 4}, {3, 3, 4}, {8, 9, 9}, {9, 10, 9}, {0, 0, 1}};
  // The next chapter is the one just played plus one, held at 9, whatever was saved: 3 gives 4
  // with either 4 or 3 in the pref, and 9 gives 9 rather than 10. No frame runs between the rows,
  // so the requested loads do not replace the city midway.
  for (auto [played, saved, next] : cases) {
    gm->levelNum = played;
    SetPref("CurrentLevel", saved);
    ui->NextLevel();
    EXPECT_EQ(Pref("CurrentLevel"), next) << played << " " << saved;
  }
}

TEST_F(City, CityCashAddsTheRunningTotalAtEachPickup) {
  SetPref("CashReward", 10);
  BuildInFreeRoam();
  EXPECT_EQ(cashText->text, "10");
  // Amount picked up, then the balance. The running total goes 50, 100, 125 and is added whole
  // each time: 10 + 50 = 60, 60 + 100 = 160, 160 + 125 = 285.
  const int pickups[][2] = {{50, 60}, {50, 160}, {25, 285}};
  for (auto [amount, balance] : pickups) {
    ui->AddCivilianKillCash(amount);
    EXPECT_EQ(Pref("CashReward"), balance);
    EXPECT_EQ(cashText->text, std::to_string(balance));
  }
  EXPECT_EQ(ui->inGameCashCount, 125);
  SetPref("CashReward", std::numeric_limits<int>::max() - 100);  // edited from outside the game
  // The running total becomes 175 but there is room for 100 more, so a plain addition would
  // overflow.
  ui->AddCivilianKillCash(50);
  EXPECT_EQ(Pref("CashReward"), std::numeric_limits<int>::max()) << "the balance stops at the top, never wraps";
}

// The second flash comes 0.1 s after the first and does not extend it: at 0.25 s the sprite is
// already hidden. The last stretch covers the second flash's own hide, which must not bring the
// sprite back.
TEST_F(City, TheFirstDueHideEndsTheDamageFlash) {
  BuildInFreeRoam();
  ui->EnableDamageSprite();
  Run(0.1f);
  ui->EnableDamageSprite();
  Run(0.15f);
  EXPECT_FALSE(damage->activeSelf());
  Run(0.1f);
  EXPECT_FALSE(damage->activeSelf());
}

TEST_F(City, ThePunchButtonIsTheOppositeOfTheShootingControls) {
  BuildInFreeRoam();
  // Going through on, off and on again shows that the state is read at each call, in both
  // directions.
  for (bool shooting : {true, false, true}) {
    shootingControls->SetActive(shooting);
    ui->punchButton();
    EXPECT_EQ(punch->activeSelf(), !shooting);
  }
}

TEST_F(City, TheTypewriterAppendsALetterEveryTwoHundredthsOfASecond) {
  BuildInFreeRoam();
  typer->text = ">";
  const std::string line(50, 'x');
  ui->StartTextTyper(line);
  // Fine frames, so that each 0.02 s wait lasts 0.02 s and not a whole number of 60 Hz frames.
  engine.RunSeconds(0.9f, 0.001f);
  EXPECT_LT(typer->text.size(), 47u);
  EXPECT_GT(typer->text.size(), 30u);
  EXPECT_TRUE(Source(&typer->gameObject())->isPlaying()) << "the typing sound restarts with each letter";
  engine.RunSeconds(0.2f, 0.001f);
  EXPECT_EQ(typer->text, ">" + line) << "appended to what was there";
}

TEST_F(City, RateUsOpensOnlyAWebAddressAndClosesTheDialog) {
  // The headless device keeps a list of the addresses it was asked to open, so nothing leaves the
  // test.
  HeadlessDevice& device = Device::UseHeadless();
  BuildInFreeRoam();
  const std::pair<const char*, bool> cases[] = {{"https://example.com/citycall", true},
                                                {"file:///etc/passwd", false},
                                                {"https://x.test/a b; rm -rf ~", false}};
  for (auto [address, opened] : cases) {
    rateUs->SetActive(true);
    ui->storePageUrl = address;
    ui->RateUs();
    EXPECT_FALSE(rateUs->activeSelf());
    auto done = device.OpenedAddresses();
    // The list still holds addresses from earlier rows, so the last entry is compared with this
    // row's address. A refused one must not appear there, though the dialog closes either way.
    EXPECT_EQ(!done.empty() && done.back() == address, opened) << address;
  }
}

}  // namespace
}  // namespace cc::test
