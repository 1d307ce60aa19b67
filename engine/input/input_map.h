#pragma once
// The named axes and buttons of the engine's input, read from assets/input.json.
//
// Like a classic input manager, one name may have several entries (the keyboard, the mouse
// and the pad each give "btn_Scissor" a value); a reader gets the entry that is pushed
// furthest. The file's format is told at the top of input_map.cpp.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/input/key_code.h"

namespace cc {

// Pad axes in the order the desktop feed reports them (the usual game-controller layout);
// the d-pad is reported as two more axes so that "Xbox Dpad X/Y" read like sticks.
enum class PadAxis : int { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger, DpadX, DpadY, Count };
inline constexpr int kPadAxisCount = static_cast<int>(PadAxis::Count);
inline constexpr int kMaxPads = 4;

enum class AxisSource {
  Keys,      // positive / negative keys, eased by sensitivity and gravity
  Mouse,     // mouse motion or the scroll wheel, scaled by sensitivity
  Joystick,  // a pad axis, with a dead zone, scaled by sensitivity
};

enum class MouseAxis { X, Y, Wheel };

struct AxisEntry {
  std::string name;
  AxisSource source = AxisSource::Keys;
  KeyCode positive = KeyCode::None;
  KeyCode negative = KeyCode::None;
  KeyCode altPositive = KeyCode::None;
  KeyCode altNegative = KeyCode::None;
  MouseAxis mouseAxis = MouseAxis::X;  // Mouse entries
  int padAxis = 0;                     // Joystick entries: a PadAxis
  int joystick = 0;                    // Joystick entries: 0 = any pad, 1..kMaxPads = that pad
  float sensitivity = 3.0f;  // Keys: units per second toward the pressed side (0: at once); else a scale
  float gravity = 3.0f;      // Keys: units per second back to 0 when let go (0: at once)
  float dead = 0.001f;       // Joystick: deflection (0..1) read as 0
  bool snap = false;         // Keys: pressing the opposite side restarts from 0
  bool invert = false;
};

// Easing of one on-screen kit axis (see InputKit); a rate of 0 follows the control at once.
struct KitAxisEntry {
  std::string name;
  float sensitivity = 0.0f;  // units per second toward the control's value
  float gravity = 0.0f;      // units per second back to 0 once the control is let go
  bool snap = false;         // crossing to the other side restarts from 0
};

struct ButtonEntry {
  std::string name;
  std::vector<KeyCode> keys;  // any of them held holds the button
};

// A player action as the settings screen and the controls overlay show it. The game reads
// its fixed `gameKey` (directly, or through a named button or axis that lists it); the
// player's keyboard and pad keys are remapped onto that key by the engine input, so
// rebinding never touches a game rule. Look and stick movement are not remappable: such an
// action names its fixed control in keyText / padText instead of a key.
struct ActionEntry {
  std::string name;     // stable id; the stored binding is kept under it
  std::string label;    // what the player reads
  KeyCode gameKey = KeyCode::None;
  KeyCode key = KeyCode::None;  // default keyboard or mouse key
  KeyCode pad = KeyCode::None;  // default pad button (or trigger)
  std::string keyText;  // a fixed keyboard/mouse control ("Mouse") when key is None
  std::string padText;  // a fixed pad control ("Left stick") when pad is None
};

class InputMap {
 public:
  // Reads the map from JSON text; `source` names the file in messages. On failure returns
  // nothing and sets `error` to one line naming the file and the entry.
  static std::optional<InputMap> Parse(std::string_view text, const std::string& source,
                                       std::string& error);
  static std::optional<InputMap> LoadFile(const std::string& path, std::string& error);

  void AddAxis(AxisEntry entry);
  void AddButton(ButtonEntry entry);
  void AddKitAxis(KitAxisEntry entry) { kitAxes_.push_back(std::move(entry)); }
  void AddAction(ActionEntry entry) { actions_.push_back(std::move(entry)); }

  const std::vector<AxisEntry>& Axes() const { return axes_; }
  const std::vector<ButtonEntry>& Buttons() const { return buttons_; }
  const std::vector<KitAxisEntry>& KitAxes() const { return kitAxes_; }
  const std::vector<ActionEntry>& Actions() const { return actions_; }
  // Index into Actions(), or -1.
  int FindAction(std::string_view name) const;

  // Indices into Axes() / Buttons() of every entry with this name; empty when unknown.
  const std::vector<int>& AxisEntries(std::string_view name) const;
  const std::vector<int>& ButtonEntries(std::string_view name) const;
  bool HasAxis(std::string_view name) const { return !AxisEntries(name).empty(); }
  bool HasButton(std::string_view name) const { return !ButtonEntries(name).empty(); }

 private:
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  using Index = std::unordered_map<std::string, std::vector<int>, NameHash, std::equal_to<>>;
  std::vector<AxisEntry> axes_;
  std::vector<ButtonEntry> buttons_;
  std::vector<KitAxisEntry> kitAxes_;
  std::vector<ActionEntry> actions_;
  Index axisIndex_;
  Index buttonIndex_;
};

}  // namespace cc
