/*
 * Feeds the primary pointer, read on every Update, into a SwipeArea or a VirtualJoystick. Each
 * component builds its control on enable and destroys it on disable, and the control does the
 * writing to the kit's axes. If there is no current InputSystem on enable, no control is built and
 * Update does nothing until a later enable finds one.
 */
#include "engine/input/pointer_controls.h"

#include <glm/geometric.hpp>

#include "engine/core/registry.h"
#include "engine/input/input.h"
#include "engine/input/input_system.h"

namespace cc {
namespace {

const auto touchPadRegistration = Register<TouchPad>("TouchPad")
                                      .Field("horizontalAxisName", &TouchPad::horizontalAxisName)
                                      .Field("verticalAxisName", &TouchPad::verticalAxisName)
                                      .Field("sensitivity", &TouchPad::sensitivity)
                                      .Field("areaOrigin", &TouchPad::areaOrigin)
                                      .Field("areaSize", &TouchPad::areaSize);

const auto joystickRegistration = Register<TouchJoystick>("TouchJoystick")
                                      .Field("horizontalAxisName", &TouchJoystick::horizontalAxisName)
                                      .Field("verticalAxisName", &TouchJoystick::verticalAxisName)
                                      .Field("centre", &TouchJoystick::centre)
                                      .Field("movementRange", &TouchJoystick::movementRange)
                                      .Field("useX", &TouchJoystick::useX)
                                      .Field("useY", &TouchJoystick::useY);

}  // namespace

void TouchPad::OnEnable() {
  InputSystem* input = InputSystem::Current();
  if (!input) return;
  // The fields are copied into the control here, so a change made afterwards reaches it only at
  // the next enable.
  area_ = std::make_unique<SwipeArea>(
      input->Kit(), SwipeArea::Settings{horizontalAxisName, verticalAxisName, sensitivity, areaOrigin, areaSize});
}

void TouchPad::Update() {
  if (!area_) return;
  const Vector2 pointer = Input::MousePosition();
  // The press frame sends PointerDown alone, which decides whether the swipe counts; drags follow
  // from the next frame.
  if (Input::GetMouseButtonDown(0)) {
    area_->PointerDown(pointer);
  } else if (Input::GetMouseButton(0)) {
    area_->PointerDrag(pointer);
  }
  if (Input::GetMouseButtonUp(0)) area_->PointerUp();
}

void TouchPad::OnDisable() { area_.reset(); }

void TouchJoystick::OnEnable() {
  InputSystem* input = InputSystem::Current();
  if (!input) return;
  stick_ = std::make_unique<VirtualJoystick>(
      input->Kit(), VirtualJoystick::Settings{horizontalAxisName, verticalAxisName, centre, movementRange, useX, useY});
  held_ = false;
}

void TouchJoystick::Update() {
  if (!stick_) return;
  const Vector2 pointer = Input::MousePosition();
  // With centre (200, 600) and a range of 100, a press at (260, 680) is exactly 100 away and still
  // takes the stick.
  if (Input::GetMouseButtonDown(0) && glm::distance(pointer, centre) <= movementRange) held_ = true;
  if (held_ && Input::GetMouseButton(0)) stick_->PointerDrag(pointer);
  // A button that merely reads as not held also lets go, so a release whose up event went unseen
  // cannot leave the knob deflected.
  if (held_ && (Input::GetMouseButtonUp(0) || !Input::GetMouseButton(0))) {
    stick_->PointerUp();
    held_ = false;
  }
}

void TouchJoystick::OnDisable() {
  if (stick_) stick_->PointerUp();
  stick_.reset();
  held_ = false;
}

}  // namespace cc
