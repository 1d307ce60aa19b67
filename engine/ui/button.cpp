#include "engine/ui/button.h"

#include "engine/core/engine.h"
#include "engine/ui/ui_system.h"

namespace cc {
namespace {

const auto registration = Register<Button>("Button")
                              .Field("interactable", &Button::interactable)
                              .Field("normalColor", &Button::normalColor)
                              .Field("disabledColor", &Button::disabledColor)
                              .Field("onClick", &Button::onClick)
                              .Field("onPointerDown", &Button::onPointerDown)
                              .Field("onPointerUp", &Button::onPointerUp)
                              .Field("hotkey", &Button::hotkey);

// Runs an event for a control; a handler added in code that fails is logged, not thrown
// into whoever clicked (the input script, the window).
bool Fire(Button& b, const Event& e, const char* what) {
  if (!b.IsInteractable()) return false;
  b.gameObject().engine().Guard(b, what, [&] { e.Invoke(); });
  return true;
}

}  // namespace

void Button::OnEnable() {
  if (!hotkey.empty()) gameObject().engine().System<UISystem>().AddHotkey(*this);
}

void Button::OnDisable() {
  if (UISystem* ui = gameObject().engine().FindSystem<UISystem>()) ui->RemoveHotkey(*this);
}

bool Button::Press() { return Fire(*this, onClick, "onClick"); }
bool Button::PointerDown() { return Fire(*this, onPointerDown, "onPointerDown"); }
bool Button::PointerUp() { return Fire(*this, onPointerUp, "onPointerUp"); }

}  // namespace cc
