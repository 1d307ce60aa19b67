/*
 * Answers each static query from the state of the current input system. A query goes through Read,
 * which asks Active for the state at the moment of the call and keeps no pointer between calls, so
 * a change of the current system shows in the next read. Without a system the query answers the
 * neutral value handed to Read.
 */
#include "engine/input/input.h"

#include "engine/input/input_system.h"

namespace cc {
namespace {

const InputState* Active() {
  InputSystem* system = InputSystem::Current();
  return system ? &system->State() : nullptr;
}

// R is deduced from the neutral value and is also the return type, so the two must match: passing
// 0 instead of 0.0f would cut an axis of 0.7 down to 0.
template <class R, class F>
R Read(R none, F read) {
  const InputState* state = Active();
  return state ? read(*state) : none;
}

}  // namespace

bool Input::GetKey(KeyCode k) { return Read(false, [&](auto& s) { return s.GetKey(k); }); }
bool Input::GetKeyDown(KeyCode k) { return Read(false, [&](auto& s) { return s.GetKeyDown(k); }); }
bool Input::GetKeyUp(KeyCode k) { return Read(false, [&](auto& s) { return s.GetKeyUp(k); }); }
bool Input::AnyKey() { return Read(false, [](auto& s) { return s.AnyKey(); }); }
bool Input::AnyKeyDown() { return Read(false, [](auto& s) { return s.AnyKeyDown(); }); }
bool Input::GetButton(std::string_view n) { return Read(false, [&](auto& s) { return s.GetButton(n); }); }
bool Input::GetButtonDown(std::string_view n) {
  return Read(false, [&](auto& s) { return s.GetButtonDown(n); });
}
bool Input::GetButtonUp(std::string_view n) {
  return Read(false, [&](auto& s) { return s.GetButtonUp(n); });
}
float Input::GetAxis(std::string_view n) { return Read(0.0f, [&](auto& s) { return s.GetAxis(n); }); }
float Input::GetAxisRaw(std::string_view n) {
  return Read(0.0f, [&](auto& s) { return s.GetAxisRaw(n); });
}
bool Input::GetMouseButton(int b) { return Read(false, [&](auto& s) { return s.GetMouseButton(b); }); }
bool Input::GetMouseButtonDown(int b) {
  return Read(false, [&](auto& s) { return s.GetMouseButtonDown(b); });
}
bool Input::GetMouseButtonUp(int b) {
  return Read(false, [&](auto& s) { return s.GetMouseButtonUp(b); });
}
glm::vec2 Input::MousePosition() {
  return Read(glm::vec2(0.0f), [](auto& s) { return s.MousePosition(); });
}
glm::vec2 Input::MouseScrollDelta() {
  return Read(glm::vec2(0.0f), [](auto& s) { return s.MouseScrollDelta(); });
}

}  // namespace cc
