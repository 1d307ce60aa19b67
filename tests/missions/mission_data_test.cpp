// The mission records as scene files write them, and the one-line error a slip gives.
#include <gtest/gtest.h>

#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/scene_file.h"
#include "missions/level_manager.h"
#include "missions/level_stats.h"
#include "support/temp_dir.h"

namespace cc::test {
namespace {

// The asset root is shared by the whole program, so it is saved before being pointed at the
// temporary folder and put back afterwards; otherwise later tests would look for assets in a
// deleted directory.
class MissionData : public ::testing::Test {
 protected:
  void SetUp() override {
    previousRoot_ = Assets::Root();
    Assets::SetRoot(dir.path());
  }
  void TearDown() override { Assets::SetRoot(previousRoot_); }

  // Declared before the engine, so the folder outlives it when the fixture is destroyed.
  TempDir dir;
  Engine engine;

 private:
  std::filesystem::path previousRoot_;
};

// A "#goal" reference is matched by id, not by name, and may come before the object it points to:
// the component using it is written ahead of the child that carries the id. The second record
// shows the same reference working from another object and inside a nested list entry.
TEST_F(MissionData, RecordsReadFromTheScene) {
  dir.Write("scene.json", R"({"objects": [
    {"name": "Mission", "components": [{"type": "LevelStats", "time": 90, "cashReward": 750,
       "mainObjectives": ["#goal"], "objectiveInstructions": ["Go"], "voiceOver": ["gen:babble:length=2.5"],
       "subtitles": ["Hello"]}],
     "children": [{"id": "goal", "name": "Goal"}]},
    {"name": "Chapters", "components": [{"type": "LevelManager", "storyTxt": ["Once"], "scenesLength": [2.5],
       "levelScenes": ["#goal"],
       "Levels": [{"isStory": true, "levelName": "Docks", "missionTxt": "Find the boat", "levelTime": 60,
                   "mainObjectives": ["#goal"]}]}]}]})");
  SceneFile::Load(engine, "scene.json");
  auto* stats = GameObject::Find("Mission")->GetComponent<LevelStats>();
  ASSERT_NE(stats, nullptr);
  EXPECT_EQ(stats->cashReward, 750);
  ASSERT_EQ(stats->mainObjectives.size(), 1u);
  EXPECT_EQ(stats->mainObjectives[0].Get(), GameObject::Find("Mission/Goal"));
  ASSERT_EQ(stats->voiceOver.size(), 1u);
  // The clip is generated from its description, and the length asked for there has to survive to
  // within 0.01 s.
  EXPECT_NEAR(stats->voiceOver[0]->length, 2.5f, 0.01f);
  auto* chapters = GameObject::Find("Chapters")->GetComponent<LevelManager>();
  ASSERT_EQ(chapters->Levels.size(), 1u);
  EXPECT_TRUE(chapters->Levels[0].isStory);
  EXPECT_EQ(chapters->Levels[0].levelName, "Docks");
  EXPECT_FLOAT_EQ(chapters->Levels[0].levelTime, 60);
  EXPECT_EQ(chapters->Levels[0].mainObjectives[0].Get(), GameObject::Find("Mission/Goal"));
}

TEST_F(MissionData, ASlipNamesFileObjectAndField) {
  // Three kinds of slip: a value of the wrong type, a sound that cannot be made, and a reference
  // to an id that is not in the file. For lists the error also gives the position of the bad
  // entry.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"type": "LevelStats", "cashReward": "lots"})", "scene.json: Mission: LevelStats.cashReward:"},
      {R"({"type": "LevelStats", "voiceOver": ["gen:whistle"]})", "scene.json: Mission: LevelStats.voiceOver[0]:"},
      {R"({"type": "AnimScenes", "cameraScenes": ["#nowhere"]})", "scene.json: Mission: AnimScenes.cameraScenes[0]:"},
  };
  for (const auto& [component, start] : cases) {
    dir.Write("scene.json", R"({"objects": [{"name": "Mission", "components": [)" + component + "]}]}");
    try {
      SceneFile::Load(engine, "scene.json");
      ADD_FAILURE() << component << " loaded";
    } catch (const ContentError& e) {
      // Finding the text at position 0 means that the message starts with it. What follows the
      // field name is left free, so the wording can change without breaking the test.
      EXPECT_EQ(std::string(e.what()).rfind(start, 0), 0u) << e.what();
    }
    EXPECT_EQ(GameObject::Find("Mission"), nullptr) << "nothing of a broken file stays";
  }
}

}  // namespace
}  // namespace cc::test
