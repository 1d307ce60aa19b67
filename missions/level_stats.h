#pragma once
// One mission of the city: the record on each child of the director's mission parent. The
// director reads it when a call is answered; everything in it comes from the scene.
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"

namespace cc {

class LevelStats : public Component {
 public:
  float time = 0;      // a per-mission time; nothing in the game reads it yet
  int cashReward = 0;  // paid on a win, on top of the cash collected in the city
  std::vector<Ref<GameObject>> mainObjectives;          // in order; hidden until current
  std::vector<std::string> objectiveInstructions;      // one per objective
  std::vector<std::shared_ptr<AudioClip>> voiceOver;   // the call's lines, in order
  std::vector<std::string> subtitles;                  // one per voice line
};

}  // namespace cc
