#pragma once
// The settings screen, opened from the main menu and from the pause panel: volumes,
// subtitles, the control mode, the key and pad bindings (with "press a key" capture and a
// warning when a key is taken already), the window, the camera's sensitivity and invert-Y.
// Every change applies at once and is stored (see docs/settings.md for the keys).
//
// The component builds its widgets on its own object, which carries a Canvas drawn over the
// screen it is opened from; the binding rows follow the input map's action list, so a new
// action gets its row without touching a scene.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/registry.h"
#include "engine/input/input_state.h"

namespace cc {

class Button;
class GameObject;
class Slider;
class Text;

class SettingsMenu : public Behaviour {
 public:
  // Stored settings (the bindings are the input system's, Settings.Bind.*).
  static constexpr const char* kSubtitles = "Settings.Subtitles";      // 1 shown (default), 0 hidden
  static constexpr const char* kControlMode = "Settings.ControlMode";  // see ControlModeSetting

  void Awake() override;
  void Update() override;

  void Open();   // button handlers
  void Close();
  void QuitGame();  // the main menu's Quit
  bool isOpen() const;

  // For tests and scripts: the row of an action, and the status line.
  Button* KeyButton(const std::string& action, InputState::Slot slot) const;
  std::string Status() const;

 private:
  struct BindingRow {
    int action = -1;
    Ref<Text> key, pad;
  };
  GameObject* Row(GameObject* parent, float y, const std::string& label);
  Button* AddButton(GameObject* parent, Vector2 position, Vector2 size, const std::string& label, Ref<Text>* text);
  Slider* AddSlider(GameObject* row, float value);
  void Refresh();
  void BeginCapture(int action, InputState::Slot slot);

  Ref<GameObject> panel_;
  Ref<Button> back_;
  Ref<Text> status_, subtitles_, controlMode_, fullscreen_, windowSize_, vsync_, invertY_;
  std::vector<BindingRow> rows_;
  std::vector<Ref<Button>> keyButtons_;
  int captureAction_ = -1;
  InputState::Slot captureSlot_ = InputState::Slot::Key;
  int captureFrame_ = 0;
};

}  // namespace cc
