// The mission phone call: ring for 8 s, missed or answered, the briefing, the hand-over.
#include "engine/anim/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "missions/city_fixture.h"
#include "missions/game_manager.h"
#include "missions/level_stats.h"
#include "missions/ui_manager.h"
#include "player/player_controller.h"

namespace cc::test {
namespace {

// The parameter is the character's shooting mode, so each check of a missed call is made both for
// a hero with the weapon mode on and for one with it off.
class MissedCall : public City, public ::testing::WithParamInterface<bool> {};

// Walks one ring through its whole life by game time: hidden at 29.8 s, ringing at 30.1 s, still
// ringing at 37.9 s, gone at 38.2 s. The samples sit just either side of the 30 s and 38 s edges,
// so a shift of a few tenths in either timer fails the test.
TEST_P(MissedCall, RingsEveryThirtySecondsForEightAndGivesTheControlsBack) {
  const bool shooting = GetParam();
  BuildInFreeRoam();
  Controller(0)->shootModeStatus = shooting;
  // The log goes on while the phone is still hidden, so its first entry is the first ring.
  auto* rings = phone->AddComponent<ShownLog>();
  // Subtracting Now() makes the run end at 29.8 s of game time however long the build helper ran.
  Run(29.8f - static_cast<float>(Now()));
  EXPECT_FALSE(phone->activeSelf());
  Run(0.3f);
  EXPECT_TRUE(phone->activeSelf());
  EXPECT_TRUE(arrow->activeSelf());
  EXPECT_TRUE(Source(phone)->enabled());
  EXPECT_TRUE(Source(phone)->isPlaying());
  Run(7.8f);
  EXPECT_TRUE(phone->activeSelf());
  for (GameObject* control : disableBtn) EXPECT_FALSE(control->activeSelf());
  Run(0.3f);
  EXPECT_FALSE(phone->activeSelf());
  EXPECT_FALSE(arrow->activeSelf());
  EXPECT_FALSE(Source(phone)->isPlaying());
  for (GameObject* control : disableBtn) EXPECT_TRUE(control->activeSelf());
  // The shooting button is the one control that comes back by condition: a hero outside shooting
  // mode must not gain it from a missed call.
  EXPECT_EQ(shootButton->activeSelf(), shooting);
  EXPECT_FALSE(gm->activeLevel);
  Run(22);  // the next ring comes with the next check, 22 s after the miss
  ASSERT_EQ(rings->shownAt.size(), 2u);
  EXPECT_NEAR(rings->shownAt[0], 30, 0.05);
  EXPECT_NEAR(rings->shownAt[1], 60, 0.05);
}

INSTANTIATE_TEST_SUITE_P(ShootingMode, MissedCall, ::testing::Bool());

// Follows one call from a late answer to the running mission. Counted from the answer, the first
// line starts at 2 s, the second at 5 s and the mission at 9 s, and the checks fall at 2.1, 5.1,
// 8.9 and 9.1 s.
TEST_F(City, AnAnswerAtSevenPointNineSecondsPlaysTheBriefingAndStartsTheMission) {
  BuildInFreeRoam();
  SetPref("CurrentLevel", 0);
  // An odd starting volume, so that the 0.4 during the call and the 0.75 after it must both have
  // been set by the call.
  Source(cool)->volume = 0.1f;
  auto* rings = phone->AddComponent<ShownLog>();
  Run(30.1f - static_cast<float>(Now()));
  ASSERT_EQ(rings->shownAt.size(), 1u);
  SetPref("CurrentLevel", 2);  // the mission is the one saved at the answer, not at the ring
  // With the ring at 30 s and the clock at 30.1 s this runs 7.8 s, which leaves 0.1 s before the
  // ring would count as missed.
  Run(static_cast<float>(rings->shownAt[0] + 7.9 - Now()));
  ui->AttendCall();
  const double answer = Now();
  EXPECT_NEAR(answer - rings->shownAt[0], 7.9, 0.02);
  EXPECT_TRUE(ui->callInProgress);
  EXPECT_FALSE(phone->activeSelf());
  EXPECT_FALSE(arrow->activeSelf());
  EXPECT_FALSE(Source(phone)->enabled());
  EXPECT_TRUE(Controller(0)->mobilePhone->activeSelf());
  EXPECT_TRUE(CharacterAnimator(0)->GetBool("AttendCall"));
  EXPECT_FLOAT_EQ(CharacterAnimator(0)->GetLayerWeight(3), 1);
  EXPECT_FLOAT_EQ(Source(cool)->volume, 0.4f);
  EXPECT_EQ(gm->activeLevel.Get(), Mission(2));
  EXPECT_FALSE(Mission(2)->activeSelf()) << "loaded, not yet shown";

  Run(0.3f);  // the 8 s timer fires now and leaves the answered call alone
  // If the timer treated this call as missed, these controls would be showing again in the middle
  // of the briefing.
  for (GameObject* control : disableBtn) EXPECT_FALSE(control->activeSelf());
  EXPECT_TRUE(ui->callInProgress);

  Run(static_cast<float>(answer + 2.1 - Now()));
  EXPECT_TRUE(subtitle->activeSelf());
  EXPECT_EQ(SubtitleText(), "Line one of 2");
  Run(3);
  EXPECT_EQ(SubtitleText(), "Line two of 2");
  Run(3.8f);
  // An objCount of -1 means the mission is loaded but not started; it turns 0 when the first
  // objective is shown.
  EXPECT_EQ(gm->objCount, -1) << "the second line is still playing";
  Run(0.2f);
  EXPECT_FALSE(subtitle->activeSelf());
  EXPECT_FALSE(ui->callInProgress);
  EXPECT_EQ(gm->objCount, 0);
  EXPECT_TRUE(Mission(2)->activeSelf());
  EXPECT_TRUE(Objective(2, 0)->activeSelf());
  EXPECT_TRUE(instructionPanel->activeSelf());
  EXPECT_EQ(InstructionText(), "Mission 2 goal 0");
  EXPECT_TRUE(chapters->activeSelf());
  // Missions count from 0 in the code and from 1 on the screen and in analytics, so mission 2
  // reads as 3 in both texts.
  EXPECT_EQ(ChapterText(), "CHAPTER 3");
  EXPECT_EQ(AnalyticsTexts(), std::vector<std::string>{"Mission 3Started"});
  EXPECT_TRUE(action->activeSelf());
  EXPECT_FALSE(cool->activeSelf());
  EXPECT_FLOAT_EQ(Source(cool)->volume, 0.75f);
  for (GameObject* control : disableBtn) EXPECT_TRUE(control->activeSelf());
  EXPECT_FALSE(Controller(0)->mobilePhone->activeSelf());
  EXPECT_FALSE(CharacterAnimator(0)->GetBool("AttendCall"));
  EXPECT_FLOAT_EQ(CharacterAnimator(0)->GetLayerWeight(3), 0);

  // Longer than the 30 s between ring checks, so at least one check falls inside the running
  // mission.
  Run(35);
  EXPECT_FALSE(phone->activeSelf()) << "no call while a mission is loaded";
}

// Once Drive() has run, the active player has no PlayerController, so the call must play through
// without a hero to animate. Hero 0 keeps shooting mode on to show that its state is no longer
// consulted.
TEST_F(City, ACallAnsweredWhileDrivingPlaysWithoutThePhoneInHand) {
  BuildInFreeRoam();
  Controller(0)->shootModeStatus = true;
  shootButton->SetActive(true);
  Drive();
  SetPref("CurrentLevel", 1);
  ui->RequestForCall();
  Run(1);
  ui->AttendCall();
  Run(1);
  EXPECT_FALSE(Controller(0)->mobilePhone->activeSelf());
  EXPECT_FALSE(CharacterAnimator(0)->GetBool("AttendCall"));
  EXPECT_TRUE(shootButton->activeSelf()) << "the character's shooting mode is not the vehicle's";
  // Together with the second already run since the answer this makes 9.2 s, just past the 9 s
  // briefing.
  Run(8.2f);
  EXPECT_EQ(gm->objCount, 0);
  EXPECT_EQ(gm->levelNum, 1);
  EXPECT_TRUE(flirty->activeSelf());
  EXPECT_EQ(AnalyticsTexts(), std::vector<std::string>{"Mission 2Started"});
}

// The on-foot counterpart of the driving test: with the same shooting mode, the button goes away
// at the answer and returns when the briefing ends.
TEST_F(City, AShootingCharacterPutsTheShootingButtonAwayForTheCall) {
  BuildInFreeRoam();
  Controller(0)->shootModeStatus = true;
  shootButton->SetActive(true);
  ui->RequestForCall();
  ui->AttendCall();
  EXPECT_FALSE(shootButton->activeSelf());
  Run(9.2f);
  EXPECT_TRUE(shootButton->activeSelf());
}

TEST_F(City, ASavedMissionNumberOutsideTheCityIsPulledIntoIt) {
  // Pairs of saved number and mission played. The city holds missions 0 to 9, so -3 becomes 0, 12
  // becomes 9, and 4 passes unchanged.
  const int cases[][2] = {{-3, 0}, {4, 4}, {12, 9}};
  BuildInFreeRoam();
  for (auto [saved, played] : cases) {
    SetPref("CurrentLevel", saved);
    ui->RequestForCall();
    ui->AttendCall();
    Run(9.2f);
    EXPECT_EQ(gm->levelNum, played) << saved;
    EXPECT_TRUE(Mission(played)->activeSelf()) << saved;
    gm->ResetLevelData(true);  // back to free roam for the next case
  }
}

TEST_F(City, ARingPendingWhilePausedWaitsForTheGame) {
  BuildInFreeRoam();
  ui->RequestForCall();
  Run(4);
  ui->OnPause();
  // Ten real seconds outlast the 4 s left of the ring, so a timer on real time would have hidden
  // the phone here. On game time the ring has 4 + 3.9 = 7.9 s behind it at the next check and 8.1
  // s at the last.
  engine.RunRealSeconds(10);
  EXPECT_TRUE(phone->activeSelf());
  ui->OnResume();
  Run(3.9f);
  EXPECT_TRUE(phone->activeSelf());
  Run(0.2f);
  EXPECT_FALSE(phone->activeSelf());
}

TEST_F(City, AMissionWithoutVoiceLinesStartsTwoSecondsAfterTheAnswer) {
  BuildInFreeRoam();
  // Only the clips are cleared; the two subtitles stay, so the length of the call has to follow
  // the voice lines.
  Mission(0)->GetComponent<LevelStats>()->voiceOver.clear();
  SetPref("CurrentLevel", 0);
  ui->RequestForCall();
  ui->AttendCall();
  Run(1.9f);
  EXPECT_EQ(gm->objCount, -1);
  Run(0.2f);
  EXPECT_EQ(gm->objCount, 0);
}

}  // namespace
}  // namespace cc::test

namespace cc::test {
namespace {

// Takes away a mission's record and the labels for chapter and subtitle, then places two calls:
// one to the mission without a record, which must end by itself, and one to an intact mission,
// which must start without the labels.
TEST_F(City, MissingPiecesOfTheSceneAreLoggedNotFatal) {
  BuildInFreeRoam();
  LogCapture log;
  Destroy(Mission(4)->GetComponent<LevelStats>());
  Destroy(&chapters->transform().GetChild(0)->gameObject());
  Destroy(&subtitle->transform().GetChild(0)->gameObject());
  Run(0.1f);
  SetPref("CurrentLevel", 4);
  ui->RequestForCall();
  ui->AttendCall();
  Run(2.2f);
  EXPECT_TRUE(log.Contains("GameManager: mission 4 has no LevelStats"));
  EXPECT_FALSE(gm->activeLevel);
  EXPECT_FALSE(ui->callInProgress) << "an empty call ends after its 2 s";
  StartMission(2);  // no chapter label and no subtitle line: the mission still starts
  EXPECT_TRUE(chapters->activeSelf());
  EXPECT_TRUE(Objective(2, 0)->activeSelf());
}

}  // namespace
}  // namespace cc::test
