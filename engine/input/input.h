#pragma once
// How game code reads the engine's input: Input::GetAxis("Vertical"), Input::GetKey(KeyCode::C).
// It speaks for the current engine's input system; with no engine running every read
// answers 0 / false.
#include <string_view>

#include <glm/vec2.hpp>

#include "engine/input/key_code.h"

namespace cc {

class Input {
 public:
  static bool GetKey(KeyCode key);
  static bool GetKeyDown(KeyCode key);
  static bool GetKeyUp(KeyCode key);
  static bool AnyKey();
  static bool AnyKeyDown();
  static bool GetButton(std::string_view name);
  static bool GetButtonDown(std::string_view name);
  static bool GetButtonUp(std::string_view name);
  static float GetAxis(std::string_view name);
  static float GetAxisRaw(std::string_view name);
  static bool GetMouseButton(int button);
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);
  static glm::vec2 MousePosition();     // window pixels from the top-left corner
  static glm::vec2 MouseScrollDelta();  // wheel notches this frame
};

}  // namespace cc
