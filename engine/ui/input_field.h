#pragma once
// A text input field (the player's name). characterLimit counts characters (not bytes) and
// 0 means no limit; text set by code is cut to the limit too. onValueChanged runs on each
// change, onEndEdit when the player finishes (presses Enter or clicks elsewhere); handlers
// read text().
#include <string>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/mathf.h"
#include "engine/core/registry.h"

namespace cc {

class InputField : public Behaviour {
 public:
  std::string placeholder;  // shown greyed while the field is empty
  int characterLimit = 0;
  bool interactable = true;
  int fontSize = 14;  // canvas units
  Color color = Color::White();           // the field's background
  Color textColor{0.2f, 0.2f, 0.2f, 1};
  Color placeholderColor{0.5f, 0.5f, 0.5f, 0.75f};
  Event onValueChanged;
  Event onEndEdit;

  const std::string& text() const { return text_; }
  void SetText(std::string text);

  // What the player does while the field has the focus. Refused when not interactable,
  // disabled or hidden.
  bool Type(std::string_view typed);
  bool Backspace();
  bool EndEdit();

 private:
  static const Register<InputField> registration_;
  std::string Limit(std::string s) const;
  std::string text_;
};

}  // namespace cc
