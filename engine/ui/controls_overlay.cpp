/*
 * Draws a table of the input map's actions with their controls, and a short hint that says how to
 * open it. Start decides from a saved preference whether the hint is due, Update holds it until
 * the HUD canvas is on display 0 and then counts it down, and OnGUI reads that state. The table
 * takes precedence over the hint, and both read the bindings afresh on each draw.
 */
#include "engine/ui/controls_overlay.h"

#include <algorithm>

#include "engine/core/prefs.h"
#include "engine/core/time.h"
#include "engine/input/input_system.h"
#include "engine/render/render_system.h"
#include "engine/ui/gui.h"

namespace cc {

static const auto registration = Register<ControlsOverlay>("ControlsOverlay")
                                     .Field("visible", &ControlsOverlay::visible)
                                     .Field("hintSeconds", &ControlsOverlay::hintSeconds)
                                     .Field("hud", &ControlsOverlay::hud)
                                     .Method("Toggle", &ControlsOverlay::Toggle)
                                     .Method("Show", &ControlsOverlay::Show)
                                     .Method("Hide", &ControlsOverlay::Hide);

namespace {

std::string Control(const InputState& state, int action, InputState::Slot slot) {
  const ActionEntry& a = state.Map().Actions()[action];
  // The map's own key or pad code only decides which text to use. With no code there, the action's
  // written text is shown; otherwise the label comes from the current binding.
  const KeyCode fixed = slot == InputState::Slot::Key ? a.key : a.pad;
  if (fixed == KeyCode::None) return slot == InputState::Slot::Key ? a.keyText : a.padText;
  return KeyLabel(state.Binding(action, slot));
}

}  // namespace

void ControlsOverlay::Start() { hintPending_ = hintSeconds > 0 && PlayerPrefs::GetInt(kHintShown) == 0; }

void ControlsOverlay::Update() {
  if (hintPending_ && (!hud || hud->targetDisplay == 0)) {
    // Given once: a player who leaves the city before the HUD came up gets it next time.
    hintPending_ = false;
    // The mark is stored as the hint begins, so quitting halfway through the countdown still
    // counts as having seen it.
    PlayerPrefs::SetInt(kHintShown, 1);
    hintLeft_ = hintSeconds;
    // Leaving here keeps the full time for the first frame; the countdown starts with the next
    // Update.
    return;
  }
  // Real time: the hint also counts down behind a pause.
  if (hintLeft_ > 0) hintLeft_ = std::max(0.0f, hintLeft_ - Time::unscaledDeltaTime());
}

std::string ControlsOverlay::HintText() const {
  // Stands when there is no input system or its map has no "controls" action.
  std::string key = "F1";
  if (InputSystem* input = InputSystem::Current()) {
    const int action = input->State().Map().FindAction("controls");
    if (action >= 0) key = Control(input->State(), action, InputState::Slot::Key);
  }
  return "Press " + key + " (or Controls in the pause menu) to see every control";
}

void ControlsOverlay::OnGUI() {
  RenderSystem* render = RenderSystem::Current();
  if (!render) return;
  const float w = static_cast<float>(render->screenWidth()), h = static_cast<float>(render->screenHeight());
  // Sizes below are for a screen 720 high: 1080 gives 1.5, 1440 is held at 1.5, and 480 is held at
  // 0.9.
  const float s = std::clamp(h / 720.0f, 0.9f, 1.5f);
  GUIStyle style;
  style.fontSize = static_cast<int>(16 * s);
  style.textColor = Color::White();
  if (hintLeft_ > 0 && !visible) {
    const Rect box{w / 2 - 330 * s, h - 150 * s, 660 * s, 40 * s};
    GUI::DrawRect(box, Color{0, 0, 0, 0.75f});
    GUIStyle centred = style;
    centred.alignment = TextAnchor::MiddleCenter;
    GUI::Label(box, HintText(), centred);
  }
  if (!visible) return;
  InputSystem* input = InputSystem::Current();
  if (!input) return;
  const InputState& state = input->State();
  const auto& actions = state.Map().Actions();
  const float row = 26 * s, width = 700 * s;
  // The 80 is 44 above the heading row, 26 for that row and 10 left under the last action.
  const float height = 80 * s + row * static_cast<float>(actions.size());
  // Below the banner strip at the top of the screen when it fits there.
  const float banner = 50 * std::max(0.5f, h / 720.0f);
  // Centred, then pushed below the banner, then pulled up so the bottom fits, and last kept from
  // starting above the screen. At height 720 with 24 actions the panel is 704 high: centring gives
  // 8, the banner 50, and the fit brings it back to 16.
  const Rect box{w / 2 - width / 2, std::max(0.0f, std::min(h - height, std::max(banner, h / 2 - height / 2))), width,
                 height};
  GUI::DrawRect(box, Color{0.05f, 0.06f, 0.09f, 0.92f});
  GUIStyle title = style;
  title.fontSize = static_cast<int>(22 * s);
  title.alignment = TextAnchor::MiddleCenter;
  GUI::Label({box.x, box.y + 8 * s, box.width, 30 * s}, "CONTROLS", title);
  GUIStyle head = style;
  head.textColor = Color{1, 0.82f, 0.3f, 1};
  float y = box.y + 44 * s;
  GUI::Label({box.x + 340 * s, y, 140 * s, row}, "Keyboard / mouse", head);
  GUI::Label({box.x + 490 * s, y, 200 * s, row}, "Game pad", head);
  y += row;
  for (size_t i = 0; i < actions.size(); ++i, y += row) {
    GUI::Label({box.x + 20 * s, y, 310 * s, row}, actions[i].label, style);
    GUI::Label({box.x + 340 * s, y, 140 * s, row}, Control(state, static_cast<int>(i), InputState::Slot::Key), style);
    GUI::Label({box.x + 490 * s, y, 200 * s, row}, Control(state, static_cast<int>(i), InputState::Slot::Pad), style);
  }
}

}  // namespace cc
