/*
 * Removes a spawned object once it is both far from the traffic reference point and out of view,
 * or after a set delay, and gives its place back to the traffic manager's counts so that the
 * spawner can fill it again.
 */
#include "traffic/destroy_game_object.h"

#include "engine/core/engine.h"
#include "engine/core/mathf.h"
#include "engine/core/registry.h"
#include "engine/render/mesh_renderer.h"
#include "traffic/ai_contoller.h"

namespace cc {

static const auto registration = Register<DestroyGameObject>("DestroyGameObject")
                                     .Field("clearDistance", &DestroyGameObject::clearDistance)
                                     .Field("myRoot", &DestroyGameObject::myRoot)
                                     .Field("myBody", &DestroyGameObject::myBody)
                                     .Field("human", &DestroyGameObject::human)
                                     .Field("vehicle", &DestroyGameObject::vehicle);

void DestroyGameObject::Start() {
  InvokeRepeating(&DestroyGameObject::CheckDestroy, kFirstCheck, kCheckPeriod);
}

void DestroyGameObject::CheckDestroy() {
  AIContoller* manager = AIContoller::manager.Get();
  if (removing_ || !manager || !manager->player) return;
  const float d = mathf::Distance(transform().position(), manager->player->position());
  // The visibility is the render phase's answer, worked out the same way headless.
  const bool seen = myBody && myBody->isVisible();
  // Without a `myBody` the distance alone decides.
  if (d > clearDistance && !seen) Remove();
}

void DestroyGameObject::Remove() {
  if (removing_) return;
  // Set before anything else, so that a second call, say from two RemoveAfter delays, cannot lower
  // the counts twice for one object.
  removing_ = true;
  Destroy(myRoot ? myRoot.Get() : &gameObject());
  if (AIContoller* manager = AIContoller::manager.Get()) {
    if (human) manager->currentHumans -= 1;
    if (vehicle) manager->currentVehicles -= 1;
  }
}

void DestroyGameObject::RemoveAfter(float seconds) {
  // Stops the periodic check from removing the object before the delay is over; Remove then runs
  // whatever the distance or visibility.
  CancelInvoke(&DestroyGameObject::CheckDestroy);
  Invoke(&DestroyGameObject::Remove, seconds);
}

}  // namespace cc
