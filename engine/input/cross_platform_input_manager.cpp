#include "engine/input/cross_platform_input_manager.h"

#include "engine/input/input_kit.h"

namespace cc {

bool CrossPlatformInputManager::GetButton(std::string_view n) { return kit_ && kit_->GetButton(n); }
bool CrossPlatformInputManager::GetButtonDown(std::string_view n) {
  return kit_ && kit_->GetButtonDown(n);
}
bool CrossPlatformInputManager::GetButtonUp(std::string_view n) {
  return kit_ && kit_->GetButtonUp(n);
}
float CrossPlatformInputManager::GetAxis(std::string_view n) { return kit_ ? kit_->GetAxis(n) : 0.0f; }
float CrossPlatformInputManager::GetAxisRaw(std::string_view n) {
  return kit_ ? kit_->GetAxisRaw(n) : 0.0f;
}

void CrossPlatformInputManager::SetButtonDown(const std::string& n) {
  if (kit_) kit_->SetButtonDown(n);
}
void CrossPlatformInputManager::SetButtonUp(const std::string& n) {
  if (kit_) kit_->SetButtonUp(n);
}
void CrossPlatformInputManager::ForceButtonUp(const std::string& n) {
  if (kit_) kit_->ForceButtonUp(n);
}
void CrossPlatformInputManager::SetAxis(const std::string& n, float value) {
  if (kit_) kit_->SetAxis(n, value);
}

void CrossPlatformInputManager::RegisterButton(const std::string& n) {
  if (kit_) kit_->RegisterButton(n);
}
void CrossPlatformInputManager::UnregisterButton(std::string_view n) {
  if (kit_) kit_->UnregisterButton(n);
}
void CrossPlatformInputManager::RegisterAxis(const std::string& n) {
  if (kit_) kit_->RegisterAxis(n);
}
void CrossPlatformInputManager::UnregisterAxis(std::string_view n) {
  if (kit_) kit_->UnregisterAxis(n);
}
bool CrossPlatformInputManager::ButtonExists(std::string_view n) {
  return kit_ && kit_->ButtonExists(n);
}
bool CrossPlatformInputManager::AxisExists(std::string_view n) { return kit_ && kit_->AxisExists(n); }

}  // namespace cc
