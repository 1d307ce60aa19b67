/*
 * Turns pointer movement into kit axes: the joystick holds a value until the pointer lifts, the
 * swipe area adds a pulse for each movement. Both register their axes when built and unregister
 * them when destroyed, so the kit must outlive them.
 */
#include "engine/input/kit_controls.h"

#include <glm/geometric.hpp>

#include "engine/input/input_kit.h"

namespace cc {

VirtualJoystick::VirtualJoystick(InputKit& kit, Settings settings)
    : kit_(kit), settings_(std::move(settings)) {
  // The range is a divisor later; the negated test also catches NaN.
  if (!(settings_.range > 0.0f)) settings_.range = 1.0f;
  if (settings_.useX) kit_.RegisterAxis(settings_.horizontalAxis);
  if (settings_.useY) kit_.RegisterAxis(settings_.verticalAxis);
}

VirtualJoystick::~VirtualJoystick() {
  if (settings_.useX) kit_.UnregisterAxis(settings_.horizontalAxis);
  if (settings_.useY) kit_.UnregisterAxis(settings_.verticalAxis);
}

void VirtualJoystick::PointerDrag(glm::vec2 position) {
  glm::vec2 offset = position - settings_.centre;
  if (!settings_.useX) offset.x = 0.0f;
  if (!settings_.useY) offset.y = 0.0f;
  // The knob stays inside its ring, so a diagonal push never reads longer than 1.
  const float length = glm::length(offset);
  // With range 50, an offset of (60, 80) has length 100 and shrinks to (30, 40), which reads as
  // 0.6 and, with y turned over, -0.8.
  if (length > settings_.range) offset *= settings_.range / length;
  knob_ = offset;
  if (settings_.useX) kit_.SetAxis(settings_.horizontalAxis, offset.x / settings_.range);
  if (settings_.useY) kit_.SetAxis(settings_.verticalAxis, -offset.y / settings_.range);
}

void VirtualJoystick::PointerUp() {
  knob_ = glm::vec2(0.0f);
  if (settings_.useX) kit_.SetAxisZero(settings_.horizontalAxis);
  if (settings_.useY) kit_.SetAxisZero(settings_.verticalAxis);
}

SwipeArea::SwipeArea(InputKit& kit, Settings settings) : kit_(kit), settings_(std::move(settings)) {
  kit_.RegisterAxis(settings_.horizontalAxis);
  kit_.RegisterAxis(settings_.verticalAxis);
}

SwipeArea::~SwipeArea() {
  kit_.UnregisterAxis(settings_.horizontalAxis);
  kit_.UnregisterAxis(settings_.verticalAxis);
}

bool SwipeArea::Contains(glm::vec2 p) const {
  // A size without area means no bounds: a press anywhere counts.
  if (settings_.size.x <= 0.0f || settings_.size.y <= 0.0f) return true;
  const glm::vec2 end = settings_.origin + settings_.size;
  // The far edges are excluded, so areas side by side never share a point.
  return p.x >= settings_.origin.x && p.y >= settings_.origin.y && p.x < end.x && p.y < end.y;
}

bool SwipeArea::PointerDown(glm::vec2 position) {
  tracking_ = Contains(position);
  last_ = position;
  return tracking_;
}

void SwipeArea::PointerDrag(glm::vec2 position) {
  if (!tracking_) return;
  const glm::vec2 moved = position - last_;
  // Moving last_ along makes each drag add only the distance since the previous one.
  last_ = position;
  kit_.AddAxisPulse(settings_.horizontalAxis, moved.x * settings_.scale);
  kit_.AddAxisPulse(settings_.verticalAxis, -moved.y * settings_.scale);
}

}  // namespace cc
