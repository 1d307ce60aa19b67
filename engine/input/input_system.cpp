/*
 * Joins the devices, an optional script and the stored preferences into each frame's input. At
 * start the map goes to both state_ and kit_, the stored bindings and look settings are laid over
 * it, and a script comes last because it is validated against that map. From then on PollInput
 * lets the feed and the script's due events report before state_ and kit_ begin their frame, and
 * EndFrame settles the pointer capture.
 */
#include "engine/input/input_system.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/core/assets.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"

namespace cc {
namespace {

AutoSystem<InputSystem> autoSystem;

}  // namespace

InputSystem::InputSystem(Engine& engine) : EngineSystem(engine) {
  state_.SetWarningHandler([](const std::string& warning) { Log(warning); });
  const std::filesystem::path file = Assets::Resolve("input.json");
  std::error_code ec;
  if (!file.empty() && std::filesystem::exists(file, ec)) {
    std::string error;
    if (auto map = InputMap::LoadFile(file.string(), error)) {
      // The kit has to read the map first, since the next line moves its contents into state_.
      kit_.Configure(*map);
      state_.SetMap(std::move(*map));
    } else {
      engine.SetStartupError(error, 3);  // the shipped map is content
    }
  }
  kit_.SetEngineInput(&state_);
  LoadBindings();
  // The store holds whole percent: 150 becomes 1.5, and a stored 900 is cut to 500, so 5.0, the
  // same limit as in SetLook.
  lookSensitivity_ = std::clamp(engine.prefs().GetInt("Settings.Look.Sensitivity", 100), 10, 500) / 100.0f;
  lookInvertY_ = engine.prefs().GetInt("Settings.Look.InvertY") != 0;
  ApplyLook();

  const auto& script = engine.options().scriptFile;
  if (!script.empty()) {
    std::string error;
    if (!LoadScript(script.string(), error)) engine.SetStartupError(error);
  }
}

std::string InputSystem::BindingKey(const std::string& action, InputState::Slot slot) {
  return "Settings.Bind." + action + (slot == InputState::Slot::Key ? ".Key" : ".Pad");
}

void InputSystem::LoadBindings() {
  const auto& actions = state_.Map().Actions();
  for (size_t i = 0; i < actions.size(); ++i) {
    for (InputState::Slot slot : {InputState::Slot::Key, InputState::Slot::Pad}) {
      const std::string stored = engine_.prefs().GetString(BindingKey(actions[i].name, slot));
      if (stored.empty()) continue;
      // A name this build does not know (a damaged or foreign store) keeps the default.
      if (auto key = KeyCodeFromName(stored)) {
        state_.SetBinding(static_cast<int>(i), slot, *key);
      } else {
        Log("Ignored the stored binding \"" + stored + "\" of " + actions[i].name);
      }
    }
  }
}

void InputSystem::ApplyLook() {
  state_.SetAxisScale("Mouse X", lookSensitivity_);
  // Inverting is a negative scale: sensitivity 1.5 turned over gives -1.5.
  state_.SetAxisScale("Mouse Y", lookInvertY_ ? -lookSensitivity_ : lookSensitivity_);
}

void InputSystem::SetLook(float sensitivity, bool invertY) {
  lookSensitivity_ = std::clamp(sensitivity, 0.1f, 5.0f);
  lookInvertY_ = invertY;
  ApplyLook();
  // Rounded to whole percent: 1.234 stays in use for this run, but is saved as 123 and reads back
  // as 1.23.
  engine_.prefs().SetInt("Settings.Look.Sensitivity", static_cast<int>(std::lround(lookSensitivity_ * 100)));
  engine_.prefs().SetInt("Settings.Look.InvertY", lookInvertY_ ? 1 : 0);
}

std::vector<int> InputSystem::Bind(int action, InputState::Slot slot, KeyCode key) {
  const auto& actions = state_.Map().Actions();
  if (action < 0 || action >= static_cast<int>(actions.size())) return {};
  std::vector<int> conflicts = state_.ActionsBoundTo(key, action);
  state_.SetBinding(action, slot, key);
  // The binding is read back first, so only a key the state really took reaches the store.
  if (state_.Binding(action, slot) == key) {
    engine_.prefs().SetString(BindingKey(actions[action].name, slot), std::string(KeyCodeName(key)));
  }
  return conflicts;
}

void InputSystem::ResetBindings() {
  state_.ResetBindings();
  for (const ActionEntry& a : state_.Map().Actions()) {
    for (InputState::Slot slot : {InputState::Slot::Key, InputState::Slot::Pad}) {
      if (!engine_.prefs().GetString(BindingKey(a.name, slot)).empty()) engine_.prefs().SetString(BindingKey(a.name, slot), "");
    }
  }
}

InputSystem* InputSystem::Current() {
  Engine* engine = Engine::CurrentOrNull();
  return engine ? engine->FindSystem<InputSystem>() : nullptr;
}

void InputSystem::PlayScript(InputScript script) {
  player_.emplace(std::move(script));
  scriptStart_ = engine_.time().unscaledTime;
}

bool InputSystem::LoadScript(const std::string& path, std::string& error) {
  auto script = InputScript::LoadFile(path, error);
  // Both checks come before PlayScript, so a failed load leaves a script that is already playing
  // untouched.
  if (!script || !script->Validate(state_.Map(), error)) return false;
  PlayScript(std::move(*script));
  return true;
}

void InputSystem::SceneLoaded() {
  // A part of the script that waits for this scene counts its times from now on.
  if (player_) player_->SceneLoaded(engine_.activeScene().name, engine_.time().unscaledTime - scriptStart_);
}

void InputSystem::EndFrame() {
  // Capture lasts only while it is asked for anew before each EndFrame. An open free hold or a
  // timeScale of 0 overrides the request, so pausing releases the pointer.
  cursorCaptured_ = captureAsked_ && cursorFreeHolds_ <= 0 && engine_.time().timeScale > 0;
  captureAsked_ = false;
}

void InputSystem::PollInput() {
  // The feed reports before the script, so the script's write wins where both set the same value.
  if (feed_) feed_->Poll(state_);
  if (player_) {
    const double elapsed = engine_.time().unscaledTime - scriptStart_;
    for (const InputEvent& event : player_->Due(elapsed)) {
      const std::string problem =
          ApplyInputEvent(event, player_->Script().SourceOf(event), state_, kit_, clickHook_);
      if (!problem.empty()) Log(problem);
    }
  }
  // Input eases in real time, so menus answer while the game is paused.
  const float frameTime = engine_.time().unscaledDeltaTime;
  // Has to follow all the reports above; run earlier, it would show them one frame late.
  state_.BeginFrame(frameTime);
  kit_.BeginFrame(frameTime);
}

}  // namespace cc
