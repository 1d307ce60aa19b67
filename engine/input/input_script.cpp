/*
 * Turns lines of JSON into timed input events and plays them into the engine input and the
 * on-screen kit. Parse walks the text with ScriptReader, which checks event lines through
 * ReadLine, recurses into other files for "play" lines and stops at the first error; the events
 * are then sorted by part and time. InputScriptPlayer relies on that order: it keeps one cursor
 * per part, Due moves the cursors on, and SceneLoaded starts the clock of the next part.
 * ApplyInputEvent turns an event that fell due into calls on InputState, InputKit or the click
 * handler.
 */
#include "engine/input/input_script.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/core/json_file.h"
#include "engine/input/input_kit.h"
#include "engine/input/json_text.h"
#include "engine/input/input_map.h"
#include "engine/input/input_state.h"

namespace cc {
namespace {

using nlohmann::json;

// The field that says what happens, and the other fields that kind of line may carry.
struct EventKindFields {
  const char* field;
  InputEventKind kind;
  std::initializer_list<const char*> extra;
};

// ReadLine refuses a field that is neither "t", the kind's own field nor one in `extra`, so a new
// field has to be listed here before its reader can see it.
const EventKindFields kKinds[] = {
    {"key", InputEventKind::Key, {"state"}},
    {"button", InputEventKind::Button, {"state"}},
    {"axis", InputEventKind::Axis, {"value"}},
    {"padAxis", InputEventKind::PadAxis, {"value", "pad"}},
    {"mouse", InputEventKind::MouseDelta, {}},
    {"mousePosition", InputEventKind::MousePosition, {}},
    {"scroll", InputEventKind::Scroll, {}},
    {"kitButton", InputEventKind::KitButton, {"state"}},
    {"kitAxis", InputEventKind::KitAxis, {"value"}},
    {"swipe", InputEventKind::Swipe, {"axes"}},
    {"click", InputEventKind::Click, {}},
};

// The position is the number stored in InputEvent::padAxis and passed to SetPadAxis, so "LeftY"
// and 1 mean the same axis. Reordering the names would change what existing scripts drive.
constexpr const char* kPadAxisNames[kPadAxisCount] = {
    "LeftX", "LeftY", "RightX", "RightY", "LeftTrigger", "RightTrigger", "DpadX", "DpadY"};

// Reads typed fields of one JSON line and remembers the first problem. A failed read returns a
// default instead of stopping, so a caller can read several fields in a row and test Ok() once at
// the end; the values count for nothing unless Ok() holds. The node is held by reference and must
// outlive the reader.
class LineReader {
 public:
  LineReader(const json& node, std::string where) : node_(node), where_(std::move(where)) {}
  bool Ok() const { return error_.empty(); }
  const std::string& Error() const { return error_; }
  void Fail(const std::string& what) {
    if (error_.empty()) error_ = where_ + ": " + what;
  }

  std::string Text(const char* field) {
    // at() throws when the field is absent, so this is for a field known to be there, such as the
    // one that picked the line's kind. Number and Press use find() because their field may be
    // missing.
    const json& v = node_.at(field);
    if (!v.is_string() || v.get_ref<const std::string&>().empty()) {
      Fail(std::string("\"") + field + "\" must be a non-empty text");
      return {};
    }
    return v.get<std::string>();
  }

  float Number(const char* field) {
    auto it = node_.find(field);
    if (it == node_.end()) {
      Fail(std::string("missing \"") + field + "\"");
      return 0.0f;
    }
    if (!FitsFloat(*it)) {
      Fail(std::string("\"") + field + "\" must be a number within +-3.4e38");
      return 0.0f;
    }
    return it->get<float>();
  }

  glm::vec2 Pair(const char* field) {
    const json& v = node_.at(field);
    if (!v.is_array() || v.size() != 2 || !FitsFloat(v[0]) || !FitsFloat(v[1])) {
      Fail(std::string("\"") + field + "\" must be a pair of numbers [x, y]");
      return glm::vec2(0.0f);
    }
    return {v[0].get<float>(), v[1].get<float>()};
  }

  PressKind Press() {
    auto it = node_.find("state");
    if (it == node_.end()) {
      Fail("missing \"state\" (\"down\", \"up\" or \"tap\")");
      return PressKind::Down;
    }
    const std::string s = it->is_string() ? it->get<std::string>() : "";
    if (s == "down") return PressKind::Down;
    if (s == "up") return PressKind::Up;
    if (s == "tap") return PressKind::Tap;
    Fail("\"state\" must be \"down\", \"up\" or \"tap\", not " + it->dump());
    return PressKind::Down;
  }

  const json& node() const { return node_; }

 private:
  const json& node_;
  std::string where_;
  std::string error_;
};

// An integer from 0 to kPadAxisCount - 1 is used as it is; text must match a name in the table
// exactly and its position is stored, so "RightX" gives 2. Without "pad" the event keeps pad 0.
void ReadPadAxis(LineReader& r, InputEvent& e) {
  const json& v = r.node().at("padAxis");
  bool found = false;
  if (FitsInt(v) && v.get<int>() >= 0 && v.get<int>() < kPadAxisCount) {
    e.padAxis = v.get<int>();
    found = true;
  }
  for (int i = 0; i < kPadAxisCount && v.is_string() && !found; ++i) {
    if (v.get_ref<const std::string&>() == kPadAxisNames[i]) {
      e.padAxis = i;
      found = true;
    }
  }
  if (!found) r.Fail("\"padAxis\" must be 0..7 or a pad axis name such as \"LeftY\"");
  e.value = r.Number("value");
  if (auto it = r.node().find("pad"); it != r.node().end()) {
    if (!FitsInt(*it) || it->get<int>() < 0 || it->get<int>() >= kMaxPads) {
      r.Fail("\"pad\" must be 0.." + std::to_string(kMaxPads - 1));
    } else {
      e.pad = it->get<int>();
    }
  }
}

// The default names go in first, so a swipe without "axes" still has both. When "axes" is given it
// must name the two, horizontal first; one name alone is an error.
void ReadSwipeAxes(LineReader& r, InputEvent& e) {
  e.name = "Mouse X";
  e.verticalName = "Mouse Y";
  auto it = r.node().find("axes");
  if (it == r.node().end()) return;
  if (!it->is_array() || it->size() != 2 || !(*it)[0].is_string() || !(*it)[1].is_string()) {
    r.Fail("\"axes\" must be two kit axis names [horizontal, vertical]");
    return;
  }
  e.name = (*it)[0].get<std::string>();
  e.verticalName = (*it)[1].get<std::string>();
}

// Works in two stages: the first checks the time, finds the field that names the kind and refuses
// unknown fields; the second reads that kind's values. On failure `e` may be partly filled, so the
// caller must drop it.
bool ReadLine(const json& node, const std::string& where, InputEvent& e, std::string& error) {
  LineReader r(node, where);
  auto t = node.find("t");
  if (t == node.end() || !t->is_number() || !std::isfinite(t->get<double>()) ||
      t->get<double>() < 0) {
    r.Fail("every line needs a time \"t\" in seconds, 0 or more");
  } else {
    e.time = t->get<double>();
  }

  const EventKindFields* fields = nullptr;
  for (const EventKindFields& k : kKinds) {
    if (!node.contains(k.field)) continue;
    if (fields) {
      r.Fail(std::string("one event a line: both \"") + fields->field + "\" and \"" + k.field + "\"");
    }
    fields = &k;
  }
  // Comes after the search because what is known depends on the kind found. In {"t": 1, "key":
  // "W", "state": "down", "pad": 0} the kind is "key", whose one extra is "state", so "pad" is
  // refused.
  for (const auto& [field, value] : node.items()) {
    if (field == "t") continue;
    if (!fields) {
      r.Fail("unknown field \"" + field + "\"");
      continue;
    }
    bool known = field == fields->field;
    for (const char* extra : fields->extra) known = known || field == extra;
    if (!known) r.Fail("unknown field \"" + field + "\" for a \"" + fields->field + "\" line");
  }
  if (!fields) {
    r.Fail("no event: give one of key, button, axis, padAxis, mouse, mousePosition, scroll, "
           "kitButton, kitAxis, swipe, click (or play, afterLoad)");
  }
  // `fields` is still null when no kind was found, and that case has failed just above, so this
  // return is what makes the dereference below valid.
  if (!r.Ok()) {
    error = r.Error();
    return false;
  }

  e.kind = fields->kind;
  switch (e.kind) {
    case InputEventKind::Key: {
      const std::string name = r.Text("key");
      if (!r.Ok()) break;
      const auto key = KeyCodeFromName(name);
      if (!key) r.Fail("unknown key \"" + name + "\"");
      e.key = key.value_or(KeyCode::None);
      e.press = r.Press();
      break;
    }
    case InputEventKind::Button:
    case InputEventKind::KitButton:
      e.name = r.Text(fields->field);
      e.press = r.Press();
      break;
    case InputEventKind::Axis:
    case InputEventKind::KitAxis:
      e.name = r.Text(fields->field);
      e.value = r.Number("value");
      break;
    case InputEventKind::PadAxis:
      ReadPadAxis(r, e);
      break;
    case InputEventKind::MouseDelta:
    case InputEventKind::MousePosition:
      e.vector = r.Pair(fields->field);
      break;
    case InputEventKind::Scroll:
      // A plain number means vertical scroll: "scroll": -2 becomes (0, -2).
      if (node.at("scroll").is_number()) {
        e.vector = {0.0f, r.Number("scroll")};
      } else {
        e.vector = r.Pair("scroll");
      }
      break;
    case InputEventKind::Swipe:
      e.vector = r.Pair("swipe");
      ReadSwipeAxes(r, e);
      break;
    case InputEventKind::Click:
      e.name = r.Text("click");
      break;
  }
  if (!r.Ok()) {
    error = r.Error();
    return false;
  }
  return true;
}

std::string At(const std::string& source, int line) { return source + ":" + std::to_string(line); }

// The lines that shape the script rather than act: only "t" and their own field.
bool OnlyFields(const json& node, const char* field, const std::string& where, std::string& error) {
  for (const auto& [name, value] : node.items()) {
    if (name == "t" || name == field) continue;
    error = where + ": unknown field \"" + name + "\" for a \"" + field + "\" line";
    return false;
  }
  // ScriptReader::Read takes "t" and the text with at().get() once this function returns true;
  // these checks keep those calls from throwing.
  auto t = node.find("t");
  if (t == node.end() || !t->is_number() || !std::isfinite(t->get<double>()) || t->get<double>() < 0) {
    error = where + ": every line needs a time \"t\" in seconds, 0 or more";
    return false;
  }
  const json& v = node.at(field);
  if (!v.is_string() || v.get_ref<const std::string&>().empty()) {
    error = where + ": \"" + field + "\" must be a non-empty text";
    return false;
  }
  return true;
}

}  // namespace

// Reads a script and the scripts it plays into one InputScript.
class ScriptReader {
 public:
  explicit ScriptReader(InputScript& script) : script_(script) {}

  // Reads `text` (named `source`) into the current part, its times shifted by `offset`;
  // `chain` holds the files being read around it, outermost first, and `depth` counts the
  // "play" lines that led here.
  bool Read(std::string_view text, int source, const std::filesystem::path& folder, double offset, int depth,
            std::vector<std::filesystem::path>& chain, std::string& error) {
    const std::string name = script_.sources_[static_cast<size_t>(source)];  // a copy: Play adds sources
    int lineNumber = 0;
    size_t pos = 0;
    // The test is <= so that an empty text, or one ending in a newline, gives a last blank line;
    // `pos` then moves past the end and the loop stops. Blank and '#' lines still count in
    // lineNumber, so messages match the file.
    while (pos <= text.size()) {
      size_t end = text.find('\n', pos);
      if (end == std::string_view::npos) end = text.size();
      std::string_view line = text.substr(pos, end - pos);
      pos = end + 1;
      ++lineNumber;
      const size_t first = line.find_first_not_of(" \t\r");
      if (first == std::string_view::npos || line[first] == '#') continue;

      const std::string where = At(name, lineNumber);
      const auto parsed = input_detail::ParseJson(line, where, error);
      if (!parsed) return false;
      const json& node = *parsed;
      if (!node.is_object()) {
        error = where + ": each line must be one JSON object such as {\"t\": 1.0, \"key\": \"W\", \"state\": \"down\"}";
        return false;
      }
      if (node.contains("play")) {
        if (!OnlyFields(node, "play", where, error)) return false;
        // Offsets add up through nested scripts: a file played at 2.0 that plays another at 1.0
        // hands it an offset of 3.0, so a line at 0.5 in there gets the time 3.5.
        if (!Play(node, folder, offset + node.at("t").get<double>(), depth, where, chain, error)) return false;
        continue;
      }
      if (node.contains("afterLoad")) {
        if (!OnlyFields(node, "afterLoad", where, error)) return false;
        if (depth > 0) {
          error = where + ": \"afterLoad\" lines belong in the script the run plays, not in one it plays with \"play\"";
          return false;
        }
        script_.parts_.push_back({node.at("afterLoad").get<std::string>(), node.at("t").get<double>(), source, lineNumber});
        continue;
      }
      InputEvent event;
      event.line = lineNumber;
      event.source = source;
      // The newest part takes the event, also for lines read through "play", so a script played
      // below an "afterLoad" line runs on the clock of that part.
      event.part = static_cast<int>(script_.parts_.size()) - 1;
      if (!ReadLine(node, where, event, error)) return false;
      event.time += offset;
      if (script_.events_.size() >= InputScript::kMaxEvents) {
        error = where + ": the script holds more than " + std::to_string(InputScript::kMaxEvents) +
                " lines with the scripts it plays";
        return false;
      }
      script_.events_.push_back(std::move(event));
    }
    return true;
  }

 private:
  // Resolves the file, applies the limits and runs a nested Read on it. The total count in plays_
  // is needed because depth alone does not bound the work: with 10 "play" lines per file, the
  // eighth level alone would read 10^8 files.
  bool Play(const json& node, const std::filesystem::path& folder, double offset, int depth,
            const std::string& where, std::vector<std::filesystem::path>& chain, std::string& error) {
    namespace fs = std::filesystem;
    const fs::path named = node.at("play").get<std::string>();
    const fs::path file = named.is_absolute() ? named : folder / named;
    std::error_code ec;
    // Two spellings of one file, such as "a.txt" and "sub/../a.txt", must compare equal in the
    // chain. If the file system reports an error, the path is tidied as text alone.
    fs::path same = fs::weakly_canonical(file, ec);
    if (ec) same = file.lexically_normal();
    if (std::find(chain.begin(), chain.end(), same) != chain.end()) {
      error = where + ": \"" + named.string() + "\" is already playing here, so it would play itself for ever";
      return false;
    }
    if (depth >= InputScript::kMaxPlayDepth) {
      error = where + ": scripts play scripts more than " + std::to_string(InputScript::kMaxPlayDepth) + " deep";
      return false;
    }
    if (++plays_ > InputScript::kMaxPlays) {
      error = where + ": the script plays more than " + std::to_string(InputScript::kMaxPlays) + " scripts in all";
      return false;
    }
    const auto text = input_detail::ReadWholeFile(file.string(), "input script", error);
    if (!text) {
      error = where + ": \"play\": " + error;
      return false;
    }
    script_.sources_.push_back(file.string());
    const int source = static_cast<int>(script_.sources_.size()) - 1;
    // The chain holds the files open now, not those already finished, so one file may be played
    // twice in a row. The pop comes before the result is looked at, which keeps the chain balanced
    // when the nested read fails.
    chain.push_back(same);
    const bool ok = Read(*text, source, file.parent_path(), offset, depth + 1, chain, error);
    chain.pop_back();
    // Each level adds its own line, so the message becomes a trail from the failing line out to
    // the outermost script.
    if (!ok) error += " (played from " + where + ")";
    return ok;
  }

  InputScript& script_;
  int plays_ = 0;
};

std::optional<InputScript> InputScript::Parse(std::string_view text, const std::string& source,
                                              std::string& error, const std::filesystem::path& folder) {
  InputScript script;
  script.sources_.front() = source;
  ScriptReader reader(script);
  std::vector<std::filesystem::path> chain;
  // A script read from a file cannot play itself either.
  std::error_code ec;
  if (std::filesystem::path self = std::filesystem::weakly_canonical(source, ec); !ec && !source.empty())
    chain.push_back(self);
  const std::filesystem::path from = folder.empty() ? std::filesystem::path(source).parent_path() : folder;
  if (!reader.Read(text, 0, from, 0.0, 0, chain, error)) return std::nullopt;
  // Played lines are appended where their "play" line stands, and a file need not be in time
  // order, so times arrive mixed. The player needs each part in one run, ordered by time; a stable
  // sort also keeps a press and a release at the same time in the order written.
  std::stable_sort(script.events_.begin(), script.events_.end(), [](const InputEvent& a, const InputEvent& b) {
    return a.part != b.part ? a.part < b.part : a.time < b.time;
  });
  return script;
}

std::optional<InputScript> InputScript::LoadFile(const std::string& path, std::string& error) {
  const auto text = input_detail::ReadWholeFile(path, "input script", error);
  return text ? Parse(*text, path, error) : std::nullopt;
}

// Covers the names that are looked up in the input map. Kit names and widget paths pass unchecked,
// and key names were already settled by ReadLine.
bool InputScript::Validate(const InputMap& map, std::string& error) const {
  for (const InputEvent& e : events_) {
    if (e.kind == InputEventKind::Button && !map.HasButton(e.name)) {
      error = At(SourceOf(e), e.line) + ": the input map has no button \"" + e.name + "\"";
      return false;
    }
    if (e.kind == InputEventKind::Axis && !map.HasAxis(e.name)) {
      error = At(SourceOf(e), e.line) + ": the input map has no axis \"" + e.name + "\"";
      return false;
    }
  }
  return true;
}

bool InputScript::CheckScenes(const std::function<bool(const std::string&)>& known, std::string& error) const {
  // Part 0 is the start of the script and has no scene to look up.
  for (size_t i = 1; i < parts_.size(); ++i) {
    if (known(parts_[i].scene)) continue;
    error = At(sources_[static_cast<size_t>(parts_[i].source)], parts_[i].line) + ": no scene named \"" +
            parts_[i].scene + "\" in the build list";
    return false;
  }
  return true;
}

// Cuts the sorted events into one range per part in a single pass. A part without events gets an
// empty range: with event parts 0, 0, 2 the starts are 0, 2, 2 and the ends 2, 2, 3.
InputScriptPlayer::InputScriptPlayer(InputScript script) : script_(std::move(script)) {
  const auto& events = script_.Events();
  const size_t parts = script_.Parts().size();
  partEnd_.assign(parts, 0);
  next_.assign(parts, 0);
  for (size_t p = 0, e = 0; p < parts; ++p) {
    next_[p] = e;
    while (e < events.size() && events[e].part == static_cast<int>(p)) ++e;
    partEnd_[p] = e;
  }
  start_.push_back(0.0);  // the first part runs from the start of the script
}

// A little slack so that a line at 0.1 s is due in the frame that starts at 6 / 60 s,
// however the clock rounded its sum.
constexpr double kSlack = 1e-6;

// Each started part is read on its own clock, so an earlier part goes on handing out events after
// a later one has begun; a part started at 10.0 gives its 0.5 event at 10.5. The result refers to
// a buffer that the next call clears.
const std::vector<InputEvent>& InputScriptPlayer::Due(double now) {
  due_.clear();
  const auto& events = script_.Events();
  for (size_t p = 0; p < start_.size(); ++p) {
    const double clock = now - start_[p];
    while (next_[p] < partEnd_[p] && events[next_[p]].time <= clock + kSlack) due_.push_back(events[next_[p]++]);
  }
  // start_.size() is the index of the first part not yet started, so one part at a time can wait.
  // Its armTime counts on the clock of the part before, which began at start_.back().
  const size_t waiting = start_.size();
  if (!waiting_ && waiting < script_.Parts().size() &&
      script_.Parts()[waiting].armTime <= now - start_.back() + kSlack) {
    waiting_ = true;
  }
  return due_;
}

// A load counts once Due has armed the part: with "afterLoad" at 5, a load at 3 is ignored and one
// at 7 starts the clock at 7. The index is in range because Due sets waiting_ when a further part
// exists.
void InputScriptPlayer::SceneLoaded(const std::string& scene, double now) {
  if (!waiting_ || script_.Parts()[start_.size()].scene != scene) return;
  waiting_ = false;
  start_.push_back(now);
}

// A part still waiting for its scene keeps this false. The default, empty script has one part
// without events and so is finished from the start.
bool InputScriptPlayer::Finished() const {
  if (start_.size() < script_.Parts().size()) return false;
  for (size_t p = 0; p < next_.size(); ++p)
    if (next_[p] < partEnd_[p]) return false;
  return true;
}

namespace {

// A Tap passes both tests, so it presses and then releases within one call.
template <class Press, class Release>
void Drive(PressKind kind, Press press, Release release) {
  if (kind != PressKind::Up) press();
  if (kind != PressKind::Down) release();
}

}  // namespace

std::string ApplyInputEvent(const InputEvent& e, const std::string& source, InputState& state,
                            InputKit& kit, const WidgetClickHandler& click) {
  switch (e.kind) {
    case InputEventKind::Key:
      Drive(e.press, [&] { state.PressKey(e.key); }, [&] { state.ReleaseKey(e.key); });
      break;
    case InputEventKind::Button: {
      // A named button is pressed with the first key it lists, as the game reads it (past the
      // player's bindings, so a script says what it means whatever keys the player chose).
      const auto& entries = state.Map().ButtonEntries(e.name);
      if (entries.empty()) return At(source, e.line) + ": the input map has no button \"" + e.name + "\"";
      const KeyCode key = state.Map().Buttons()[entries.front()].keys.front();
      Drive(e.press, [&] { state.PressGameKey(key); }, [&] { state.ReleaseGameKey(key); });
      break;
    }
    case InputEventKind::Axis:
      state.SetAxisOverride(e.name, e.value);
      break;
    case InputEventKind::PadAxis:
      state.SetPadAxis(e.pad, e.padAxis, e.value);
      break;
    case InputEventKind::MouseDelta:
      state.AddMouseDelta(e.vector);
      break;
    case InputEventKind::MousePosition:
      state.SetMousePosition(e.vector);
      break;
    case InputEventKind::Scroll:
      state.AddScroll(e.vector);
      break;
    case InputEventKind::KitButton:
      Drive(e.press, [&] { kit.SetButtonDown(e.name); }, [&] { kit.SetButtonUp(e.name); });
      break;
    case InputEventKind::KitAxis:
      kit.SetAxis(e.name, e.value);
      break;
    case InputEventKind::Swipe:
      kit.AddAxisPulse(e.name, e.vector.x);
      kit.AddAxisPulse(e.verticalName, e.vector.y);
      break;
    case InputEventKind::Click:
      // Tested before the call because an empty std::function throws when called.
      if (!click) return At(source, e.line) + ": no user interface to click \"" + e.name + "\" on";
      if (!click(e.name)) return At(source, e.line) + ": no clickable widget at \"" + e.name + "\"";
      break;
  }
  return {};
}

}  // namespace cc
