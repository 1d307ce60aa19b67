// PhysicsWorld's wheels: adding and removing them (wheel.cpp holds how they work).

#include "engine/physics/physics_world.h"

#include <algorithm>

#include "engine/physics/physics_internal.h"

namespace cc {

using detail::BodyRec;
using detail::WheelRec;

// Returns a default WheelId when the body is unknown, has no rigid body or the mount is not
// finite.
WheelId PhysicsWorld::AddWheel(BodyId bodyId, glm::vec3 mount, const WheelSettings& settings) {
  BodyRec* b = impl_->bodies.Find(bodyId);
  if (!b || !b->rigid || !detail::Finite(mount)) return {};
  auto rec = std::make_unique<WheelRec>();
  // The reference stays good after the move below, since only the unique_ptr moves and the record
  // keeps its heap address.
  WheelRec& w = *rec;
  w.body = b;
  w.wheel.settings = settings;
  w.wheel.mount = mount;
  w.id = impl_->wheels.Insert(std::move(rec));
  // Tested before the push, so a body enters wheeledBodies once, with its first wheel; RemoveWheel
  // takes it out with its last.
  if (b->wheels.empty()) impl_->wheeledBodies.push_back(b);
  b->wheels.push_back(&w);
  return w.id;
}

void PhysicsWorld::RemoveWheel(WheelId id) {
  WheelRec* w = impl_->wheels.Find(id);
  if (!w) return;
  BodyRec* b = w->body;
  if (b->rigid && b->desc.type == BodyType::Dynamic) b->rigid->activate(true);  // it may have been carried
  b->wheels.erase(std::remove(b->wheels.begin(), b->wheels.end(), w), b->wheels.end());
  if (b->wheels.empty()) {
    auto& wb = impl_->wheeledBodies;
    wb.erase(std::remove(wb.begin(), wb.end(), b), wb.end());
  }
  // The record goes last, after the body's list has dropped its raw pointer to it.
  impl_->wheels.Remove(id);
}

Wheel* PhysicsWorld::GetWheel(WheelId id) {
  WheelRec* w = impl_->wheels.Find(id);
  return w ? &w->wheel : nullptr;
}

const Wheel* PhysicsWorld::GetWheel(WheelId id) const {
  WheelRec* w = impl_->wheels.Find(id);
  return w ? &w->wheel : nullptr;
}

}  // namespace cc
