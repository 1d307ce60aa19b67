/*
 * Turns the JSON text of an input map into an InputMap and answers lookups by name on it. Parse
 * hands each list of the root object to ReadList, which calls one reader function per entry; that
 * function checks the fields through an EntryReader and adds the entry to the map only if all of
 * them passed. A failure stops the whole reading, and Parse drops the map filled so far and
 * returns nothing, with the message in error.
 */
#include "engine/core/json_file.h"
#include "engine/input/input_map.h"

// assets/input.json:
//   {
//     "axes": [
//       {"name": "Vertical", "positive": "W", "negative": "S",
//        "altPositive": "UpArrow", "altNegative": "DownArrow",
//        "sensitivity": 3, "gravity": 3, "snap": true},
//       {"name": "Vertical", "source": "joystick", "axis": "LeftY", "invert": true,
//        "dead": 0.19, "sensitivity": 1},
//       {"name": "Mouse X", "source": "mouse", "axis": "x", "sensitivity": 0.1}
//     ],
//     "buttons": [ {"name": "Jump", "keys": ["Space", "JoystickButton0"]} ],
//     "kit": {"axes": [ {"name": "HorizontalJoystick", "sensitivity": 0, "gravity": 0} ]},
//     "actions": [
//       {"name": "jump", "label": "Jump / handbrake", "key": "Space", "pad": "JoystickButton0"},
//       {"name": "look", "label": "Look", "keyText": "Mouse", "padText": "Right stick"}
//     ]
//   }
// An action's "game" key is the key the game reads (default: its "key"); the player's
// bindings are remapped onto it (see InputState).
// An axis "source" is "keys" (the default), "mouse" (axis "x", "y" or "wheel") or
// "joystick" (axis by PadAxis name or number, "joystick" 0 for any pad or 1..4). Unknown
// fields are errors: a misspelt "sensitivty" would otherwise silently keep the default.

#include <cmath>
#include <initializer_list>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/input/json_text.h"

namespace cc {
namespace {

using nlohmann::json;

// Reads one entry of the map and remembers the first problem with it, worded for a person
// fixing the file: "assets/input.json: axes[3] "Vertical": field "positive": ...".
class EntryReader {
 public:
  // The node is kept by reference, so the parsed JSON must outlive the reader.
  EntryReader(const json& node, std::string where) : node_(node), where_(std::move(where)) {}

  bool Ok() const { return error_.empty(); }
  const std::string& Error() const { return error_; }
  // Checks carry on after a failure, and only the first message is kept. The order of the calls
  // therefore decides what the person reads.
  void Fail(const std::string& what) {
    if (error_.empty()) error_ = where_ + ": " + what;
  }

  // Called before the other checks so that a misspelt "nmae" is reported as an unknown field
  // rather than as a missing "name".
  void AllowOnly(std::initializer_list<std::string_view> fields) {
    for (const auto& [field, value] : node_.items()) {
      bool known = false;
      for (std::string_view f : fields) known = known || f == field;
      if (!known) Fail("unknown field \"" + field + "\"");
    }
  }

  // Null means the field is absent. A field written as JSON null is present and fails the type
  // check of whoever reads it.
  const json* Find(const char* field) const {
    auto it = node_.find(field);
    return it == node_.end() ? nullptr : &*it;
  }

  // When the field is absent or wrong, out keeps its value, so callers set the default first.
  // Number, Bool and Key treat an absent field the same way.
  void String(const char* field, std::string& out, bool required) {
    const json* v = Find(field);
    if (!v) {
      if (required) Fail(std::string("missing field \"") + field + "\"");
      return;
    }
    if (!v->is_string() || v->get_ref<const std::string&>().empty()) {
      Fail(std::string("field \"") + field + "\" must be a non-empty text");
      return;
    }
    out = v->get<std::string>();
  }

  // The lower bound is allowed and the upper one is not: with 0 and 1, a "dead" of 0 passes and 1
  // is refused.
  void Number(const char* field, float& out, float min, float maxExclusive) {
    const json* v = Find(field);
    if (!v) return;
    if (!v->is_number()) {
      Fail(std::string("field \"") + field + "\" must be a number");
      return;
    }
    const double d = v->get<double>();
    if (!std::isfinite(d) || d < min || d >= maxExclusive) {
      std::ostringstream os;
      os << "field \"" << field << "\" is " << d << ", outside [" << min << ", " << maxExclusive
         << ")";
      Fail(os.str());
      return;
    }
    out = static_cast<float>(d);
  }

  void Bool(const char* field, bool& out) {
    const json* v = Find(field);
    if (!v) return;
    if (!v->is_boolean()) {
      Fail(std::string("field \"") + field + "\" must be true or false");
      return;
    }
    out = v->get<bool>();
  }

  // Gives None after a failure so that the caller can go on; the recorded error keeps the entry
  // out of the map.
  KeyCode KeyFrom(const json& v, const std::string& field) {
    if (!v.is_string()) {
      Fail("field \"" + field + "\" must be a key name");
      return KeyCode::None;
    }
    const auto key = KeyCodeFromName(v.get<std::string>());
    if (!key) Fail("field \"" + field + "\": unknown key \"" + v.get<std::string>() + "\"");
    return key.value_or(KeyCode::None);
  }

  void Key(const char* field, KeyCode& out) {
    if (const json* v = Find(field)) out = KeyFrom(*v, field);
  }

 private:
  const json& node_;
  std::string where_;
  std::string error_;
};

// Builds the start of a message, such as assets/input.json: buttons[0] "Jump". It runs before the
// entry is known to be an object, so anything else is named by its index alone.
std::string Where(const std::string& source, const char* list, size_t index, const json& node) {
  std::string where = source + ": " + list + "[" + std::to_string(index) + "]";
  if (node.is_object()) {
    auto it = node.find("name");
    if (it != node.end() && it->is_string()) where += " \"" + it->get<std::string>() + "\"";
  }
  return where;
}

// Without an "axis" field the entry keeps its default, X. A number is cast straight to MouseAxis,
// so 0, 1 and 2 depend on the order of that enum.
void ReadMouseAxis(EntryReader& r, const json* v, AxisEntry& e) {
  if (!v) return;
  // A value that is not text becomes an empty string, which matches none of the names below.
  const std::string s = v->is_string() ? v->get<std::string>() : "";
  if (FitsInt(*v) && v->get<int>() >= 0 && v->get<int>() <= 2) {
    e.mouseAxis = static_cast<MouseAxis>(v->get<int>());
  } else if (s == "x" || s == "X") {
    e.mouseAxis = MouseAxis::X;
  } else if (s == "y" || s == "Y") {
    e.mouseAxis = MouseAxis::Y;
  } else if (s == "wheel") {
    e.mouseAxis = MouseAxis::Wheel;
  } else {
    r.Fail("field \"axis\" of a mouse axis must be \"x\", \"y\" or \"wheel\"");
  }
}

// The position of a name in the table is the stored axis number, so the table must keep the order
// of PadAxis: "RightX" gives 2. Names must match in case, and a missing field leaves axis 0.
void ReadPadAxis(EntryReader& r, const json* v, AxisEntry& e) {
  static constexpr std::string_view kPadAxisNames[kPadAxisCount] = {
      "LeftX", "LeftY", "RightX", "RightY", "LeftTrigger", "RightTrigger", "DpadX", "DpadY"};
  if (!v) return;
  if (FitsInt(*v) && v->get<int>() >= 0 && v->get<int>() < kPadAxisCount) {
    e.padAxis = v->get<int>();
    return;
  }
  if (v->is_string()) {
    for (int i = 0; i < kPadAxisCount; ++i) {
      if (kPadAxisNames[i] == v->get_ref<const std::string&>()) {
        e.padAxis = i;
        return;
      }
    }
  }
  r.Fail("field \"axis\" of a joystick axis must be 0.." + std::to_string(kPadAxisCount - 1) +
         " or one of LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger, DpadX, DpadY");
}

// The source is read first because it picks the defaults and decides which fields are allowed.
bool ReadAxis(const json& node, const std::string& where, InputMap& map, std::string& error) {
  EntryReader r(node, where);
  AxisEntry e;
  r.AllowOnly({"name", "source", "positive", "negative", "altPositive", "altNegative", "axis",
               "joystick", "sensitivity", "gravity", "dead", "snap", "invert"});
  r.String("name", e.name, true);
  std::string source = "keys";
  r.String("source", source, false);
  if (source == "keys") {
    e.source = AxisSource::Keys;
    if (r.Find("axis") || r.Find("joystick")) r.Fail("a keys axis takes no \"axis\" or \"joystick\"");
  } else if (source == "mouse") {
    e.source = AxisSource::Mouse;
    // The defaults of AxisEntry suit keys, so mouse and joystick entries replace them here. This
    // must come before the Number calls below, which overwrite them only where the file gives a
    // value.
    e.sensitivity = 0.1f;
    ReadMouseAxis(r, r.Find("axis"), e);
  } else if (source == "joystick") {
    e.source = AxisSource::Joystick;
    e.sensitivity = 1.0f;
    e.dead = 0.19f;
    ReadPadAxis(r, r.Find("axis"), e);
    float pad = 0;
    // The upper bound is exclusive, so kMaxPads + 1 lets 0 to 4 through. A value like 2.5 is in
    // range and is caught by the next check.
    r.Number("joystick", pad, 0, kMaxPads + 1);
    if (pad != std::floor(pad)) r.Fail("field \"joystick\" must be a whole number");
    e.joystick = static_cast<int>(pad);
  } else {
    r.Fail("field \"source\" must be \"keys\", \"mouse\" or \"joystick\", not \"" + source + "\"");
  }
  // The fields "sensitivity", "dead" and "invert" are not in this list and are accepted for every
  // source.
  if (e.source != AxisSource::Keys) {
    for (const char* f : {"positive", "negative", "altPositive", "altNegative", "gravity", "snap"}) {
      if (r.Find(f)) r.Fail(std::string("field \"") + f + "\" belongs to keys axes only");
    }
  }
  r.Key("positive", e.positive);
  r.Key("negative", e.negative);
  r.Key("altPositive", e.altPositive);
  r.Key("altNegative", e.altNegative);
  r.Number("sensitivity", e.sensitivity, 0, 1e6f);
  r.Number("gravity", e.gravity, 0, 1e6f);
  r.Number("dead", e.dead, 0, 1);
  r.Bool("snap", e.snap);
  r.Bool("invert", e.invert);
  if (!r.Ok()) {
    error = r.Error();
    return false;
  }
  map.AddAxis(std::move(e));
  return true;
}

bool ReadButton(const json& node, const std::string& where, InputMap& map, std::string& error) {
  EntryReader r(node, where);
  ButtonEntry e;
  r.AllowOnly({"name", "keys"});
  r.String("name", e.name, true);
  const json* keys = r.Find("keys");
  if (!keys || !keys->is_array() || keys->empty()) {
    r.Fail("field \"keys\" must be a list of one or more key names");
  } else {
    // A bad name puts None in the list, but the entry is then dropped by the check below.
    for (const json& k : *keys) e.keys.push_back(r.KeyFrom(k, "keys"));
  }
  if (!r.Ok()) {
    error = r.Error();
    return false;
  }
  map.AddButton(std::move(e));
  return true;
}

bool ReadKitAxis(const json& node, const std::string& where, InputMap& map, std::string& error) {
  EntryReader r(node, where);
  KitAxisEntry e;
  r.AllowOnly({"name", "sensitivity", "gravity", "snap"});
  r.String("name", e.name, true);
  r.Number("sensitivity", e.sensitivity, 0, 1e6f);
  r.Number("gravity", e.gravity, 0, 1e6f);
  r.Bool("snap", e.snap);
  if (!r.Ok()) {
    error = r.Error();
    return false;
  }
  map.AddKitAxis(std::move(e));
  return true;
}

// Reads one action and checks that its keys, fixed texts and game key fit together.
bool ReadAction(const json& node, const std::string& where, InputMap& map, std::string& error) {
  EntryReader r(node, where);
  ActionEntry e;
  r.AllowOnly({"name", "label", "game", "key", "pad", "keyText", "padText"});
  r.String("name", e.name, true);
  r.String("label", e.label, true);
  r.Key("key", e.key);
  r.Key("pad", e.pad);
  // Set between the two reads so that "game" overrides the default only when it is given: "key" E
  // alone makes the game key E, and adding "game" F makes it F.
  e.gameKey = e.key;
  r.Key("game", e.gameKey);
  r.String("keyText", e.keyText, false);
  r.String("padText", e.padText, false);
  // The two sides are equal when both the key and the text are given, or neither is. A key with an
  // empty text compares false with true and passes.
  if ((e.key == KeyCode::None) == e.keyText.empty()) r.Fail("give exactly one of \"key\" and \"keyText\"");
  if ((e.pad == KeyCode::None) == e.padText.empty()) r.Fail("give exactly one of \"pad\" and \"padText\"");
  // This catches an action with a "keyText" and a "pad" but no "game": its game key was copied
  // from an absent "key" and is still None.
  if (e.gameKey == KeyCode::None && (e.key != KeyCode::None || e.pad != KeyCode::None))
    r.Fail("a remappable action needs the \"game\" key it drives");
  // Finds only actions added earlier, so the second of two equal names is the one reported. Axes
  // and buttons have no such check, since their names may repeat.
  if (map.FindAction(e.name) >= 0) r.Fail("a second action with this name");
  if (!r.Ok()) {
    error = r.Error();
    return false;
  }
  map.AddAction(std::move(e));
  return true;
}

using EntryFn = bool (*)(const json&, const std::string&, InputMap&, std::string&);

// Stops at the first entry that fails; the ones before it are already in the map. An empty list is
// accepted.
bool ReadList(const json& list, const std::string& source, const std::string& field, EntryFn read,
              InputMap& map, std::string& error) {
  if (!list.is_array()) {
    error = source + ": \"" + field + "\" must be a list";
    return false;
  }
  for (size_t i = 0; i < list.size(); ++i) {
    const json& node = list[i];
    const std::string where = Where(source, field.c_str(), i, node);
    if (!node.is_object()) {
      error = where + ": each entry must be a JSON object";
      return false;
    }
    if (!read(node, where, map, error)) return false;
  }
  return true;
}

}  // namespace

// No field of the root is required, so an empty object gives an empty map.
std::optional<InputMap> InputMap::Parse(std::string_view text, const std::string& source,
                                        std::string& error) {
  const auto parsed = input_detail::ParseJson(text, source, error);
  if (!parsed) return std::nullopt;
  const json& root = *parsed;
  if (!root.is_object()) {
    error = source + ": the input map must be a JSON object with \"axes\" and \"buttons\"";
    return std::nullopt;
  }
  InputMap map;
  for (const auto& [field, value] : root.items()) {
    bool ok = true;
    if (field == "axes") {
      ok = ReadList(value, source, field, ReadAxis, map, error);
    } else if (field == "buttons") {
      ok = ReadList(value, source, field, ReadButton, map, error);
    } else if (field == "actions") {
      ok = ReadList(value, source, field, ReadAction, map, error);
    } else if (field == "kit") {
      // A size of 1 together with "axes" being there rules out any other field in "kit".
      if (!value.is_object() || value.size() != 1 || !value.contains("axes")) {
        error = source + ": \"kit\" must be an object with only a list \"axes\"";
        return std::nullopt;
      }
      ok = ReadList(value["axes"], source, "kit.axes", ReadKitAxis, map, error);
    } else {
      error = source + ": unknown field \"" + field + "\"";
      return std::nullopt;
    }
    if (!ok) return std::nullopt;
  }
  return map;
}

// The path doubles as the source name, so messages about the content name the file.
std::optional<InputMap> InputMap::LoadFile(const std::string& path, std::string& error) {
  const auto text = input_detail::ReadWholeFile(path, "input map", error);
  return text ? Parse(*text, path, error) : std::nullopt;
}

void InputMap::AddAxis(AxisEntry entry) {
  // The size before the push is the index the entry is about to get. If entries 0 and 1 are both
  // "Vertical", its list becomes 0, 1. The name must be used before the entry is moved away.
  axisIndex_[entry.name].push_back(static_cast<int>(axes_.size()));
  axes_.push_back(std::move(entry));
}

void InputMap::AddButton(ButtonEntry entry) {
  buttonIndex_[entry.name].push_back(static_cast<int>(buttons_.size()));
  buttons_.push_back(std::move(entry));
}

// Searches in order, and the result is a position in Actions().
int InputMap::FindAction(std::string_view name) const {
  for (size_t i = 0; i < actions_.size(); ++i)
    if (actions_[i].name == name) return static_cast<int>(i);
  return -1;
}

// An unknown name gets a shared empty list that lives as long as the program, so the returned
// reference does not dangle and the index gains no entry.
const std::vector<int>& InputMap::AxisEntries(std::string_view name) const {
  static const std::vector<int> kNone;
  auto it = axisIndex_.find(name);
  return it == axisIndex_.end() ? kNone : it->second;
}

const std::vector<int>& InputMap::ButtonEntries(std::string_view name) const {
  static const std::vector<int> kNone;
  auto it = buttonIndex_.find(name);
  return it == buttonIndex_.end() ? kNone : it->second;
}

}  // namespace cc
