#pragma once
// The clean-up of spawned traffic: every 3 s a traffic car or pedestrian that is farther than
// `clearDistance` from the traffic reference point and that no camera draws is removed, and
// its place is given back to the traffic manager's counts.
#include "engine/core/component.h"
#include "engine/core/game_object.h"

namespace cc {

class Renderer;

class DestroyGameObject : public Behaviour {
 public:
  static constexpr float kFirstCheck = 2;  // s after start
  static constexpr float kCheckPeriod = 3;

  float clearDistance = 150;  // removed only strictly farther than this
  Ref<GameObject> myRoot;     // what goes: the spawned object as a whole
  Ref<Renderer> myBody;       // while any camera draws it, the object stays
  bool human = false;         // counts as a pedestrian of the traffic manager
  bool vehicle = false;       // counts as a car of the traffic manager

  void Start() override;

  // Stops the check and removes the object after the delay, giving its place back then (a
  // pedestrian that fell under a car).
  void RemoveAfter(float seconds);

 private:
  void CheckDestroy();
  void Remove();
  bool removing_ = false;
};

}  // namespace cc
