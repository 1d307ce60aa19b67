/*
 * Lets a control drive a named button or axis of the on-screen kit. Enabling registers the button,
 * the Set methods forward to CrossPlatformInputManager while noting what this control has pushed,
 * and disabling undoes only what is still pushed.
 */
#include "engine/input/button_handler.h"

#include "engine/core/registry.h"
#include "engine/input/cross_platform_input_manager.h"

namespace cc {
namespace {

// Runs during static initialization. Scenes bind to these strings, so renaming one breaks the
// scenes that use it.
const auto registration = Register<ButtonHandler>("ButtonHandler")
                              .Field("buttonName", &ButtonHandler::buttonName)
                              .Method("SetDownState", &ButtonHandler::SetDownState)
                              .Method("SetUpState", &ButtonHandler::SetUpState)
                              .Method("SetAxisPositiveState", &ButtonHandler::SetAxisPositiveState)
                              .Method("SetAxisNeutralState", &ButtonHandler::SetAxisNeutralState)
                              .Method("SetAxisNegativeState", &ButtonHandler::SetAxisNegativeState);

}  // namespace

void ButtonHandler::OnEnable() {
  if (!buttonName.empty()) CrossPlatformInputManager::RegisterButton(buttonName);
}

// The flags ensure that a control that pushed nothing sends nothing, so it does not let go of a
// button or axis another control of the same name is holding. Each call also clears its flag, so
// disabling twice releases once.
void ButtonHandler::OnDisable() {
  if (pressed_) SetUpState();
  if (axisMoved_) SetAxisNeutralState();
}

void ButtonHandler::SetDownState() {
  pressed_ = true;
  CrossPlatformInputManager::SetButtonDown(buttonName);
}

void ButtonHandler::SetUpState() {
  pressed_ = false;
  CrossPlatformInputManager::SetButtonUp(buttonName);
}

void ButtonHandler::SetAxisPositiveState() {
  axisMoved_ = true;
  CrossPlatformInputManager::SetAxisPositive(buttonName);
}

void ButtonHandler::SetAxisNeutralState() {
  axisMoved_ = false;
  CrossPlatformInputManager::SetAxisZero(buttonName);
}

void ButtonHandler::SetAxisNegativeState() {
  axisMoved_ = true;
  CrossPlatformInputManager::SetAxisNegative(buttonName);
}

}  // namespace cc
