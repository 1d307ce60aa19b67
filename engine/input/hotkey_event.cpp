/*
 * Invokes onPress in the frame the named button goes down, and does nothing without an input
 * system or a map entry for it.
 */
#include "engine/input/hotkey_event.h"

#include "engine/input/input_system.h"

namespace cc {

static const auto registration =
    Register<HotkeyEvent>("HotkeyEvent").Field("hotkey", &HotkeyEvent::hotkey).Field("onPress", &HotkeyEvent::onPress);

void HotkeyEvent::Update() {
  InputSystem* input = InputSystem::Current();
  if (!input || !input->State().HasButton(hotkey) || !input->State().GetButtonDown(hotkey)) return;
  onPress.Invoke();
}

}  // namespace cc
