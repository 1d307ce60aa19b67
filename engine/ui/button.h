#pragma once
// A button. Its handlers are bound in the scene file:
//   {"type": "Button", "onClick": [{"target": "#ui:UIManager", "method": "OnPause"}]}
// A press runs them only while the button is interactable and its component is enabled on
// an active object; a press of a greyed-out or hidden button does nothing. The pointer
// events serve on-screen controls that act while held (the kit's pedals and fire button).
//
// A button may name a hotkey, a named button of the input map ("hotkey": "Pause"): when it
// goes down, the shown, interactable button with that hotkey that appeared last is
// pressed, so P pauses from the HUD and the same key resumes from the pause panel above it.
#include "engine/core/component.h"
#include "engine/core/mathf.h"
#include "engine/core/registry.h"

namespace cc {

class Button : public Behaviour {
 public:
  bool interactable = true;
  Color normalColor = Color::White();                // tint of its picture while it can be pressed
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};    // tint while it cannot
  Event onClick;
  Event onPointerDown;
  Event onPointerUp;
  std::string hotkey;  // a named button of the input map; empty: none

  void OnEnable() override;
  void OnDisable() override;

  // Interactable, enabled and on an active object.
  bool IsInteractable() const { return interactable && isActiveAndEnabled(); }
  // Presses the button as the player would. Answers whether it took the press (its
  // onClick handlers then ran).
  bool Press();
  // Pointer down and up on the button, for held controls. Both are refused like Press.
  bool PointerDown();
  bool PointerUp();
};

}  // namespace cc
