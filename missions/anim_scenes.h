#pragma once
// One scene of the opening story: its camera shots and how long each stays on screen.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"

namespace cc {

class AnimScenes : public Component {
 public:
  std::vector<Ref<GameObject>> cameraScenes;  // the shots, in playing order
  std::vector<float> camSwitchTime;           // seconds shot i stays on
};

}  // namespace cc
