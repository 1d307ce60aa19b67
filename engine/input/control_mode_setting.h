#pragma once
// The player's control mode: keyboard and mouse, a game pad, or the touch-style on-screen
// controls. Kept in the preference store as "Settings.ControlMode" (1, 2, 3); until the
// player picks one the touch-style controls are the default only on a touch screen. The city's
// control bridge follows it (the on-screen kit shows in touch mode only) and the camera
// captures the mouse in keyboard-and-mouse mode.
#include <string>

namespace cc {

class ControlModeSetting {
 public:
  enum Mode { KeyboardMouse = 1, GamePad = 2, Touch = 3 };
  static constexpr const char* kKey = "Settings.ControlMode";

  static Mode Get();
  static void Set(Mode mode);
  static Mode Next(Mode mode);
  static std::string Name(Mode mode);

  // Whether the machine has a touch screen; the window says so when it opens.
  static void SetTouchScreen(bool present);
  static bool TouchScreen();
};

}  // namespace cc
