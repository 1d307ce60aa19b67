#pragma once
// The character's actions. So far it knows what the mission call needs of it: whether
// shooting mode is on and the phone prop it holds during a call. Punching, shooting and
// weapons come with the character's own work.
#include "engine/core/component.h"
#include "engine/core/game_object.h"

namespace cc {

class Animator;

class PlayerController : public Behaviour {
 public:
  Ref<Animator> anim;            // the character's animation controller, taken at start
  bool shootModeStatus = false;  // shooting mode is on
  Ref<GameObject> mobilePhone;   // the phone in the character's hand during a call

  void Start() override;
};

}  // namespace cc
