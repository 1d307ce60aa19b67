// The opening story: once per run, n children play n - 1 scenes, a skip lands when the shot
// on screen ends, and the character is placed 0.2 s after the story.
#include "cameras/player_camera.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "missions/city_fixture.h"
#include "missions/game_manager.h"
#include "missions/ui_manager.h"

namespace cc::test {
namespace {

// Adds up how often each shot was shown, so a shot shown twice counts twice. Every object passed
// in must carry a ShownLog, since the component is used without a null check.
int ShotsShown(const std::vector<GameObject*>& shots) {
  int shown = 0;
  for (GameObject* shot : shots) shown += static_cast<int>(shot->GetComponent<ShownLog>()->shownAt.size());
  return shown;
}

struct StoryCase {
  int children;
  int shotsPlayed;  // two shots of 1 s per played scene
  friend void PrintTo(const StoryCase& c, std::ostream* os) { *os << c.children << " children"; }
};

class StoryLength : public City, public ::testing::WithParamInterface<StoryCase> {};

TEST_P(StoryLength, EveryChildButTheLastIsPlayedThenThePlayerIsPlaced) {
  const StoryCase c = GetParam();
  Build({.scenes = c.children, .shotsPerScene = 2, .shotSeconds = 1});
  // Shots last one second each, so the number played is also the story's length in seconds.
  const float storySeconds = static_cast<float>(c.shotsPlayed);
  // With a single child no scene plays, so there is no moment in mid-story to look at.
  if (c.shotsPlayed > 0) {
    Run(storySeconds - 0.1f);
    EXPECT_TRUE(story->activeSelf());
    EXPECT_FALSE(camera->enabled());
    EXPECT_EQ(hud->targetDisplay, 3);
    EXPECT_FALSE(gm->activePlayer);
  }
  // Runs to a fixed point on the clock, whether or not the block above ran. With four children the
  // story ends at 6 s, the character is due at 6.2 and the checks happen at 6.3.
  Run(storySeconds + 0.3f - Now());
  EXPECT_EQ(ShotsShown(shots), c.shotsPlayed);
  // The last child's shots sit at the end of the list. With four children, shots 0 to 5 play and 6
  // and 7 must have an empty log.
  for (int i = c.shotsPlayed; i < static_cast<int>(shots.size()); ++i)
    EXPECT_TRUE(shots[i]->GetComponent<ShownLog>()->shownAt.empty()) << "shot " << i;
  EXPECT_FALSE(story->activeSelf());
  EXPECT_TRUE(camera->enabled());
  EXPECT_EQ(hud->targetDisplay, 0);
  ASSERT_TRUE(gm->activePlayer);
  EXPECT_EQ(gm->activePlayer.Get(), Character(0));
  EXPECT_TRUE(Character(0)->activeSelf());
  EXPECT_TRUE(playerControl->activeSelf());
  EXPECT_TRUE(cool->activeSelf());
  EXPECT_TRUE(GameManager::isRestart);
}

INSTANTIATE_TEST_SUITE_P(Children, StoryLength,
                         ::testing::Values(StoryCase{1, 0}, StoryCase{2, 2}, StoryCase{4, 6}));

TEST_F(City, SkipEndsTheStoryWhenTheShotOnScreenEnds) {
  Build({.scenes = 3, .shotsPerScene = 2, .shotSeconds = 1});
  // The skip comes in the middle of the first shot, which ends at 1 s. The checks at 0.9 and 1.1
  // lie on either side of that end, and the one at 1.4 follows the placement due at 1.2.
  Run(0.5f);
  ui->SkipStory();
  EXPECT_TRUE(ui->skipStory);
  EXPECT_FALSE(skipButton->activeSelf());
  Run(0.4f);
  EXPECT_TRUE(shots[0]->activeSelf()) << "the shot runs its full time";
  EXPECT_TRUE(story->activeSelf());
  Run(0.2f);
  EXPECT_FALSE(story->activeSelf());
  EXPECT_FALSE(shots[0]->activeSelf());
  EXPECT_TRUE(camera->enabled());
  EXPECT_EQ(hud->targetDisplay, 0);
  Run(0.3f);
  EXPECT_TRUE(gm->activePlayer);
  // Unskipped, two scenes of two shots would take 4 s, so running on past 6 s gives any leftover
  // shot time to appear.
  Run(5);
  EXPECT_EQ(ShotsShown(shots), 1) << "no further shot or scene is shown";
}

TEST_F(City, ASecondLoadInTheSameRunSkipsTheStory) {
  // The flag is static and so outlives a scene. It must be set before Build, which starts the
  // scene that reads it.
  GameManager::isRestart = true;  // restart, next level or back from the menu
  Build({.scenes = 3, .shotsPerScene = 2, .shotSeconds = 1});
  Run(0.1f);
  EXPECT_FALSE(story->activeSelf());
  EXPECT_TRUE(camera->enabled());
  EXPECT_FALSE(gm->activePlayer);
  Run(0.2f);
  EXPECT_TRUE(gm->activePlayer);
  EXPECT_EQ(ShotsShown(shots), 0);
}

TEST_F(City, PlacesTheSavedCharacterAndFallsBackWhenTheSaveNamesNone) {
  BuildInFreeRoam();
  // Only character 2 gets a body. The last case goes from it to character 0, so the camera has to
  // drop the old controller and not keep a stale one.
  auto* body = Character(2)->AddComponent<Rigidbody>();
  body->isKinematic = true;
  const int cases[][2] = {{2, 2}, {7, 2}, {-1, 0}};
  for (auto [saved, placed] : cases) {
    SetPref("PlayerSelected", saved);
    gm->SetPlayer();
    EXPECT_EQ(gm->playerNum, placed) << saved;
    EXPECT_EQ(gm->activePlayer.Get(), Character(placed)) << saved;
    EXPECT_EQ(playerCam->target.Get(), &Character(placed)->transform());
    EXPECT_EQ(playerCam->controller.Get(), placed == 2 ? body : nullptr) << "the camera follows the body it has";
  }
}

TEST_F(City, WithTheGameCompletedTheResetDialogOpensAndNoCallIsOffered) {
  SetPref("GameCompleted", 1);
  Build();
  // The log catches a phone that appeared and vanished again during the 95 s, which a look at its
  // state at the end would not.
  phone->AddComponent<ShownLog>();
  Run(0.3f);
  EXPECT_TRUE(resetDialog->activeSelf());
  EXPECT_TRUE(gm->activePlayer);
  Run(95);
  EXPECT_TRUE(phone->GetComponent<ShownLog>()->shownAt.empty());
}

}  // namespace
}  // namespace cc::test
