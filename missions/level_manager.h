#pragma once
// An older way of laying out the chapters, kept so scenes that still carry it load. Nothing
// in the game reads it: the director works from LevelStats and AnimScenes instead.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"

namespace cc {

struct LevelManagerInfo {
  bool isStory = false;
  std::string levelName;
  std::string missionTxt;
  float levelTime = 0;
  std::vector<Ref<GameObject>> mainObjectives;
};

class LevelManager : public Component {
 public:
  std::vector<std::string> storyTxt;
  std::vector<Ref<GameObject>> levelScenes;
  std::vector<float> scenesLength;
  std::vector<LevelManagerInfo> Levels;
};

}  // namespace cc
