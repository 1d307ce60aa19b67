// The ten chapters as the city scene holds them: each can be played to its end. Every
// objective has its instruction and something that finishes it (a zone with its trigger
// volume, robots, or the runner); every passenger pick-up finds its passenger where the
// pick-up looks; the objectives done at the wheel (the get-out button is hidden there) are
// zones; every call line is a spoken clip about as long as its subtitle takes to say.
#include <gtest/gtest.h>

#include <sstream>

#include "engine/anim/animator.h"
#include "engine/audio/audio_clip.h"
#include "engine/core/engine.h"
#include "engine/core/scene_file.h"
#include "engine/physics/collider.h"
#include "engine/platform/minimap.h"
#include "engine/platform/screen_fade.h"
#include "hostiles/enemy_fire_grounded_robot.h"
#include "hostiles/spooky_runner.h"
#include "missions/game_manager.h"
#include "missions/level_stats.h"

namespace cc {
namespace {

const char* const kZoneTags[] = {"PickPackage", "DropPackage", "SafeLocation", "PickPassenger", "DropPassenger"};

void ZonesUnder(GameObject& o, std::vector<GameObject*>& out) {
  for (const char* tag : kZoneTags)
    if (o.CompareTag(tag)) out.push_back(&o);
  for (int i = 0; i < o.transform().childCount(); ++i) ZonesUnder(o.transform().GetChild(i)->gameObject(), out);
}

bool AtTheWheel(int mission, int objective) {
  return (objective == 0 && (mission == 1 || mission == 5)) || (objective == 1 && (mission == 2 || mission == 8));
}

int Words(const std::string& s) {
  std::istringstream in(s);
  int n = 0;
  for (std::string w; in >> w;) ++n;
  return n;
}

TEST(Chapters, EveryMissionCanBePlayedToItsEnd) {
  Engine engine;
  SceneFile::Load(engine, "scenes/gameplay.json");
  engine.RunFrames(1);
  GameManager* gm = GameManager::instance;
  ASSERT_TRUE(gm && gm->mainLevels);
  ASSERT_EQ(gm->mainLevels->transform().childCount(), 10);
  EXPECT_TRUE(GameObject::Find("ScreenFade") && GameObject::Find("ScreenFade")->GetComponent<ScreenFade>())
      << "the passenger routine fades the screen";
  // The passenger is seated under the car's first child.
  for (const char* vehicle : {"ParkedCar", "ParkedJeep"}) {
    GameObject* car = GameObject::Find(vehicle);
    ASSERT_TRUE(car && car->transform().childCount() > 0) << vehicle;
    EXPECT_EQ(car->transform().GetChild(0)->gameObject().name, "SeatHolder") << vehicle;
  }
  for (int n = 0; n < 10; ++n) {
    SCOPED_TRACE("mission " + std::to_string(n));
    GameObject& mission = gm->mainLevels->transform().GetChild(n)->gameObject();
    auto* stats = mission.GetComponent<LevelStats>();
    ASSERT_TRUE(stats);
    ASSERT_GE(stats->mainObjectives.size(), 2u);
    ASSERT_GE(stats->objectiveInstructions.size(), stats->mainObjectives.size());
    EXPECT_GT(stats->cashReward, 0);
    for (size_t i = 0; i < stats->mainObjectives.size(); ++i) {
      SCOPED_TRACE("objective " + std::to_string(i));
      GameObject* objective = stats->mainObjectives[i].Get();
      ASSERT_TRUE(objective);
      EXPECT_FALSE(objective->activeSelf()) << "hidden until it is the current objective";
      EXPECT_FALSE(stats->objectiveInstructions[i].empty());
      EXPECT_TRUE(objective->GetComponent<MinimapMarker>()) << "shown on the maps";
      std::vector<GameObject*> zones;
      ZonesUnder(*objective, zones);
      const bool robots = !objective->GetComponentsInChildren<EnemyFireGroundedRobot>(true).empty();
      const bool runner = objective->GetComponentInChildren<SpookyRunner>(true) != nullptr;
      EXPECT_EQ(zones.size() + (robots ? 1 : 0) + (runner ? 1 : 0), 1u) << "exactly one thing finishes it";
      if (AtTheWheel(n, static_cast<int>(i))) EXPECT_EQ(zones.size(), 1u) << "done at the wheel: a zone";
      if (runner) EXPECT_TRUE(n == 6 || n == 9) << "only missions 6 and 9 let the runner be hurt";
      for (GameObject* zone : zones) {
        SCOPED_TRACE(zone->tag);
        auto* volume = zone->GetComponent<Collider>();
        ASSERT_TRUE(volume);
        EXPECT_TRUE(volume->isTrigger);
        if (zone->CompareTag("PickPassenger")) {
          Transform* group = n == 1 || n == 5 ? &zone->transform() : mission.transform().GetChild(1);
          ASSERT_TRUE(group && group->childCount() > 0);
          EXPECT_TRUE(group->GetChild(0)->gameObject().GetComponent<Animator>()) << "the passenger";
        }
        if (zone->CompareTag("DropPassenger")) {
          ASSERT_GT(i, 0u);
          std::vector<GameObject*> before;
          ZonesUnder(*stats->mainObjectives[i - 1], before);
          ASSERT_EQ(before.size(), 1u);
          EXPECT_TRUE(before[0]->CompareTag("PickPassenger")) << "a drop-off follows a pick-up";
        }
      }
    }
    ASSERT_GE(stats->voiceOver.size(), 1u);
    ASSERT_EQ(stats->subtitles.size(), stats->voiceOver.size());
    for (size_t i = 0; i < stats->voiceOver.size(); ++i) {
      SCOPED_TRACE("line " + std::to_string(i));
      ASSERT_TRUE(stats->voiceOver[i]);
      EXPECT_EQ(stats->voiceOver[i]->name.rfind("audio/voice/", 0), 0u) << "spoken, not generated";
      const int words = Words(stats->subtitles[i]);
      EXPECT_GT(stats->voiceOver[i]->length, 0.2f * words) << stats->subtitles[i];
      EXPECT_LT(stats->voiceOver[i]->length, 0.8f * words + 1) << stats->subtitles[i];
    }
  }
}

// A call for a mission the city lacks must not play the lines of the mission loaded before.
TEST(Chapters, ARefusedMissionLeavesNoEarlierRecordBehind) {
  Engine engine;
  SceneFile::Load(engine, "scenes/gameplay.json");
  engine.RunFrames(1);
  GameManager* gm = GameManager::instance;
  ASSERT_TRUE(gm);
  gm->SetLevelData(3);
  ASSERT_TRUE(gm->levelStatsRef && gm->activeLevel);
  gm->ResetLevelData(true);
  gm->SetLevelData(12);
  EXPECT_FALSE(gm->levelStatsRef);
  EXPECT_FALSE(gm->activeLevel);
  EXPECT_FALSE(gm->levelObjectives);
  EXPECT_TRUE(gm->objInstructions.empty());
}

}  // namespace
}  // namespace cc
