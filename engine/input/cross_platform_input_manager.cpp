/*
 * Forwards static calls by name to the input kit of the current InputSystem. Each read goes
 * through Read and each write through Write, and both look up the kit through Active, so the case
 * of no input system is handled in one place.
 */
#include "engine/input/cross_platform_input_manager.h"

#include "engine/input/input_system.h"

namespace cc {
namespace {

// Looked up anew on each call rather than kept, so no pointer outlives the system it came from.
InputKit* Active() {
  InputSystem* system = InputSystem::Current();
  return system ? &system->Kit() : nullptr;
}

// The type of none fixes the return type: GetAxis passes 0.0f and so returns a float, GetButton
// passes false and returns a bool.
template <class R, class F>
R Read(R none, F read) {
  InputKit* kit = Active();
  return kit ? read(*kit) : none;
}

// The callers' lambdas capture their arguments by reference, which holds because write runs before
// this returns and is not stored.
template <class F>
void Write(F write) {
  if (InputKit* kit = Active()) write(*kit);
}

}  // namespace

using Cpim = CrossPlatformInputManager;

bool Cpim::GetButton(std::string_view n) { return Read(false, [&](auto& k) { return k.GetButton(n); }); }
bool Cpim::GetButtonDown(std::string_view n) {
  return Read(false, [&](auto& k) { return k.GetButtonDown(n); });
}
bool Cpim::GetButtonUp(std::string_view n) {
  return Read(false, [&](auto& k) { return k.GetButtonUp(n); });
}
float Cpim::GetAxis(std::string_view n) { return Read(0.0f, [&](auto& k) { return k.GetAxis(n); }); }
float Cpim::GetAxisRaw(std::string_view n) { return Read(0.0f, [&](auto& k) { return k.GetAxisRaw(n); }); }
bool Cpim::ButtonExists(std::string_view n) {
  return Read(false, [&](auto& k) { return k.ButtonExists(n); });
}
bool Cpim::AxisExists(std::string_view n) { return Read(false, [&](auto& k) { return k.AxisExists(n); }); }

void Cpim::SetButtonDown(const std::string& n) { Write([&](auto& k) { k.SetButtonDown(n); }); }
void Cpim::SetButtonUp(const std::string& n) { Write([&](auto& k) { k.SetButtonUp(n); }); }
void Cpim::ForceButtonUp(const std::string& n) { Write([&](auto& k) { k.ForceButtonUp(n); }); }
void Cpim::SetAxis(const std::string& n, float v) { Write([&](auto& k) { k.SetAxis(n, v); }); }
void Cpim::RegisterButton(const std::string& n) { Write([&](auto& k) { k.RegisterButton(n); }); }
void Cpim::UnregisterButton(std::string_view n) { Write([&](auto& k) { k.UnregisterButton(n); }); }
void Cpim::RegisterAxis(const std::string& n) { Write([&](auto& k) { k.RegisterAxis(n); }); }
void Cpim::UnregisterAxis(std::string_view n) { Write([&](auto& k) { k.UnregisterAxis(n); }); }

}  // namespace cc
