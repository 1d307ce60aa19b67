#pragma once
// The beat-em-up arena: for now the character picked in the shop stands on the lit floor, and
// a button leads back to the main menu. The fights come later.
#include <vector>

#include "engine/core/component.h"

namespace cc {

class GameObject;

class BeatEmUpArena : public Component {
 public:
  std::vector<Ref<GameObject>> characters;  // scene-set, in shop order; all hidden in the scene

  // Back-to-menu button.
  void BackToMainMenu();

  void Start() override;
};

}  // namespace cc
