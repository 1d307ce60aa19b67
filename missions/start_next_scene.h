#pragma once
// Hands a scene that only shows something for a while (a start-up screen) over to the next
// one: after `mPlaySceneInSeconds` of game time it loads the scene with build index
// `mNextScene`, with no user action.
#include "engine/core/component.h"

namespace cc {

class StartNextScene : public Behaviour {
 public:
  int mNextScene = 1;
  float mPlaySceneInSeconds = 6;

  void Start() override;

 private:
  Sequence PlayScene();
};

}  // namespace cc
