#pragma once
// Keys, mouse buttons and pad buttons by code. One list feeds the enum and the names, so a
// key written in assets/input.json or in an input script is spelled exactly like the code the
// game uses (KeyCode::LeftShift <-> "LeftShift"); the input manager's older spellings such as
// "left shift" or "page up" are accepted too.
#include <optional>
#include <string>
#include <string_view>

namespace cc {

#define CC_KEY_CODES(KEY_ENTRY)                                                             \
  KEY_ENTRY(None) KEY_ENTRY(Backspace) KEY_ENTRY(Tab) KEY_ENTRY(Return) KEY_ENTRY(Escape)   \
  KEY_ENTRY(Space) KEY_ENTRY(Delete) KEY_ENTRY(Insert) KEY_ENTRY(Home) KEY_ENTRY(End)       \
  KEY_ENTRY(PageUp) KEY_ENTRY(PageDown) KEY_ENTRY(UpArrow) KEY_ENTRY(DownArrow)             \
  KEY_ENTRY(LeftArrow) KEY_ENTRY(RightArrow) KEY_ENTRY(Alpha0) KEY_ENTRY(Alpha1)            \
  KEY_ENTRY(Alpha2) KEY_ENTRY(Alpha3) KEY_ENTRY(Alpha4) KEY_ENTRY(Alpha5) KEY_ENTRY(Alpha6) \
  KEY_ENTRY(Alpha7) KEY_ENTRY(Alpha8) KEY_ENTRY(Alpha9) KEY_ENTRY(A) KEY_ENTRY(B)           \
  KEY_ENTRY(C) KEY_ENTRY(D) KEY_ENTRY(E) KEY_ENTRY(F) KEY_ENTRY(G) KEY_ENTRY(H)             \
  KEY_ENTRY(I) KEY_ENTRY(J) KEY_ENTRY(K) KEY_ENTRY(L) KEY_ENTRY(M) KEY_ENTRY(N)             \
  KEY_ENTRY(O) KEY_ENTRY(P) KEY_ENTRY(Q) KEY_ENTRY(R) KEY_ENTRY(S) KEY_ENTRY(T)             \
  KEY_ENTRY(U) KEY_ENTRY(V) KEY_ENTRY(W) KEY_ENTRY(X) KEY_ENTRY(Y) KEY_ENTRY(Z)             \
  KEY_ENTRY(F1) KEY_ENTRY(F2) KEY_ENTRY(F3) KEY_ENTRY(F4) KEY_ENTRY(F5) KEY_ENTRY(F6)       \
  KEY_ENTRY(F7) KEY_ENTRY(F8) KEY_ENTRY(F9) KEY_ENTRY(F10) KEY_ENTRY(F11) KEY_ENTRY(F12)    \
  KEY_ENTRY(Keypad0) KEY_ENTRY(Keypad1) KEY_ENTRY(Keypad2) KEY_ENTRY(Keypad3)               \
  KEY_ENTRY(Keypad4) KEY_ENTRY(Keypad5) KEY_ENTRY(Keypad6) KEY_ENTRY(Keypad7)               \
  KEY_ENTRY(Keypad8) KEY_ENTRY(Keypad9) KEY_ENTRY(KeypadEnter) KEY_ENTRY(KeypadPlus)        \
  KEY_ENTRY(KeypadMinus) KEY_ENTRY(Minus) KEY_ENTRY(Equals) KEY_ENTRY(Comma)                \
  KEY_ENTRY(Period) KEY_ENTRY(Slash) KEY_ENTRY(Semicolon) KEY_ENTRY(Quote)                  \
  KEY_ENTRY(LeftBracket) KEY_ENTRY(RightBracket) KEY_ENTRY(Backslash) KEY_ENTRY(BackQuote)  \
  KEY_ENTRY(CapsLock) KEY_ENTRY(LeftShift) KEY_ENTRY(RightShift) KEY_ENTRY(LeftControl)     \
  KEY_ENTRY(RightControl) KEY_ENTRY(LeftAlt) KEY_ENTRY(RightAlt) KEY_ENTRY(Mouse0)          \
  KEY_ENTRY(Mouse1) KEY_ENTRY(Mouse2) KEY_ENTRY(Mouse3) KEY_ENTRY(Mouse4)                   \
  KEY_ENTRY(JoystickButton0) KEY_ENTRY(JoystickButton1) KEY_ENTRY(JoystickButton2)          \
  KEY_ENTRY(JoystickButton3) KEY_ENTRY(JoystickButton4) KEY_ENTRY(JoystickButton5)          \
  KEY_ENTRY(JoystickButton6) KEY_ENTRY(JoystickButton7) KEY_ENTRY(JoystickButton8)          \
  KEY_ENTRY(JoystickButton9) KEY_ENTRY(JoystickButton10) KEY_ENTRY(JoystickButton11)        \
  KEY_ENTRY(JoystickButton12) KEY_ENTRY(JoystickButton13) KEY_ENTRY(JoystickButton14)       \
  KEY_ENTRY(JoystickButton15) KEY_ENTRY(JoystickButton16) KEY_ENTRY(JoystickButton17)       \
  KEY_ENTRY(JoystickButton18) KEY_ENTRY(JoystickButton19) KEY_ENTRY(JoystickLeftTrigger)     \
  KEY_ENTRY(JoystickRightTrigger)

enum class KeyCode : int {
#define CC_KEY_ENUM(name) name,
  CC_KEY_CODES(CC_KEY_ENUM)
#undef CC_KEY_ENUM
      Count
};

inline constexpr int kKeyCodeCount = static_cast<int>(KeyCode::Count);
inline constexpr int kMouseButtonCount = 5;
inline constexpr int kPadButtonCount = 20;

// The code's own name ("LeftShift"); "None" for anything out of range.
std::string_view KeyCodeName(KeyCode key);

// Reads a key name: the code's name in any letter case ("LeftShift", "leftshift"), the input
// manager's spellings ("left shift", "page up", "up", "enter", "mouse 0",
// "joystick button 3"), and the digits "0".."9" for the number row. "None" is not a key here.
std::optional<KeyCode> KeyCodeFromName(std::string_view name);
// What a player reads for a key: "Q", "Left mouse", "Space", and the usual names of a pad's
// buttons ("A", "Start", "LB", "RT", "D-pad up").
std::string KeyLabel(KeyCode key);

// Mouse button 0..4 and pad button 0..19 as key codes (None when out of range).
KeyCode MouseButtonKey(int button);
KeyCode PadButtonKey(int button);

}  // namespace cc
