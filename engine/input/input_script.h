#pragma once
// Input scripts: timed input for headless runs, bots and end-to-end tests. One JSON object a
// line, each with the time "t" in seconds at which it happens and one thing that happens (a
// key, a named button or axis, the mouse, a pad axis, an on-screen kit control, or a click
// on a widget by its object path). docs/input-script.md is the reference for the format.
//
// Times are seconds of unscaled time since the run started, so a script keeps running while
// the game is paused (it has to be able to press "Resume"). Two lines shape a script rather
// than act: "play" plays another script from that time on (its lines are read in, shifted),
// and "afterLoad" starts a new part whose times count from the next load of a named scene,
// so a script made for one scene can be played where that scene comes up later in a run.
#include <filesystem>
#include <functional>
#include <optional>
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
  double time = 0.0;  // on the clock of its part (see InputPart)
  int line = 0;       // line of the script it came from, for messages
  int source = 0;     // which script that is: InputScript::Sources()
  int part = 0;       // the part of the script it belongs to: InputScript::Parts()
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

// A stretch of a script whose times count from one moment: the first part from the start of
// the script, every other from the load of its scene that follows its "afterLoad" line.
struct InputPart {
  std::string scene;    // empty for the first part
  double armTime = 0;   // the "afterLoad" line's time, on the clock of the part before
  int source = 0, line = 0;
};

class InputScript {
 public:
  // Limits on what a script may play: how deep scripts play scripts, how many it plays and
  // how many lines it holds in all (each file is at most 16 MB too).
  static constexpr int kMaxPlayDepth = 8;
  static constexpr int kMaxPlays = 1000;
  static constexpr size_t kMaxEvents = 1'000'000;

  // Reads a whole script; `source` names it in messages, and the scripts its "play" lines
  // name are read from `folder` (empty: the folder of `source`). Blank lines and lines
  // starting with '#' are skipped. On failure returns nothing and sets `error` to
  // "<source>:<line>: <what is wrong>".
  static std::optional<InputScript> Parse(std::string_view text, const std::string& source,
                                          std::string& error, const std::filesystem::path& folder = {});
  static std::optional<InputScript> LoadFile(const std::string& path, std::string& error);

  // Checks the names a script gives against the input map it will drive: an engine button
  // or axis the map lacks is most likely a typo. Same message form as Parse.
  bool Validate(const InputMap& map, std::string& error) const;

  // Checks the scene names of the "afterLoad" lines: `known` answers whether a scene of
  // that name can load in this run. Same message form as Parse.
  bool CheckScenes(const std::function<bool(const std::string&)>& known, std::string& error) const;

  // Part by part, each in time order; events at the same time keep the order of their lines.
  const std::vector<InputEvent>& Events() const { return events_; }
  const std::vector<InputPart>& Parts() const { return parts_; }
  // The script itself first, then every script it plays, as named in messages.
  const std::string& Source() const { return sources_.front(); }
  const std::vector<std::string>& Sources() const { return sources_; }
  const std::string& SourceOf(const InputEvent& e) const { return sources_[static_cast<size_t>(e.source)]; }

 private:
  friend class ScriptReader;
  std::vector<std::string> sources_{std::string()};
  std::vector<InputEvent> events_;
  std::vector<InputPart> parts_{InputPart{}};
};

// Hands out a script's events as time reaches them. `now` is always seconds since the script
// started; each part's events are due on its own clock once its scene has loaded.
class InputScriptPlayer {
 public:
  InputScriptPlayer() : InputScriptPlayer(InputScript{}) {}
  explicit InputScriptPlayer(InputScript script);

  // Every event not yet handed out that is due at `now`: the parts in order, each in time
  // order. An "afterLoad" line whose time has come makes its part wait for its scene.
  const std::vector<InputEvent>& Due(double now);
  // A scene finished loading at `now`: the part waiting for it starts its clock.
  void SceneLoaded(const std::string& scene, double now);
  // Every part has started and handed out all its events.
  bool Finished() const;
  const InputScript& Script() const { return script_; }

 private:
  InputScript script_;
  std::vector<size_t> partEnd_;  // one past each part's last event
  std::vector<size_t> next_;     // each part's next event
  std::vector<double> start_;    // when each started part's clock began
  bool waiting_ = false;         // the part after the last started one waits for its scene
  std::vector<InputEvent> due_;
};

// Finds the widget at an object path and clicks it; answers false when there is none.
using WidgetClickHandler = std::function<bool(const std::string& path)>;

// Applies one event to the engine input and the kit. Answers an empty text, or a message
// for the log when the event could not act (no widget at the path, no click handler).
std::string ApplyInputEvent(const InputEvent& event, const std::string& source, InputState& state,
                            InputKit& kit, const WidgetClickHandler& click);

}  // namespace cc
