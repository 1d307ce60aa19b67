#pragma once
// The engine's input service: owns the engine input (InputState) and the on-screen kit
// (InputKit), and polls them at the start of every frame, before any component runs. An
// input script, given with --script or PlayScript, is played in the same poll: each line is
// applied in the first frame whose clock (unscaled time, so it runs on while the game is
// paused) has reached the line's time. The clock of a part after an "afterLoad" line starts
// when its scene loads.
//
// The device backend (the desktop's InputFeed) reports into State() when the frame's poll
// asks it; the user interface registers SetWidgetClickHook so that a script's clicks reach
// its widgets.
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "engine/core/engine.h"
#include "engine/input/input_feed.h"
#include "engine/input/input_kit.h"
#include "engine/input/input_map.h"
#include "engine/input/input_script.h"
#include "engine/input/input_state.h"

namespace cc {

class InputSystem : public EngineSystem {
 public:
  // Reads assets/input.json (a broken map stops the run; a content folder without one has
  // no named inputs) and the engine's --script file, if any.
  explicit InputSystem(Engine& engine);

  // The input system of the current engine; null when no engine runs.
  static InputSystem* Current();

  int Order() const override { return 0; }
  void PollInput() override;
  void EndFrame() override;  // decides the pointer capture of the frame (see cursor.h)
  void SceneLoaded() override;  // starts the clock of a script part waiting for the scene

  // The pointer capture (Cursor and ModalScreen speak through these).
  void AskCursorCapture() { captureAsked_ = true; }
  void HoldCursorFree(int change) { cursorFreeHolds_ += change; }
  bool CursorCaptured() const { return cursorCaptured_; }
  bool ModalShown() const { return cursorFreeHolds_ > 0; }  // a ModalScreen is shown

  InputState& State() { return state_; }
  InputKit& Kit() { return kit_; }

  // The devices' feed, polled at the start of every frame from now on (null: none).
  void UseFeed(std::shared_ptr<InputFeed> feed) { feed_ = std::move(feed); }
  const std::shared_ptr<InputFeed>& Feed() const { return feed_; }

  // The player's bindings, kept in the preference store under "Settings.Bind.<action>.Key"
  // and ".Pad" (texts holding a key name; absent means the map's default), read when the
  // engine starts. Bind stores at once and answers the other actions the key was bound to
  // already (the binding is made all the same; the settings screen warns).
  std::vector<int> Bind(int action, InputState::Slot slot, KeyCode key);
  void ResetBindings();  // every action back to assets/input.json, stored
  static std::string BindingKey(const std::string& action, InputState::Slot slot);

  // The camera's look: "Mouse X" and "Mouse Y" read times the sensitivity, "Mouse Y" turned
  // over with invertY. Stored as "Settings.Look.Sensitivity" (percent) and
  // "Settings.Look.InvertY", read when the engine starts.
  void SetLook(float sensitivity, bool invertY);
  float LookSensitivity() const { return lookSensitivity_; }
  bool LookInvertY() const { return lookInvertY_; }

  // Plays a script from now on, in place of any other; its times count from this moment.
  void PlayScript(InputScript script);
  // Loads and checks a script against the input map, then plays it.
  bool LoadScript(const std::string& path, std::string& error);
  bool HasScript() const { return player_.has_value(); }
  bool ScriptFinished() const { return !player_ || player_->Finished(); }
  const InputScript* Script() const { return player_ ? &player_->Script() : nullptr; }

  // How a script's "click" lines reach the widgets: the hook finds the clickable widget at
  // an object path such as "Canvas/PausePanel/Resume", clicks it and answers true, or
  // answers false when there is none. The user interface module sets it; null removes it.
  void SetWidgetClickHook(WidgetClickHandler hook) { clickHook_ = std::move(hook); }

 private:
  void LoadBindings();
  void ApplyLook();
  float lookSensitivity_ = 1.0f;
  bool captureAsked_ = false;
  bool cursorCaptured_ = false;
  int cursorFreeHolds_ = 0;
  bool lookInvertY_ = false;

  InputState state_;
  InputKit kit_;
  std::shared_ptr<InputFeed> feed_;
  std::optional<InputScriptPlayer> player_;
  double scriptStart_ = 0.0;
  WidgetClickHandler clickHook_;
};

}  // namespace cc
