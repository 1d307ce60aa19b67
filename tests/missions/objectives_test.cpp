// Walking a mission through its objectives: the gate, sub-objectives, the mission 6 hooks,
// the instruction panel and the music of each mission.
#include "engine/anim/animator.h"
#include "missions/city_fixture.h"
#include "missions/game_manager.h"
#include "missions/ui_manager.h"

namespace cc::test {
namespace {

// UpdateObjective does nothing while updateOnce is false and clears it when it runs, so the flag
// has to be set again before each call. One call here stands for one finished objective.
void Finish(GameManager* gm) {
  gm->updateOnce = true;
  gm->UpdateObjective();
}

TEST_F(City, EachOpenedGateAdvancesOneObjectiveEvenTwiceInOneFrame) {
  BuildInFreeRoam();
  StartMission(3);
  gm->UpdateObjective();  // gate closed: nothing
  EXPECT_EQ(gm->objCount, 0);
  GameObject* first = Objective(3, 0);
  Finish(gm);
  EXPECT_EQ(gm->objCount, 1);
  EXPECT_FALSE(gm->updateOnce);
  EXPECT_TRUE(Objective(3, 1)->activeSelf());
  Finish(gm);  // the same frame: the mission's last objective
  EXPECT_EQ(gm->objCount, 2);
  // The Ref turns false once the object is destroyed, so it can be tested after the delay, when
  // the raw pointer would dangle.
  Ref<GameObject> firstRef = first;
  Run(0.9f);
  EXPECT_TRUE(firstRef) << "a finished objective stays a second";
  Run(0.2f);
  EXPECT_FALSE(firstRef);
  EXPECT_FALSE(winScreen->activeSelf());
  Run(1);
  EXPECT_TRUE(winScreen->activeSelf());
}

TEST_F(City, AnAdvanceWithNoMissionLoadedIsIgnored) {
  BuildInFreeRoam();
  // The open gate is used up even though there is nothing to advance, so it cannot leak into the
  // mission started next.
  Finish(gm);
  EXPECT_EQ(gm->objCount, -1);
  EXPECT_FALSE(gm->updateOnce);
  StartMission(0);
  gm->ReducePlayerHealth(200, false);
  Run(2.1f);
  ASSERT_TRUE(loseScreen->activeSelf());
  EXPECT_TRUE(Mission(0)->activeSelf()) << "a lost mission stays in the street";
  // The lost mission's objects are still in the street and can still trigger. The late advance
  // must leave the count at -1 and log no completion.
  Finish(gm);  // its zone touched afterwards
  Run(3);
  EXPECT_EQ(gm->objCount, -1);
  EXPECT_FALSE(winScreen->activeSelf());
  EXPECT_EQ(AnalyticsTexts(), (std::vector<std::string>{"Mission 1Started", "Mission 1 Failed"}));
}

TEST_F(City, EachInstructionHidesThePanelAfterItsOwnFourSeconds) {
  BuildInFreeRoam();
  StartMission(4);
  const double shown = Now() - 0.2;  // StartMission ran 0.2 s past the start
  // With the first instruction shown at time 0, the second comes at about 2.2. The first hide is
  // due at 4 and closes the panel although the newer text has had under two seconds.
  Run(2);
  Finish(gm);
  EXPECT_EQ(InstructionText(), "Mission 4 goal 1");
  Run(static_cast<float>(shown + 4.1 - Now()));
  EXPECT_FALSE(instructionPanel->activeSelf()) << "the first sequence hides the newer instruction";
  Run(2);
  EXPECT_FALSE(instructionPanel->activeSelf());
}

TEST_F(City, EveryRobotDeathChecksTheObjectiveCurrentOneSecondLater) {
  BuildInFreeRoam();
  auto robot = [&](GameObject* objective) { return engine.CreateObject("Robot", &objective->transform()); };
  GameObject* a = robot(Objective(5, 0));
  GameObject* b = robot(Objective(5, 0));
  robot(Objective(5, 1));
  StartMission(5);
  Destroy(a);
  // The call only schedules a look one second ahead, so a robot must be destroyed before that
  // moment to count as gone.
  gm->UpdateSubObjective();
  Run(1.1f);
  EXPECT_EQ(gm->objCount, 0) << "one robot is left";
  Destroy(b);
  gm->UpdateSubObjective();
  Run(0.4f);
  // Counting from the first death, the calls at 1.1 and 1.5 look at 2.1 and 2.5. The run to 2.2
  // covers the first look, which advances, and the run to 2.7 covers the second, which must not.
  gm->UpdateSubObjective();  // a second death less than a second later
  Run(0.7f);
  EXPECT_EQ(gm->objCount, 1);
  Run(0.5f);
  EXPECT_EQ(gm->objCount, 1) << "the second check looked at the new objective, which has a robot";
}

struct DetailCase {
  bool afterAnotherMission;
  bool hideOnFirstObjective;
  friend void PrintTo(const DetailCase& c, std::ostream* os) {
    *os << (c.afterAnotherMission ? "after another mission" : "first mission of the scene");
  }
};
class MissionSixHooks : public City, public ::testing::WithParamInterface<DetailCase> {};

TEST_P(MissionSixHooks, TheFirstDetailCheckOfTheSceneIsSwallowed) {
  const DetailCase c = GetParam();
  BuildInFreeRoam();
  if (c.afterAnotherMission) {
    StartMission(0);
    FinishAllObjectives();
    Run(2.1f);
    ui->OnResume();
  }
  StartMission(6);
  // The second objective's animator shows whether a detail check took effect. In a fresh scene
  // Hide is still false after the start, while after another mission the start alone has set it.
  Animator* second = Objective(6, 1)->GetComponent<Animator>();
  EXPECT_EQ(second->GetBool("Hide"), c.hideOnFirstObjective);
  gm->CheckObjDetail();  // the player walks into a robot shooter's zone
  EXPECT_TRUE(second->GetBool("Hide"));
  EXPECT_FALSE(second->GetBool("RunNow"));
  // Hide comes from the detail check, but RunNow waits until the objective really advances.
  Finish(gm);
  EXPECT_TRUE(second->GetBool("RunNow"));
}

INSTANTIATE_TEST_SUITE_P(FirstOrLater, MissionSixHooks,
                         ::testing::Values(DetailCase{false, false}, DetailCase{true, true}));

TEST_F(City, TheLastObjectiveBringsTheGetOutButtonBack) {
  BuildInFreeRoam();
  StartMission(1);
  getOut->SetActive(false);  // hidden by the HUD while a car must be kept
  FinishAllObjectives();
  EXPECT_TRUE(getOut->activeSelf());
}

TEST_F(City, MusicFollowsTheMissionAndStopsAtItsEnd) {
  BuildInFreeRoam();
  EXPECT_TRUE(cool->activeSelf());
  const std::pair<int, GameObject**> cases[] = {{0, &action}, {1, &flirty}, {5, &flirty}, {9, &action}};
  // Each pass has to end in free roam with the cool music back, because the next StartMission sets
  // out from there. The 2.1 s let the win screen open before OnResume leaves it.
  for (auto [level, music] : cases) {
    StartMission(level);
    for (GameObject* m : {cool, flirty, action}) EXPECT_EQ(m->activeSelf(), m == *music) << level;
    FinishAllObjectives();
    for (GameObject* m : {cool, flirty, action}) EXPECT_FALSE(m->activeSelf()) << level;
    Run(2.1f);
    ui->OnResume();
    EXPECT_TRUE(cool->activeSelf());
    resetDialog->SetActive(false);
  }
  gm->ActivateBGSFX(7);  // not a music state: nothing changes
  EXPECT_TRUE(cool->activeSelf());
}

}  // namespace
}  // namespace cc::test
