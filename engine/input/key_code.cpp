/*
 * Turns key codes into names and player-facing labels, and written names back into codes. The name
 * table and the enum grow from the same CC_KEY_CODES list, so a code's number is also its index in
 * kNames. The digit, mouse and pad conversions add an offset to the first code of a run, so those
 * runs must stay unbroken and in order in the list.
 */
#include "engine/input/key_code.h"

#include <array>
#include <cctype>
#include <utility>

namespace cc {
namespace {

constexpr std::array<std::string_view, kKeyCodeCount> kNames = {
#define CC_KEY_NAME(name) #name,
    CC_KEY_CODES(CC_KEY_NAME)
#undef CC_KEY_NAME
};

// Lower case, no spaces, no underscores: "Left Shift", "left_shift" and "LeftShift" meet.
std::string Fold(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == ' ' || c == '_') continue;
    // The unsigned step matters: std::tolower is undefined for the negative values a plain char
    // outside ASCII can have.
    out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  return out;
}

// Spellings of the classic input manager that do not fold onto a code's own name.
constexpr std::pair<std::string_view, KeyCode> kAliases[] = {
    {"up", KeyCode::UpArrow},        {"down", KeyCode::DownArrow},
    {"left", KeyCode::LeftArrow},    {"right", KeyCode::RightArrow},
    {"enter", KeyCode::Return},      {"esc", KeyCode::Escape},
    {"leftctrl", KeyCode::LeftControl}, {"rightctrl", KeyCode::RightControl},
    {"`", KeyCode::BackQuote},       {"-", KeyCode::Minus},
    {"=", KeyCode::Equals},          {",", KeyCode::Comma},
    {".", KeyCode::Period},          {"/", KeyCode::Slash},
    {";", KeyCode::Semicolon},       {"'", KeyCode::Quote},
    {"[", KeyCode::LeftBracket},     {"]", KeyCode::RightBracket},
    {"\\", KeyCode::Backslash},      {"[enter]", KeyCode::KeypadEnter},
    {"[+]", KeyCode::KeypadPlus},    {"[-]", KeyCode::KeypadMinus},
};

}  // namespace

std::string_view KeyCodeName(KeyCode key) {
  const int index = static_cast<int>(key);
  // Covers KeyCode::Count and stray casts; index 0 is "None".
  if (index < 0 || index >= kKeyCodeCount) return kNames[0];
  return kNames[index];
}

std::optional<KeyCode> KeyCodeFromName(std::string_view name) {
  const std::string folded = Fold(name);
  if (folded.empty()) return std::nullopt;
  // A lone digit means the number row, so "7" gives Alpha7, while "[7]" below gives Keypad7.
  if (folded.size() == 1 && folded[0] >= '0' && folded[0] <= '9') {
    return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (folded[0] - '0'));
  }
  // "[0]".."[9]" are the keypad digits in the older spelling.
  if (folded.size() == 3 && folded[0] == '[' && folded[2] == ']' && folded[1] >= '0' &&
      folded[1] <= '9') {
    return static_cast<KeyCode>(static_cast<int>(KeyCode::Keypad0) + (folded[1] - '0'));
  }
  // Aliases are compared with the folded text, so a new entry must itself be lower case without
  // spaces or underscores, or it never matches.
  for (const auto& [alias, key] : kAliases) {
    if (folded == alias) return key;
  }
  // Starts at 1 so that "None" is not accepted as a key. Folding the table's side too lets "mouse
  // 0" meet "Mouse0".
  for (int i = 1; i < kKeyCodeCount; ++i) {
    if (Fold(kNames[i]) == folded) return static_cast<KeyCode>(i);
  }
  return std::nullopt;
}

KeyCode MouseButtonKey(int button) {
  if (button < 0 || button >= kMouseButtonCount) return KeyCode::None;
  return static_cast<KeyCode>(static_cast<int>(KeyCode::Mouse0) + button);
}

KeyCode PadButtonKey(int button) {
  if (button < 0 || button >= kPadButtonCount) return KeyCode::None;
  return static_cast<KeyCode>(static_cast<int>(KeyCode::JoystickButton0) + button);
}

std::string KeyLabel(KeyCode key) {
  static const char* const kPad[] = {"A",       "B",       "X",         "Y",          "Back",
                                     "Guide",   "Start",   "L-stick",   "R-stick",    "LB",
                                     "RB",      "D-pad up", "D-pad down", "D-pad left", "D-pad right",
                                     "Pad 15",  "Pad 16",  "Pad 17",    "Pad 18",     "Pad 19"};
  // Holds the labels that differ from the code's name. The two triggers need their own cases
  // because they lie after the twenty numbered pad buttons.
  switch (key) {
    case KeyCode::None: return "-";
    case KeyCode::Mouse0: return "Left mouse";
    case KeyCode::Mouse1: return "Right mouse";
    case KeyCode::Mouse2: return "Middle mouse";
    case KeyCode::JoystickLeftTrigger: return "LT";
    case KeyCode::JoystickRightTrigger: return "RT";
    case KeyCode::LeftShift: return "Left Shift";
    case KeyCode::RightShift: return "Right Shift";
    case KeyCode::LeftControl: return "Left Ctrl";
    case KeyCode::PageUp: return "Page Up";
    case KeyCode::PageDown: return "Page Down";
    default: break;
  }
  const int k = static_cast<int>(key), pad0 = static_cast<int>(KeyCode::JoystickButton0);
  // kPad needs one entry for each of the kPadButtonCount buttons; JoystickButton9 reads kPad[9],
  // "LB".
  if (k >= pad0 && k < pad0 + kPadButtonCount) return kPad[k - pad0];
  std::string name(KeyCodeName(key));
  // rfind from position 0 tests the start of the name only: "Alpha7" becomes "7".
  if (name.rfind("Alpha", 0) == 0) return name.substr(5);
  return name;
}

}  // namespace cc
