#pragma once
// What the traffic sees of a character's on-foot locomotion (`ThirdPersonCharacter`, in
// player/): the one step a wandering pedestrian asks of it each physics step.
#include "engine/core/component.h"
#include "engine/core/mathf.h"

namespace cc {

class CharacterMover : public Behaviour {
 public:
  // One locomotion step: `move` is a world direction whose length (up to 1) is the speed.
  virtual void Move(Vector3 move, bool crouch, bool jump) = 0;
};

}  // namespace cc
