/*
 * Answers reads from the kit's own controls first and falls back to the engine input of the same
 * name. Controls write to button latches and axis records, and BeginFrame turns the latched
 * presses and collected pulses into what the coming frame reads. Names forced up go into a set
 * that blocks the fallback until a poll finds the engine's button let go.
 */
#include "engine/input/input_kit.h"

#include <cmath>

#include "engine/input/axis_easing.h"
#include "engine/input/input_state.h"

namespace cc {

// Axes that already exist get their easing replaced too, so the map may be loaded after controls
// have registered. A name the new map lacks goes back to zero rates, while its value and pulses
// stay.
void InputKit::Configure(const InputMap& map) {
  easings_.clear();
  for (const KitAxisEntry& e : map.KitAxes()) easings_[e.name] = e;
  for (auto& [name, axis] : axes_) {
    auto it = easings_.find(name);
    axis.easing = it != easings_.end() ? it->second : KitAxisEntry{name};
  }
}

void InputKit::RegisterButton(const std::string& name) { buttons_.try_emplace(name); }

void InputKit::UnregisterButton(std::string_view name) {
  if (auto it = buttons_.find(name); it != buttons_.end()) buttons_.erase(it);
}

bool InputKit::ButtonExists(std::string_view name) const { return FindButton(name) != nullptr; }

void InputKit::SetButtonDown(const std::string& name) { buttons_[name].Press(); }

void InputKit::SetButtonUp(const std::string& name) { buttons_[name].Release(); }

void InputKit::ForceButtonUp(const std::string& name) {
  if (auto it = buttons_.find(name); it != buttons_.end()) it->second.ForceUp();
  // Only a button the engine holds at this moment is blocked; one that is up can be pressed
  // normally afterwards.
  if (engine_ && engine_->HasButton(name) && engine_->GetButton(name)) {
    engineHeldDown_.insert(name);
  }
}

const ButtonLatch* InputKit::FindButton(std::string_view name) const {
  auto it = buttons_.find(name);
  return it == buttons_.end() ? nullptr : &it->second;
}

// A latch that says no does not settle the answer, because the engine may still say yes. The two
// member pointers must ask the same question, such as pressed with GetButtonDown.
bool InputKit::Button(std::string_view name, bool ButtonLatch::*edge, EngineRead engineRead) const {
  if (const ButtonLatch* b = FindButton(name); b && b->*edge) return true;
  if (!engine_ || !engine_->HasButton(name) || engineHeldDown_.contains(name)) return false;
  return (engine_->*engineRead)(name);
}

bool InputKit::GetButton(std::string_view name) const {
  return Button(name, &ButtonLatch::held, &InputState::GetButton);
}

bool InputKit::GetButtonDown(std::string_view name) const {
  return Button(name, &ButtonLatch::pressed, &InputState::GetButtonDown);
}

bool InputKit::GetButtonUp(std::string_view name) const {
  // A release forced on an engine button is reported by the kit's own latch only.
  return Button(name, &ButtonLatch::released, &InputState::GetButtonUp);
}

InputKit::Axis& InputKit::AxisFor(const std::string& name) {
  auto [it, added] = axes_.try_emplace(name);
  if (added) {
    auto easing = easings_.find(name);
    it->second.easing = easing != easings_.end() ? easing->second : KitAxisEntry{name};
  }
  return it->second;
}

void InputKit::RegisterAxis(const std::string& name) { AxisFor(name); }

void InputKit::UnregisterAxis(std::string_view name) {
  if (auto it = axes_.find(name); it != axes_.end()) axes_.erase(it);
}

bool InputKit::AxisExists(std::string_view name) const { return axes_.find(name) != axes_.end(); }

void InputKit::SetAxis(const std::string& name, float value) {
  if (std::isfinite(value)) AxisFor(name).value = value;
}

void InputKit::AddAxisPulse(const std::string& name, float amount) {
  // Pulses add up between polls: swipes of 0.2 and 0.3 give 0.5.
  if (std::isfinite(amount)) AxisFor(name).pendingPulse += amount;
}

float InputKit::EngineAxis(std::string_view name, bool raw) const {
  if (!engine_ || !engine_->HasAxis(name)) return 0.0f;
  return raw ? engine_->GetAxisRaw(name) : engine_->GetAxis(name);
}

float InputKit::GetAxis(std::string_view name) const {
  auto it = axes_.find(name);
  if (it != axes_.end()) {
    const Axis& a = it->second;
    // An axis that eases reads its eased value; one that does not reads a SetAxis at once.
    const float value = a.easing.sensitivity > 0.0f || a.easing.gravity > 0.0f ? a.eased : a.Raw();
    if (value != 0.0f) return value;
  }
  return EngineAxis(name, false);
}

float InputKit::GetAxisRaw(std::string_view name) const {
  auto it = axes_.find(name);
  if (it != axes_.end() && it->second.Raw() != 0.0f) return it->second.Raw();
  return EngineAxis(name, true);
}

void InputKit::BeginFrame(float frameTime) {
  for (auto& [name, button] : buttons_) button.Latch();
  if (engine_) {
    std::erase_if(engineHeldDown_, [this](const std::string& n) { return !engine_->GetButton(n); });
  }
  for (auto& [name, a] : axes_) {
    // The pulse moves over before the easing, so that Raw() already counts this frame's motion.
    a.pulse = a.pendingPulse;
    a.pendingPulse = 0.0f;
    a.eased = EaseAxis(a.eased, a.Raw(), a.easing.sensitivity, a.easing.gravity, a.easing.snap,
                       frameTime);
  }
}

}  // namespace cc
