#pragma once
// Keys, mouse buttons and pad buttons by code. One list feeds the enum and the names, so a
// key written in assets/input.json or in an input script is spelled exactly like the code the
// game uses (KeyCode::LeftShift <-> "LeftShift"); the input manager's older spellings such as
// "left shift" or "page up" are accepted too.
#include <optional>
#include <string>
#include <string_view>

namespace cc {

#define CC_KEY_CODES(X)                                                                      \
  X(None)                                                                                    \
  X(Backspace) X(Tab) X(Return) X(Escape) X(Space) X(Delete) X(Insert) X(Home) X(End)        \
  X(PageUp) X(PageDown) X(UpArrow) X(DownArrow) X(LeftArrow) X(RightArrow)                   \
  X(Alpha0) X(Alpha1) X(Alpha2) X(Alpha3) X(Alpha4)                                          \
  X(Alpha5) X(Alpha6) X(Alpha7) X(Alpha8) X(Alpha9)                                          \
  X(A) X(B) X(C) X(D) X(E) X(F) X(G) X(H) X(I) X(J) X(K) X(L) X(M)                           \
  X(N) X(O) X(P) X(Q) X(R) X(S) X(T) X(U) X(V) X(W) X(X) X(Y) X(Z)                           \
  X(F1) X(F2) X(F3) X(F4) X(F5) X(F6) X(F7) X(F8) X(F9) X(F10) X(F11) X(F12)                 \
  X(Keypad0) X(Keypad1) X(Keypad2) X(Keypad3) X(Keypad4)                                     \
  X(Keypad5) X(Keypad6) X(Keypad7) X(Keypad8) X(Keypad9)                                     \
  X(KeypadEnter) X(KeypadPlus) X(KeypadMinus)                                                \
  X(Minus) X(Equals) X(Comma) X(Period) X(Slash) X(Semicolon) X(Quote)                       \
  X(LeftBracket) X(RightBracket) X(Backslash) X(BackQuote) X(CapsLock)                       \
  X(LeftShift) X(RightShift) X(LeftControl) X(RightControl) X(LeftAlt) X(RightAlt)           \
  X(Mouse0) X(Mouse1) X(Mouse2) X(Mouse3) X(Mouse4)                                          \
  X(JoystickButton0) X(JoystickButton1) X(JoystickButton2) X(JoystickButton3)                \
  X(JoystickButton4) X(JoystickButton5) X(JoystickButton6) X(JoystickButton7)                \
  X(JoystickButton8) X(JoystickButton9) X(JoystickButton10) X(JoystickButton11)              \
  X(JoystickButton12) X(JoystickButton13) X(JoystickButton14) X(JoystickButton15)            \
  X(JoystickButton16) X(JoystickButton17) X(JoystickButton18) X(JoystickButton19)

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

// Mouse button 0..4 and pad button 0..19 as key codes (None when out of range).
KeyCode MouseButtonKey(int button);
KeyCode PadButtonKey(int button);

}  // namespace cc
