#pragma once
// Input scripts: timed input for headless runs, bots and end-to-end tests. One JSON object a
// line, each with the time "t" in seconds at which it happens and one thing that happens (a
// key, a named button or axis, the mouse, a pad axis, an on-screen kit control, or a click
// on a widget by its object path). docs/input-script.md is the reference for the format.
//
// Times are seconds of unscaled time since the run started, so a script keeps running while
// the game is paused (it has to be able to press "Resume").
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/input/key_code.h"

namespace cc {

class InputMap;
class InputState;
class InputKit;

enum class InputEventKind {
  Key,            // key: a KeyCode, with press
  Button,         // name: an engine button, with press (drives its first key)
  Axis,           // name: an engine axis held at value (0 hands it back to the devices)
  PadAxis,        // pad, padAxis, value
  MouseDelta,     // vector: pixels, y up
  MousePosition,  // vector: window pixels from the top-left corner
  Scroll,         // vector: wheel notches
  KitButton,      // name, with press
  KitAxis,        // name, value
  Swipe,          // vector: one frame of look motion on the kit axes names[0] / names[1]
  Click,          // name: object path of a widget, "Canvas/PausePanel/Resume"
};

enum class PressKind { Down, Up, Tap };

struct InputEvent {
  double time = 0.0;
  int line = 0;  // line of the script it came from, for messages
  InputEventKind kind = InputEventKind::Key;
  std::string name;
  std::string verticalName;  // Swipe: the vertical axis
  KeyCode key = KeyCode::None;
  PressKind press = PressKind::Down;
  float value = 0.0f;
  glm::vec2 vector{0.0f};
  int pad = 0;
  int padAxis = 0;
};

class InputScript {
 public:
  // Reads a whole script; `source` names it in messages. Blank lines and lines starting
  // with '#' are skipped. On failure returns nothing and sets `error` to
  // "<source>:<line>: <what is wrong>".
  static std::optional<InputScript> Parse(std::string_view text, const std::string& source,
                                          std::string& error);
  static std::optional<InputScript> LoadFile(const std::string& path, std::string& error);

  // Checks the names a script gives against the input map it will drive: an engine button
  // or axis the map lacks is most likely a typo. Same message form as Parse.
  bool Validate(const InputMap& map, std::string& error) const;

  // In time order; events at the same time keep the order of their lines.
  const std::vector<InputEvent>& Events() const { return events_; }
  const std::string& Source() const { return source_; }

 private:
  std::string source_;
  std::vector<InputEvent> events_;
};

// Hands out a script's events as time reaches them.
class InputScriptPlayer {
 public:
  InputScriptPlayer() = default;
  explicit InputScriptPlayer(InputScript script) : script_(std::move(script)) {}

  // Every event not yet handed out whose time is at or before `now`.
  std::span<const InputEvent> Due(double now);
  bool Finished() const { return next_ >= script_.Events().size(); }
  const InputScript& Script() const { return script_; }

 private:
  InputScript script_;
  size_t next_ = 0;
};

// Finds the widget at an object path and clicks it; answers false when there is none.
using WidgetClickHandler = std::function<bool(const std::string& path)>;

// Applies one event to the engine input and the kit. Answers an empty text, or a message
// for the log when the event could not act (no widget at the path, no click handler).
std::string ApplyInputEvent(const InputEvent& event, const std::string& source, InputState& state,
                            InputKit& kit, const WidgetClickHandler& click);

}  // namespace cc
