/*
 * Reads and writes the chosen control mode in PlayerPrefs, falling back on a process-wide
 * touch-screen flag when no valid choice is stored.
 */
#include "engine/input/control_mode_setting.h"

#include <atomic>

#include "engine/core/prefs.h"

namespace cc {
namespace {
std::atomic<bool> touchScreen{false};
}  // namespace

ControlModeSetting::Mode ControlModeSetting::Get() {
  const int stored = PlayerPrefs::GetInt(kKey);
  // Checked before the cast: a stored 0 or 7 is outside 1..3 and counts as no choice.
  if (stored >= KeyboardMouse && stored <= Touch) return static_cast<Mode>(stored);
  return touchScreen ? Touch : KeyboardMouse;
}

void ControlModeSetting::Set(Mode mode) { PlayerPrefs::SetInt(kKey, mode); }

ControlModeSetting::Mode ControlModeSetting::Next(Mode mode) {
  // Cycles 1, 2, 3 and back to 1, relying on the modes being consecutive.
  return mode == Touch ? KeyboardMouse : static_cast<Mode>(mode + 1);
}

std::string ControlModeSetting::Name(Mode mode) {
  switch (mode) {
    case KeyboardMouse: return "Keyboard & mouse";
    case GamePad: return "Game pad";
    case Touch: return "Touch (on-screen)";
  }
  // Reached only by a value cast from outside the enum's three modes.
  return "";
}

void ControlModeSetting::SetTouchScreen(bool present) { touchScreen = present; }
bool ControlModeSetting::TouchScreen() { return touchScreen; }

}  // namespace cc
