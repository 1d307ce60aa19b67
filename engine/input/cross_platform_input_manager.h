#pragma once
// How game code reads and drives the on-screen input kit, by button and axis name, from
// anywhere: CrossPlatformInputManager::GetButtonDown("Punch"). It speaks for the kit of the
// current engine's input system; with no engine running every read answers 0 / false and
// every write is dropped, so a component never needs to ask first.
#include <string>
#include <string_view>

namespace cc {

class CrossPlatformInputManager {
 public:
  static bool GetButton(std::string_view name);
  static bool GetButtonDown(std::string_view name);
  static bool GetButtonUp(std::string_view name);
  static float GetAxis(std::string_view name);
  static float GetAxisRaw(std::string_view name);

  static void SetButtonDown(const std::string& name);
  static void SetButtonUp(const std::string& name);
  static void ForceButtonUp(const std::string& name);
  static void SetAxis(const std::string& name, float value);
  static void SetAxisPositive(const std::string& name) { SetAxis(name, 1.0f); }
  static void SetAxisNegative(const std::string& name) { SetAxis(name, -1.0f); }
  static void SetAxisZero(const std::string& name) { SetAxis(name, 0.0f); }

  static void RegisterButton(const std::string& name);
  static void UnregisterButton(std::string_view name);
  static void RegisterAxis(const std::string& name);
  static void UnregisterAxis(std::string_view name);
  static bool ButtonExists(std::string_view name);
  static bool AxisExists(std::string_view name);
};

}  // namespace cc
