#include "engine/input/input.h"

#include "engine/input/input_state.h"

namespace cc {

bool Input::GetKey(KeyCode key) { return state_ && state_->GetKey(key); }
bool Input::GetKeyDown(KeyCode key) { return state_ && state_->GetKeyDown(key); }
bool Input::GetKeyUp(KeyCode key) { return state_ && state_->GetKeyUp(key); }
bool Input::AnyKey() { return state_ && state_->AnyKey(); }
bool Input::AnyKeyDown() { return state_ && state_->AnyKeyDown(); }
bool Input::GetButton(std::string_view name) { return state_ && state_->GetButton(name); }
bool Input::GetButtonDown(std::string_view name) { return state_ && state_->GetButtonDown(name); }
bool Input::GetButtonUp(std::string_view name) { return state_ && state_->GetButtonUp(name); }
float Input::GetAxis(std::string_view name) { return state_ ? state_->GetAxis(name) : 0.0f; }
float Input::GetAxisRaw(std::string_view name) { return state_ ? state_->GetAxisRaw(name) : 0.0f; }
bool Input::GetMouseButton(int button) { return state_ && state_->GetMouseButton(button); }
bool Input::GetMouseButtonDown(int button) { return state_ && state_->GetMouseButtonDown(button); }
bool Input::GetMouseButtonUp(int button) { return state_ && state_->GetMouseButtonUp(button); }
glm::vec2 Input::MousePosition() { return state_ ? state_->MousePosition() : glm::vec2(0.0f); }
glm::vec2 Input::MouseScrollDelta() {
  return state_ ? state_->MouseScrollDelta() : glm::vec2(0.0f);
}

}  // namespace cc
