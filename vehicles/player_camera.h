#pragma once
// The character camera: it orbits the character on foot. So far it only knows what it
// follows (the character's object and body); the orbit itself comes with the camera work.
#include "engine/core/component.h"
#include "engine/core/transform.h"

namespace cc {

class Rigidbody;

class PlayerCamera : public Behaviour {
 public:
  Ref<Transform> target;       // the point orbited: the character
  Ref<Rigidbody> controller;   // the character's body
};

}  // namespace cc
