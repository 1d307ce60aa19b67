/*
 * Edits a field's text by whole UTF-8 characters and reports the changes. Type and Backspace build
 * a new string and hand it to SetText, which cuts it to the limit, stores it and runs
 * onValueChanged. EndEdit leaves the text alone and runs onEndEdit.
 */
#include "engine/ui/input_field.h"

#include "engine/core/engine.h"

namespace cc {
namespace {

// In UTF-8 every byte of a character after its first has the top bits 10.
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The byte length of the first `limit` characters of a UTF-8 text.
size_t PrefixBytes(const std::string& s, int limit) {
  // Each turn takes one lead byte and its continuation bytes. For "aéb" and a limit of 2 it takes
  // 1 byte, then 2, and returns 3, so no character is split.
  size_t i = 0;
  for (int n = 0; i < s.size() && n < limit; ++n) {
    ++i;
    while (i < s.size() && IsContinuation(static_cast<unsigned char>(s[i]))) ++i;
  }
  return i;
}

}  // namespace

// A static member of the class, which lets it name the private text_.
const Register<InputField> InputField::registration_ = Register<InputField>("InputField")
                                                           .Field("text", &InputField::text_)
                                                           .Field("placeholder", &InputField::placeholder)
                                                           .Field("characterLimit", &InputField::characterLimit)
                                                           .Field("interactable", &InputField::interactable)
                                                           .Field("fontSize", &InputField::fontSize)
                                                           .Field("color", &InputField::color)
                                                           .Field("textColor", &InputField::textColor)
                                                           .Field("placeholderColor", &InputField::placeholderColor)
                                                           .Field("onValueChanged", &InputField::onValueChanged)
                                                           .Field("onEndEdit", &InputField::onEndEdit);

std::string InputField::Limit(std::string s) const {
  if (characterLimit > 0) s.resize(PrefixBytes(s, characterLimit));
  return s;
}

void InputField::SetText(std::string text) {
  text = Limit(std::move(text));
  // Compared after the cut, so typing into a full field runs no handler, though Type still returns
  // true.
  if (text == text_) return;
  // Stored before the handlers run, because they read text().
  text_ = std::move(text);
  gameObject().engine().Guard(*this, "onValueChanged", [&] { onValueChanged.Invoke(); });
}

bool InputField::Type(std::string_view typed) {
  if (!interactable || !isActiveAndEnabled()) return false;
  SetText(text_ + std::string(typed));
  return true;
}

bool InputField::Backspace() {
  if (!interactable || !isActiveAndEnabled() || text_.empty()) return false;
  std::string s = text_;
  // The empty case was refused above, so this cannot wrap. For "aé", 3 bytes long, end goes from 2
  // back to 1 and "a" is left.
  size_t end = s.size() - 1;
  while (end > 0 && IsContinuation(static_cast<unsigned char>(s[end]))) --end;
  s.resize(end);
  SetText(std::move(s));
  return true;
}

bool InputField::EndEdit() {
  if (!interactable || !isActiveAndEnabled()) return false;
  gameObject().engine().Guard(*this, "onEndEdit", [&] { onEndEdit.Invoke(); });
  return true;
}

}  // namespace cc
