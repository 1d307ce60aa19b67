/*
 * Passes cursor requests to the current input system, while each enabled ModalScreen adds a hold
 * that keeps the cursor free and takes it back when disabled.
 */
#include "engine/input/cursor.h"

#include "engine/input/input_system.h"

namespace cc {

static const auto registration = Register<ModalScreen>("ModalScreen");

void Cursor::Capture() {
  if (InputSystem* input = InputSystem::Current()) input->AskCursorCapture();
}

bool Cursor::captured() {
  InputSystem* input = InputSystem::Current();
  return input && input->CursorCaptured();
}

void ModalScreen::OnEnable() { gameObject().engine().System<InputSystem>().HoldCursorFree(+1); }

// Looks the system up with a null check, so a screen can still be disabled when there is no input
// system.
void ModalScreen::OnDisable() {
  if (InputSystem* input = gameObject().engine().FindSystem<InputSystem>()) input->HoldCursorFree(-1);
}

}  // namespace cc
