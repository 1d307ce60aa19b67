/*
 * Builds the settings panel in code, once in Awake, and leaves it inactive until Open shows it.
 * The toggle handlers share one pattern: read the current state from the prefs, the render system
 * or the input system, write the changed value back, then call Refresh, which rewrites the texts
 * from that state. Sliders write straight to their system, and Refresh does not touch them.
 * Rebinding spans several frames: BeginCapture records the action and slot, and Update waits for a
 * key, then binds it or turns it down. captureAction_ is the switch they share, -1 while no
 * capture runs.
 */
#include "frontend/settings_menu.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_system.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/prefs.h"
#include "engine/input/control_mode_setting.h"
#include "engine/input/cursor.h"
#include "engine/input/input_system.h"
#include "engine/render/render_system.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_layout.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"

namespace cc {

// The strings are the names the handlers are registered under, so renaming a method in C++ leaves
// them as they are, while changing a string changes the registered name.
static const auto registration = Register<SettingsMenu>("SettingsMenu")
                                     .Method("Open", &SettingsMenu::Open)
                                     .Method("Close", &SettingsMenu::Close)
                                     .Method("QuitGame", &SettingsMenu::QuitGame);

namespace {

// Laid out on a 1280 x 720 canvas that scales with the screen, so the panel fits 1024 x 768
// as well as 1920 x 1080.
constexpr float kPanelWidth = 1180, kPanelHeight = 680;
// The settings column steps by this plus 6, so 31 a row; the bindings column steps by exactly this
// and draws its rows 2 lower in height to leave a gap.
constexpr float kRowHeight = 25;
// Both columns are left edges measured from the panel's centre. The panel reaches from -590 to
// 590, so -560 leaves a margin of 30, and the bindings, 560 wide from 20, end at 580.
constexpr float kLeftX = -560;  // the settings column
constexpr float kRightX = 20;   // the bindings column
constexpr int kFont = 15;

const Color kPanel{0.08f, 0.09f, 0.12f, 0.96f};
const Color kButton{0.16f, 0.45f, 0.85f, 1};
const Color kLabel{0.92f, 0.92f, 0.92f, 1};
const Color kWarning{1, 0.82f, 0.3f, 1};

struct WindowSize {
  int width, height;
};
// The window size button steps through these in order and wraps round. An entry is recognised by
// its exact width and height.
constexpr WindowSize kWindowSizes[] = {{1024, 768}, {1280, 720}, {1600, 900}, {1920, 1080}};

// Anchors the object to its parent's centre with the pivot in the middle of its own left edge. A
// position is therefore where the left edge starts, counted from the parent's centre: in a row 520
// wide, x = -260 is the row's left end. y grows downwards.
RectLayout* Place(GameObject* o, Vector2 position, Vector2 size) {
  auto* r = o->AddComponent<RectLayout>();
  r->anchorMin = r->anchorMax = {0.5f, 0.5f};
  r->pivot = {0, 0.5f};
  r->position = position;
  r->size = size;
  return r;
}

// Creates a child object with a Text on it. KeyButton relies on this nesting: it finds a button as
// the parent of its label's object.
Text* Label(GameObject* parent, const std::string& name, Vector2 position, Vector2 size, const std::string& text,
            TextAnchor alignment = TextAnchor::MiddleLeft, int fontSize = kFont) {
  GameObject* o = parent->engine().CreateObject(name, &parent->transform());
  Place(o, position, size);
  auto* t = o->AddComponent<Text>();
  t->text = text;
  t->color = kLabel;
  t->fontSize = fontSize;
  t->alignment = alignment;
  return t;
}

std::string OnOff(bool on) { return on ? "On" : "Off"; }

std::string KeyText(KeyCode key) { return key == KeyCode::None ? "-" : KeyLabel(key); }

// The numbered pad buttons are tested as one range, which needs JoystickButton0 to
// JoystickButton19 to stay consecutive in KeyCode; the two triggers lie outside that test and are
// compared one by one.
bool IsPadKey(KeyCode key) {
  const int k = static_cast<int>(key);
  return (k >= static_cast<int>(KeyCode::JoystickButton0) && k <= static_cast<int>(KeyCode::JoystickButton19)) ||
         key == KeyCode::JoystickLeftTrigger || key == KeyCode::JoystickRightTrigger;
}

}  // namespace

void SettingsMenu::Awake() {
  Engine& engine = gameObject().engine();
  // Its own canvas, over the screen it opens from, scaled by the width so that the panel
  // fits a 4:3 screen as well as a wide one.
  Canvas* canvas = GetComponent<Canvas>();
  if (!canvas) canvas = gameObject().AddComponent<Canvas>();
  canvas->sortingOrder = 40;
  // With 0 the width alone sets the scale. At 1024 x 768 that is 1024 / 1280 = 0.8, which draws
  // the panel 944 x 544.
  canvas->matchWidthOrHeight = 0;
  panel_ = engine.CreateObject("Panel", &transform());
  GameObject* panel = panel_.Get();
  auto* layout = panel->AddComponent<RectLayout>();
  layout->size = {kPanelWidth, kPanelHeight};
  panel->AddComponent<Image>()->color = kPanel;
  panel->AddComponent<ModalScreen>();
  Label(panel, "Title", {-kPanelWidth / 2, -kPanelHeight / 2 + 24}, {kPanelWidth, 36}, "SETTINGS", TextAnchor::MiddleCenter,
        26);

  // Left: sound, subtitles, controls, window, camera.
  float y = -kPanelHeight / 2 + 70;
  AudioSystem& audio = engine.System<AudioSystem>();
  for (const char* group : {"Master", "Music", "Effects", "Voice"}) {
    GameObject* row = Row(panel, y, std::string(group) + " volume");
    Slider* s = AddSlider(row, audio.GroupVolume(group));
    // The listener holds a Ref and its own copy of the group name, because it runs long after this
    // loop's variables are gone. It also looks the audio system up again at each change and does
    // nothing when there is none.
    Ref<Slider> slider = s;
    std::string name = group;
    s->onValueChanged.AddListener([slider, name] {
      if (AudioSystem* a = AudioSystem::Current()) a->SetGroupVolume(name, slider->value());
    });
    y += kRowHeight + 6;
  }
  // Adds one row with a button and moves y on for the next. The Ref passed in must be a member,
  // since Refresh writes the button's caption through it later; the caption starts empty.
  auto toggleRow = [&](const std::string& label, Ref<Text>* text, std::function<void()> onClick) {
    GameObject* row = Row(panel, y, label);
    Button* b = AddButton(row, {-10, 0}, {260, kRowHeight}, "", text);
    b->onClick.AddListener(std::move(onClick));
    y += kRowHeight + 6;
  };
  toggleRow("Subtitles", &subtitles_, [this] {
    // The default of 1 has to match the one in Refresh. With nothing stored yet, the first click
    // reads 1 and stores 0.
    PlayerPrefs::SetInt(kSubtitles, PlayerPrefs::GetInt(kSubtitles, 1) ? 0 : 1);
    Refresh();
  });
  toggleRow("Control mode", &controlMode_, [this] {
    ControlModeSetting::Set(ControlModeSetting::Next(ControlModeSetting::Get()));
    Refresh();
  });
  toggleRow("Full screen", &fullscreen_, [this] {
    RenderSystem& render = gameObject().engine().System<RenderSystem>();
    // The whole mode is read, one field changed and all of it set again, so the size and vertical
    // sync survive the switch. The other two display rows work the same way.
    DisplayMode mode = render.displayMode();
    mode.fullscreen = !mode.fullscreen;
    render.SetDisplayMode(mode);
    Refresh();
  });
  toggleRow("Window size", &windowSize_, [this] {
    RenderSystem& render = gameObject().engine().System<RenderSystem>();
    DisplayMode mode = render.displayMode();
    // Stays 0 when the current size is not in the table, so an odd size such as 1366 x 768 goes to
    // 1024 x 768. From 1920 x 1080, index 3, the step is (3 + 1) % 4 = 0, the first entry again.
    size_t next = 0;
    for (size_t i = 0; i < std::size(kWindowSizes); ++i)
      if (kWindowSizes[i].width == mode.width && kWindowSizes[i].height == mode.height) next = (i + 1) % std::size(kWindowSizes);
    mode.width = kWindowSizes[next].width;
    mode.height = kWindowSizes[next].height;
    render.SetDisplayMode(mode);
    Refresh();
  });
  toggleRow("Vertical sync", &vsync_, [this] {
    RenderSystem& render = gameObject().engine().System<RenderSystem>();
    DisplayMode mode = render.displayMode();
    mode.vsync = !mode.vsync;
    render.SetDisplayMode(mode);
    Refresh();
  });
  {
    GameObject* row = Row(panel, y, "Camera sensitivity");
    InputSystem& input = engine.System<InputSystem>();
    // The 0 is only a placeholder: the range is set first and the real sensitivity after it,
    // without notifying, so building the row does not write the setting back.
    Slider* s = AddSlider(row, 0);
    s->minValue = 0.25f;
    s->maxValue = 3;
    s->SetValueWithoutNotify(input.LookSensitivity());
    Ref<Slider> slider = s;
    s->onValueChanged.AddListener([slider] {
      // SetLook takes sensitivity and inversion together, so each of the two camera rows passes
      // the other's current value through unchanged.
      if (InputSystem* i = InputSystem::Current()) i->SetLook(slider->value(), i->LookInvertY());
    });
    y += kRowHeight + 6;
  }
  toggleRow("Invert camera up / down", &invertY_, [this] {
    InputSystem& input = gameObject().engine().System<InputSystem>();
    input.SetLook(input.LookSensitivity(), !input.LookInvertY());
    Refresh();
  });

  // Right: one row an action, its key and its pad control.
  const InputMap& map = engine.System<InputSystem>().State().Map();
  // Starts level with the settings column. At 25 a row, the 24th action is centred on 305 and
  // still ends above the panel's lower edge at 340; a 25th would reach past it.
  float by = -kPanelHeight / 2 + 70;
  // The header is placed against the panel and the buttons against their row, whose centre is at
  // kRightX + 280. A key button at -30 in the row therefore starts at kRightX + 250, and a pad
  // button at 125 starts at kRightX + 405. Move both together.
  Label(panel, "KeysHeader", {kRightX + 250, by - kRowHeight}, {150, kRowHeight}, "Keyboard / mouse",
        TextAnchor::MiddleCenter);
  Label(panel, "PadHeader", {kRightX + 405, by - kRowHeight}, {150, kRowHeight}, "Game pad", TextAnchor::MiddleCenter);
  for (size_t i = 0; i < map.Actions().size(); ++i) {
    const ActionEntry& a = map.Actions()[i];
    GameObject* row = engine.CreateObject("Bind " + a.name, &panel->transform());
    Place(row, {kRightX, by}, {560, kRowHeight - 2});
    Label(row, "Label", {-280, 0}, {245, kRowHeight - 2}, a.label);
    BindingRow bound;
    // The index into the map's action list identifies the action everywhere: in the rows, in the
    // capture and in Bind. The list must keep its order once the rows are built.
    bound.action = static_cast<int>(i);
    Button* key = AddButton(row, {-30, 0}, {150, kRowHeight - 2}, "", &bound.key);
    Button* pad = AddButton(row, {125, 0}, {150, kRowHeight - 2}, "", &bound.pad);
    key->gameObject().name = "Key";
    pad->gameObject().name = "Pad";
    const int action = static_cast<int>(i);
    key->onClick.AddListener([this, action] { BeginCapture(action, InputState::Slot::Key); });
    pad->onClick.AddListener([this, action] { BeginCapture(action, InputState::Slot::Pad); });
    // An action with no key or pad control in the map cannot be rebound in that column; Refresh
    // shows the map's fixed text there instead of a binding.
    key->interactable = a.key != KeyCode::None;
    pad->interactable = a.pad != KeyCode::None;
    rows_.push_back(bound);
    by += kRowHeight;
  }

  // Below the settings: what is going on, and the way out.
  status_ = Label(panel, "Status", {kLeftX, y + 20}, {560, 26}, "", TextAnchor::MiddleLeft, 16);
  status_->color = kWarning;
  GameObject* buttons = engine.CreateObject("Buttons", &panel->transform());
  Place(buttons, {kLeftX, kPanelHeight / 2 - 50}, {520, 42});
  Button* reset = AddButton(buttons, {-260, 0}, {240, 42}, "RESET CONTROLS", nullptr);
  reset->gameObject().name = "ResetControls";
  reset->onClick.AddListener([this] {
    gameObject().engine().System<InputSystem>().ResetBindings();
    status_->text = "Controls are back to their defaults.";
    Refresh();
  });
  Button* back = AddButton(buttons, {20, 0}, {240, 42}, "BACK", nullptr);
  back->gameObject().name = "Back";
  // The pause key (Escape, P, the pad's start) leaves the screen; it appeared after the
  // pause panel's Resume, so it takes the key first.
  back->hotkey = "Pause";
  // Kept so that BeginCapture can take the hotkey away and Update or Close can give it back.
  back_ = back;
  back->onClick.AddListener([this] { Close(); });

  // The captions are still empty at this point; Refresh fills them for the first time in Open.
  panel->SetActive(false);
}

GameObject* SettingsMenu::Row(GameObject* parent, float y, const std::string& label) {
  GameObject* row = gameObject().engine().CreateObject(label, &parent->transform());
  Place(row, {kLeftX, y}, {520, kRowHeight});
  Label(row, "Label", {-260, 0}, {240, kRowHeight}, label);
  return row;
}

// The label covers the whole button, starting half a width left of its centre. The caption is
// handed out through text when the caller will change it later, and null is allowed for a fixed
// one. An empty label names the object "Button", which is why Awake renames the binding buttons.
Button* SettingsMenu::AddButton(GameObject* parent, Vector2 position, Vector2 size, const std::string& label,
                                Ref<Text>* text) {
  GameObject* o = gameObject().engine().CreateObject(label.empty() ? "Button" : label, &parent->transform());
  Place(o, position, size);
  o->AddComponent<Image>()->color = kButton;
  Button* b = o->AddComponent<Button>();
  Text* t = Label(o, "Label", {-size.x / 2, 0}, size, label, TextAnchor::MiddleCenter);
  t->color = Color::White();
  if (text) *text = t;
  return b;
}

Slider* SettingsMenu::AddSlider(GameObject* row, float value) {
  GameObject* o = gameObject().engine().CreateObject("Slider", &row->transform());
  Place(o, {-10, 0}, {260, kRowHeight - 8});
  auto* s = o->AddComponent<Slider>();
  s->fillColor = kButton;
  s->SetValueWithoutNotify(value);
  return s;
}

// Needs Awake to have built the panel. Refresh runs on each opening, so a setting changed
// elsewhere while the screen was closed shows its current value.
void SettingsMenu::Open() {
  panel_->SetActive(true);
  if (status_) status_->text = "";
  Refresh();
}

void SettingsMenu::QuitGame() { Application::Quit(); }

// Leaving in the middle of a capture drops it and gives Back its hotkey again. Without that, the
// next opening would still be waiting for a key and the pause key would not close the screen.
void SettingsMenu::Close() {
  captureAction_ = -1;
  if (back_) back_->hotkey = "Pause";
  panel_->SetActive(false);
}

bool SettingsMenu::isOpen() const { return panel_ && panel_->activeSelf(); }

std::string SettingsMenu::Status() const { return status_ ? status_->text : std::string(); }

// Returns null when no row has that action name. The name compared is the action's name, not the
// label the player sees.
Button* SettingsMenu::KeyButton(const std::string& action, InputState::Slot slot) const {
  for (const BindingRow& r : rows_) {
    const InputMap& map = gameObject().engine().System<InputSystem>().State().Map();
    if (map.Actions()[r.action].name != action) continue;
    const Ref<Text>& text = slot == InputState::Slot::Key ? r.key : r.pad;
    return text ? text->transform().parent()->gameObject().GetComponent<Button>() : nullptr;
  }
  return nullptr;
}

// Starting a second capture while one is running simply replaces it: the Refresh at the end puts
// the first row's binding back and shows "..." on the new one.
void SettingsMenu::BeginCapture(int action, InputState::Slot slot) {
  captureAction_ = action;
  captureSlot_ = slot;
  // The click that asked is not the key: only a key going down in a later frame counts.
  captureFrame_ = gameObject().engine().System<InputSystem>().State().FrameCount();
  if (back_) back_->hotkey.clear();  // Escape ends the capture, not the screen
  const InputMap& map = gameObject().engine().System<InputSystem>().State().Map();
  status_->text = std::string(slot == InputState::Slot::Key ? "Press a key" : "Press a pad button") + " for \"" +
                  map.Actions()[action].label + "\" (Escape keeps the old one)";
  Refresh();
}

void SettingsMenu::Update() {
  // The screen may be closed or idle for most of its life; the key is read only during a capture.
  if (captureAction_ < 0 || !isOpen()) return;
  InputSystem& input = gameObject().engine().System<InputSystem>();
  const InputState& state = input.State();
  if (state.FrameCount() <= captureFrame_) return;
  const KeyCode key = state.PlayerKeyDown();
  if (key == KeyCode::None) return;
  const int action = captureAction_;
  // Ended before the key is judged, so each outcome below finishes the capture, and the Refresh
  // that follows shows the binding rather than "...".
  captureAction_ = -1;
  if (back_) back_->hotkey = "Pause";
  // Tested ahead of the column check, so Escape cancels a pad capture without a complaint. It also
  // means Escape cannot be bound from this screen.
  if (key == KeyCode::Escape) {
    status_->text = "";
    Refresh();
    return;
  }
  // True when the kind of key and the column disagree. JoystickButton0 in the keyboard column
  // gives true != false and is turned down, with the old binding kept.
  if (IsPadKey(key) != (captureSlot_ == InputState::Slot::Pad)) {
    status_->text = captureSlot_ == InputState::Slot::Pad ? "That is not a pad button; nothing changed."
                                                          : "That is a pad button: set it in the pad column.";
    Refresh();
    return;
  }
  // The binding is made even when the key is in use. The indices returned name the other actions
  // on it, and they go into a warning such as "A", "B" joined by commas.
  const std::vector<int> taken = input.Bind(action, captureSlot_, key);
  const InputMap& map = state.Map();
  if (taken.empty()) {
    status_->text = "";
  } else {
    std::string names;
    for (int other : taken) names += (names.empty() ? "" : ", ") + std::string("\"") + map.Actions()[other].label + "\"";
    status_->text = KeyLabel(key) + " is also bound to " + names + ": both act on it.";
  }
  Refresh();
}

// Rewrites the captions from the stored and live state, never from a copy kept here, so it may be
// called after any change. Each caption is checked first because its Ref may be empty.
void SettingsMenu::Refresh() {
  Engine& engine = gameObject().engine();
  const InputState& state = engine.System<InputSystem>().State();
  const InputMap& map = state.Map();
  for (const BindingRow& r : rows_) {
    const ActionEntry& a = map.Actions()[r.action];
    const bool capturing = r.action == captureAction_;
    if (r.key) {
      r.key->text = a.key == KeyCode::None ? a.keyText
                    : capturing && captureSlot_ == InputState::Slot::Key
                        ? "..."
                        : KeyText(state.Binding(r.action, InputState::Slot::Key));
    }
    if (r.pad) {
      r.pad->text = a.pad == KeyCode::None ? a.padText
                    : capturing && captureSlot_ == InputState::Slot::Pad
                        ? "..."
                        : KeyText(state.Binding(r.action, InputState::Slot::Pad));
    }
  }
  if (subtitles_) subtitles_->text = OnOff(PlayerPrefs::GetInt(kSubtitles, 1) != 0);
  if (controlMode_) controlMode_->text = ControlModeSetting::Name(ControlModeSetting::Get());
  const DisplayMode mode = engine.System<RenderSystem>().displayMode();
  if (fullscreen_) fullscreen_->text = OnOff(mode.fullscreen);
  if (windowSize_) windowSize_->text = std::to_string(mode.width) + " x " + std::to_string(mode.height);
  if (vsync_) vsync_->text = OnOff(mode.vsync);
  if (invertY_) invertY_->text = OnOff(engine.System<InputSystem>().LookInvertY());
}

}  // namespace cc
