/*
 * Turns the JSON text of an animator controller into an AnimatorController in which parameters and
 * states are referred to by index, or into an error text. Parse has the text parsed, then
 * ControllerReader walks the document in a fixed order: parameters, then the names of the layers
 * and their states, then the layer bodies, since each step looks up names that earlier ones
 * stored. A failed check throws LoadFailure out of any depth and Parse catches it, so a
 * half-filled controller is not handed out. LoadFile only puts the reading from disk in front of
 * Parse.
 */
#include "engine/anim/animator_controller.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/json_file.h"

namespace cc {

using nlohmann::json;

// An exact, case-sensitive search that gives the first match, or -1. While a layer is being read
// it sees only the states added so far, which is how the reader finds a name declared twice.
int AnimatorLayer::StateIndex(std::string_view stateName) const {
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == stateName) return static_cast<int>(i);
  return -1;
}

// The index returned is what conditions, blend tables and speedParameter store, so the order of
// parameters must not change once those are read.
int AnimatorController::ParameterIndex(std::string_view name) const {
  for (size_t i = 0; i < parameters.size(); ++i)
    if (parameters[i].name == name) return static_cast<int>(i);
  return -1;
}

int AnimatorController::LayerIndex(std::string_view name) const {
  for (size_t i = 0; i < layers.size(); ++i)
    if (layers[i].name == name) return static_cast<int>(i);
  return -1;
}

namespace {

// Carries the finished message from Fail to Parse. It does not derive from std::exception, and
// Parse catches this type alone.
struct LoadFailure {
  std::string message;
};

// Used for messages only, with the same words the file format uses for the types. The last return
// is for a value outside the enum.
const char* TypeName(AnimatorParameterType type) {
  switch (type) {
    case AnimatorParameterType::Float:
      return "float";
    case AnimatorParameterType::Int:
      return "int";
    case AnimatorParameterType::Bool:
      return "bool";
    case AnimatorParameterType::Trigger:
      return "trigger";
  }
  return "?";
}

// Reads one controller document. Every check names where it failed: the file, the layer and
// state being read (when there is one), and the field as a path below that.
class ControllerReader {
 public:
  // The controller is filled in place through a reference, so it must outlive the reader; the
  // source name is copied.
  ControllerReader(std::string_view source, AnimatorController& out) : source_(source), out_(out) {}

  void Read(const json& doc) {
    if (!doc.is_object()) Fail("", "the file must hold one JSON object");
    // Unknown fields are looked for before missing ones, so a misspelt "layer" is reported as an
    // unknown field and not as missing "layers".
    CheckFields(doc, "", {"parameters", "layers"});
    // Parameters come first because speedParameter, blend tables and conditions look them up. The
    // list may be left out, but then any reference to a parameter fails.
    if (auto it = doc.find("parameters"); it != doc.end()) ReadParameters(*it);
    auto layers = doc.find("layers");
    if (layers == doc.end()) Fail("layers", "missing (a controller needs at least one layer)");
    if (!layers->is_array() || layers->empty()) Fail("layers", "must be a non-empty list of layers");
    for (size_t i = 0; i < layers->size(); ++i) ReadLayerHead((*layers)[i], i);
    // The layer list has its full size by now, so the references ReadLayerBody takes into it stay
    // valid. A bad name in the last layer is therefore reported before a bad value in the first.
    for (size_t i = 0; i < layers->size(); ++i) ReadLayerBody((*layers)[i], i);
  }

 private:
  // Puts the place together from its parts: source "hero.json", scope layer "Base" and field
  // "weight" give: hero.json: layer "Base": weight: must be between 0 and 1. It never returns, so
  // the checks that call it need no return of their own and the code after them can rely on the
  // value.
  [[noreturn]] void Fail(const std::string& field, const std::string& what) const {
    std::string msg = source_ + ":";
    if (!scope_.empty()) msg += " " + scope_ + ":";
    if (!field.empty()) msg += " " + field + ":";
    throw LoadFailure{msg + " " + what};
  }

  // Join of "states[2]" and "name" gives "states[2].name"; below an empty path the key stands
  // alone.
  static std::string Join(const std::string& path, const std::string& key) {
    return path.empty() ? key : path + "." + key;
  }
  static std::string Index(const std::string& path, size_t i) { return path + "[" + std::to_string(i) + "]"; }

  // Refusing unknown fields keeps a typing error in an optional field from silently leaving the
  // fallback in force. The message lists the names that are allowed at this place.
  void CheckFields(const json& obj, const std::string& path, std::initializer_list<const char*> allowed) const {
    for (auto it = obj.begin(); it != obj.end(); ++it) {
      bool known = std::any_of(allowed.begin(), allowed.end(), [&](const char* a) { return it.key() == a; });
      if (!known) {
        std::string list;
        for (const char* a : allowed) list += std::string(list.empty() ? "" : ", ") + a;
        Fail(Join(path, it.key()), "unknown field (expected one of: " + list + ")");
      }
    }
  }

  // Hands the same value back, so that check and use fit into one expression; the reference points
  // into the document.
  const json& Object(const json& v, const std::string& path) const {
    if (!v.is_object()) Fail(path, "must be an object");
    return v;
  }

  // Null means that the key is absent. A key written with a JSON null is present, so "weight":
  // null fails the number check and does not take the fallback.
  const json* Find(const json& obj, const char* key) const {
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
  }

  const json& Require(const json& obj, const std::string& path, const char* key) const {
    const json* v = Find(obj, key);
    if (!v) Fail(Join(path, key), "missing");
    return *v;
  }

  // Whole numbers are accepted too. The range is tested while the value is still a double: 1e39 is
  // finite there but does not fit a float, whose largest value is about 3.4e38.
  float Number(const json& v, const std::string& path) const {
    if (!v.is_number()) Fail(path, "must be a number");
    const double d = v.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) Fail(path, "number out of range");
    return static_cast<float>(d);
  }

  // Goes by how the number is written: 2 is accepted, 2.0 is not.
  int Integer(const json& v, const std::string& path) const {
    if (!v.is_number_integer()) Fail(path, "must be a whole number");
    // The JSON library keeps unsigned and signed numbers apart, and each is compared in its own
    // type. Read as signed, 18446744073709551615 would turn into -1 and pass the range test.
    if (v.is_number_unsigned() ? v.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<int>::max())
                               : (v.get<std::int64_t>() < std::numeric_limits<int>::min() ||
                                  v.get<std::int64_t>() > std::numeric_limits<int>::max()))
      Fail(path, "whole number out of range");
    return static_cast<int>(v.get<std::int64_t>());
  }

  bool Bool(const json& v, const std::string& path) const {
    if (!v.is_boolean()) Fail(path, "must be true or false");
    return v.get<bool>();
  }

  // Refusing empty names also keeps a state from taking the name that Animator::Play uses to
  // restart the current one.
  std::string Name(const json& v, const std::string& path) const {
    // The type test must stand first, since get_ref throws on a value that is not a string.
    if (!v.is_string() || v.get_ref<const std::string&>().empty()) Fail(path, "must be a non-empty text");
    return v.get<std::string>();
  }

  // Both limits are allowed values. The fallback is returned without a range test, so callers must
  // pass one that suits them.
  float NumberIn(const json& obj, const std::string& path, const char* key, float fallback, float lo, float hi,
                 const char* rangeText) const {
    const json* v = Find(obj, key);
    if (!v) return fallback;
    const float f = Number(*v, Join(path, key));
    if (f < lo || f > hi) Fail(Join(path, key), std::string("must be ") + rangeText);
    return f;
  }

  bool BoolIn(const json& obj, const std::string& path, const char* key, bool fallback) const {
    const json* v = Find(obj, key);
    return v ? Bool(*v, Join(path, key)) : fallback;
  }

  // A parameter reference: its name must exist and have one of the given types.
  int ParameterRef(const json& v, const std::string& path, std::initializer_list<AnimatorParameterType> types) const {
    const std::string name = Name(v, path);
    // Searches the parameters already stored in out_, so this works only after ReadParameters.
    const int index = out_.ParameterIndex(name);
    if (index < 0) Fail(path, "no parameter named \"" + name + "\"");
    const auto type = out_.parameters[index].type;
    // The message names both sides, for example that parameter "Jump" is a trigger, expected float
    // or int.
    if (std::find(types.begin(), types.end(), type) == types.end()) {
      std::string list;
      for (auto t : types) list += std::string(list.empty() ? "" : " or ") + TypeName(t);
      Fail(path, "parameter \"" + name + "\" is a " + TypeName(type) + ", expected " + list);
    }
    return index;
  }

  void ReadParameters(const json& list) {
    if (!list.is_array()) Fail("parameters", "must be a list");
    for (size_t i = 0; i < list.size(); ++i) {
      const std::string path = Index("parameters", i);
      const json& p = Object(list[i], path);
      CheckFields(p, path, {"name", "type", "default"});
      AnimatorParameter param;
      param.name = Name(Require(p, path, "name"), Join(path, "name"));
      // Tested before the parameter is stored, or it would find itself.
      if (out_.ParameterIndex(param.name) >= 0)
        Fail(Join(path, "name"), "parameter \"" + param.name + "\" is declared twice");
      const json& type = Require(p, path, "type");
      const std::string typeText = type.is_string() ? type.get<std::string>() : "";
      if (typeText == "float")
        param.type = AnimatorParameterType::Float;
      else if (typeText == "int")
        param.type = AnimatorParameterType::Int;
      else if (typeText == "bool")
        param.type = AnimatorParameterType::Bool;
      else if (typeText == "trigger")
        param.type = AnimatorParameterType::Trigger;
      else
        Fail(Join(path, "type"), "must be one of: float, int, bool, trigger");
      // Read after the type, which decides how the value is checked: a default of 1.5 is fine for
      // a float and refused for an int. Only the field that belongs to the type is written;
      // without a default the parameter keeps its initial values.
      if (const json* d = Find(p, "default")) {
        const std::string dpath = Join(path, "default");
        switch (param.type) {
          case AnimatorParameterType::Float:
            param.defaultFloat = Number(*d, dpath);
            break;
          case AnimatorParameterType::Int:
            param.defaultInt = Integer(*d, dpath);
            break;
          case AnimatorParameterType::Bool:
            param.defaultBool = Bool(*d, dpath);
            break;
          case AnimatorParameterType::Trigger:
            Fail(dpath, "a trigger has no default (it always starts clear)");
        }
      }
      out_.parameters.push_back(std::move(param));
    }
  }

  // First pass: names and state names, so transitions may point at any state of the layer.
  void ReadLayerHead(const json& v, size_t i) {
    // The scope still holds the layer read before. Until this layer's name is known, its place is
    // given by the index, as in "layers[1].name: missing", and an old scope would blame the wrong
    // layer.
    scope_.clear();
    const std::string path = Index("layers", i);
    const json& l = Object(v, path);
    // The whole set of layer fields is checked here, although most of the values are read only in
    // ReadLayerBody.
    CheckFields(l, path, {"name", "weight", "defaultState", "states", "anyState"});
    AnimatorLayer layer;
    layer.name = Name(Require(l, path, "name"), Join(path, "name"));
    if (out_.LayerIndex(layer.name) >= 0) Fail(Join(path, "name"), "layer \"" + layer.name + "\" is declared twice");
    // From here on the scope names the layer, so the paths start below it: "states[0].name",
    // without "layers[1]" in front.
    scope_ = "layer \"" + layer.name + "\"";
    const json& states = Require(l, "", "states");
    if (!states.is_array() || states.empty()) Fail("states", "must be a non-empty list of states");
    for (size_t s = 0; s < states.size(); ++s) {
      const std::string spath = Index("states", s);
      const json& st = Object(states[s], spath);
      // Only the name is taken now; the other fields of the state, unknown ones included, are
      // checked in ReadState.
      AnimatorState state;
      state.name = Name(Require(st, spath, "name"), Join(spath, "name"));
      if (layer.StateIndex(state.name) >= 0)
        Fail(Join(spath, "name"), "state \"" + state.name + "\" is declared twice");
      layer.states.push_back(std::move(state));
    }
    // Each head adds exactly one layer or throws, so layers[i] matches entry i of the document,
    // and ReadLayerBody relies on that. The states line up with their entries in the same way.
    out_.layers.push_back(std::move(layer));
  }

  // Needs the heads read first: it finds its layer by index and resolves state names against the
  // finished list of states.
  void ReadLayerBody(const json& l, size_t i) {
    AnimatorLayer& layer = out_.layers[i];
    scope_ = "layer \"" + layer.name + "\"";
    layer.defaultWeight = NumberIn(l, "", "weight", 1.0f, 0.0f, 1.0f, "between 0 and 1");
    // The exact comparison works because 1 has an exact float value, whether it was written in the
    // file or came from the fallback.
    if (i == 0 && layer.defaultWeight != 1.0f)
      Fail("weight", "the first layer always plays at full weight (leave it out or write 1)");
    // Stored as an index. When the field is left out, the layer keeps the value it was created
    // with.
    if (const json* d = Find(l, "defaultState")) {
      const std::string name = Name(*d, "defaultState");
      layer.defaultState = layer.StateIndex(name);
      if (layer.defaultState < 0) Fail("defaultState", "no state named \"" + name + "\" in this layer");
    }
    // The last argument tells ReadTransition that these start from any state, which permits the
    // field canTransitionToSelf.
    if (const json* any = Find(l, "anyState")) {
      if (!any->is_array()) Fail("anyState", "must be a list of transitions");
      for (size_t t = 0; t < any->size(); ++t)
        layer.anyStateTransitions.push_back(ReadTransition((*any)[t], Index("anyState", t), layer, true));
    }
    const json& states = l.at("states");
    // The layer is passed for looking up names, the state to be filled. No state is added any
    // more, so the reference into the list holds.
    for (size_t s = 0; s < states.size(); ++s) ReadState(states[s], layer, layer.states[s], i);
  }

  void ReadState(const json& st, const AnimatorLayer& layer, AnimatorState& state, size_t layerIndex) {
    // Narrows the scope to this state, so a faulty transition is reported with its layer, its
    // state and a path such as "transitions[0].to".
    scope_ = "layer \"" + layer.name + "\", state \"" + state.name + "\"";
    CheckFields(st, "", {"name", "length", "loop", "speed", "speedParameter", "rootMotion", "events", "transitions"});
    const json& length = Require(st, "", "length");
    state.length = Number(length, "length");
    // Tested after the conversion to float, so a positive length too small for a float, such as
    // 1e-50, has become 0 and is refused as well.
    if (!(state.length > 0.0f)) Fail("length", "must be more than 0 seconds");
    state.loop = BoolIn(st, "", "loop", false);
    // 0 is allowed, a negative speed is not. The upper limit is the largest float, which Number
    // already enforces, so in effect there is none.
    state.speed = NumberIn(st, "", "speed", 1.0f, 0.0f, std::numeric_limits<float>::max(), "0 or more");
    if (const json* sp = Find(st, "speedParameter"))
      state.speedParameter = ParameterRef(*sp, "speedParameter", {AnimatorParameterType::Float});
    if (const json* rm = Find(st, "rootMotion")) {
      // The rule goes by the position of the layer in the file, not by its name. Even "none" is
      // refused on a later layer.
      if (layerIndex != 0) Fail("rootMotion", "only states of the first layer move the character");
      ReadRootMotion(*rm, state);
    }
    if (const json* ev = Find(st, "events")) {
      if (!ev->is_array()) Fail("events", "must be a list");
      // state.loop must be set by now, because it decides whether an event may lie at time 1.
      for (size_t e = 0; e < ev->size(); ++e)
        state.events.push_back(ReadEvent((*ev)[e], Index("events", e), state.loop));
      // The file may list events in any order; afterwards they run by time, and those at the same
      // time keep their file order. Times 0.8, 0.2, 0.2 become the two at 0.2 as written, then
      // 0.8.
      std::stable_sort(state.events.begin(), state.events.end(),
                       [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    }
    // Transitions are not sorted: they keep the order of the file.
    if (const json* tr = Find(st, "transitions")) {
      if (!tr->is_array()) Fail("transitions", "must be a list");
      for (size_t t = 0; t < tr->size(); ++t)
        state.transitions.push_back(ReadTransition((*tr)[t], Index("transitions", t), layer, false));
    }
  }

  // Braces evaluate from left to right, so of two bad components the earlier one is reported.
  glm::vec3 Vector3(const json& v, const std::string& path) const {
    if (!v.is_array() || v.size() != 3) Fail(path, "must be a list of three numbers [x, y, z]");
    return {Number(v[0], Index(path, 0)), Number(v[1], Index(path, 1)), Number(v[2], Index(path, 2))};
  }

  // Either a fixed value or {"parameter": name, "points": [[key, value], ...]}.
  template <class T, class ReadValue>
  BlendTable<T> ReadBlend(const json& v, const std::string& path, bool fixedForm, ReadValue readValue) const {
    BlendTable<T> table;
    // A fixed value becomes a table with a single point at key 0 and no parameter set, so one type
    // serves both forms.
    if (fixedForm) {
      table.keys.push_back(0.0f);
      table.values.push_back(readValue(v, path));
      return table;
    }
    CheckFields(v, path, {"parameter", "points"});
    // Bool and trigger parameters are refused, since the points are placed along a number.
    table.parameter = ParameterRef(Require(v, path, "parameter"), Join(path, "parameter"),
                                   {AnimatorParameterType::Float, AnimatorParameterType::Int});
    const std::string ppath = Join(path, "points");
    const json& points = Require(v, path, "points");
    if (!points.is_array() || points.empty()) Fail(ppath, "must be a non-empty list of [parameter value, value] pairs");
    for (size_t i = 0; i < points.size(); ++i) {
      const std::string ip = Index(ppath, i);
      if (!points[i].is_array() || points[i].size() != 2) Fail(ip, "must be a pair [parameter value, value]");
      // Keys must rise strictly: 0, 2, 2 fails at points[2][0]. They are compared as floats, so
      // 16777216 and 16777217 count as equal and are refused too.
      const float key = Number(points[i][0], Index(ip, 0));
      if (!table.keys.empty() && !(key > table.keys.back()))
        Fail(Index(ip, 0), "parameter values must increase from point to point");
      table.keys.push_back(key);
      // Both lists grow by one per point, so keys[i] always belongs to values[i].
      table.values.push_back(readValue(points[i][1], Index(ip, 1)));
    }
    return table;
  }

  void ReadRootMotion(const json& v, AnimatorState& state) const {
    // "none" has the same effect as leaving the field out: both blend tables stay as they were
    // created. An empty object passes as well and also sets nothing.
    if (v.is_string() && v.get<std::string>() == "none") return;
    if (!v.is_object()) Fail("rootMotion", "must be \"none\" or an object");
    CheckFields(v, "rootMotion", {"velocity", "angularVelocity"});
    // A list is the fixed form here, three numbers for x, y and z; the form with a parameter is an
    // object. For angularVelocity below, a single number is the fixed form.
    if (const json* vel = Find(v, "velocity"))
      state.rootVelocity = ReadBlend<glm::vec3>(*vel, "rootMotion.velocity", vel->is_array(),
                                                [this](const json& x, const std::string& p) { return Vector3(x, p); });
    if (const json* ang = Find(v, "angularVelocity"))
      state.rootAngularVelocity =
          ReadBlend<float>(*ang, "rootMotion.angularVelocity", ang->is_number(),
                           [this](const json& x, const std::string& p) { return Number(x, p); });
  }

  AnimationEvent ReadEvent(const json& v, const std::string& path, bool loop) const {
    const json& e = Object(v, path);
    CheckFields(e, path, {"time", "function", "argument"});
    AnimationEvent ev;
    ev.time = Number(Require(e, path, "time"), Join(path, "time"));
    // The range is the same whatever the length in seconds, so the time is a fraction of the
    // state. On a looping state 1 is the same moment as 0 of the next round, so only 0 may name
    // it; a state that does not loop can have an event right at its end.
    if (loop ? !(ev.time >= 0.0f && ev.time < 1.0f) : !(ev.time >= 0.0f && ev.time <= 1.0f))
      Fail(Join(path, "time"),
           loop ? "must be from 0 up to (not including) 1 on a looping state" : "must be between 0 and 1");
    ev.function = Name(Require(e, path, "function"), Join(path, "function"));
    // Name has made sure there is a first character. The casts matter because isdigit and isalnum
    // are undefined for negative values, which a plain char may hold. "_fire2" passes; "2fire" and
    // "On Fire" do not.
    const bool identifier = !std::isdigit(static_cast<unsigned char>(ev.function[0])) &&
                            std::all_of(ev.function.begin(), ev.function.end(),
                                        [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
    if (!identifier) Fail(Join(path, "function"), "must be a method name (letters, digits, _)");
    if (const json* a = Find(e, "argument")) {
      const std::string apath = Join(path, "argument");
      // The order of the tests matters: is_number is true for whole numbers too, so they must be
      // caught first. 3 is stored as an int and 3.0 as a float, and that type is the one the
      // receiving method is called with.
      if (a->is_boolean())
        ev.argument = a->get<bool>();
      else if (a->is_number_integer())
        ev.argument = Integer(*a, apath);
      else if (a->is_number())
        ev.argument = Number(*a, apath);
      else if (a->is_string())
        ev.argument = a->get<std::string>();
      else
        Fail(apath, "must be a whole number, a number, true/false or a text");
    }
    return ev;
  }

  AnimatorTransition ReadTransition(const json& v, const std::string& path, const AnimatorLayer& layer,
                                    bool anyState) const {
    const json& t = Object(v, path);
    // On a transition listed under a state, canTransitionToSelf is an unknown field and is
    // refused, so it stays false there.
    if (anyState)
      CheckFields(t, path,
                  {"to", "conditions", "hasExitTime", "exitTime", "duration", "offset", "canTransitionToSelf"});
    else
      CheckFields(t, path, {"to", "conditions", "hasExitTime", "exitTime", "duration", "offset"});
    AnimatorTransition tr;
    const std::string to = Name(Require(t, path, "to"), Join(path, "to"));
    // May point at a state further down the file, since the names of the whole layer are known,
    // but not at one in another layer.
    tr.to = layer.StateIndex(to);
    if (tr.to < 0) Fail(Join(path, "to"), "no state named \"" + to + "\" in this layer");
    tr.hasExitTime = BoolIn(t, path, "hasExitTime", false);
    // Without hasExitTime the value would have no effect, so writing it is treated as a mistake.
    if (Find(t, "exitTime") && !tr.hasExitTime) Fail(Join(path, "exitTime"), "given without \"hasExitTime\": true");
    // May be more than 1, unlike offset, which stays within 0 to 1. Duration is in seconds.
    tr.exitTime = NumberIn(t, path, "exitTime", 1.0f, 0.0f, std::numeric_limits<float>::max(), "0 or more");
    tr.duration = NumberIn(t, path, "duration", 0.0f, 0.0f, std::numeric_limits<float>::max(), "0 or more seconds");
    tr.offset = NumberIn(t, path, "offset", 0.0f, 0.0f, 1.0f, "between 0 and 1");
    tr.canTransitionToSelf = BoolIn(t, path, "canTransitionToSelf", false);
    if (const json* conds = Find(t, "conditions")) {
      if (!conds->is_array()) Fail(Join(path, "conditions"), "must be a list");
      for (size_t c = 0; c < conds->size(); ++c)
        tr.conditions.push_back(ReadCondition((*conds)[c], Index(Join(path, "conditions"), c)));
    }
    // An exit time alone is enough, and so are conditions alone; only a transition with neither is
    // refused.
    if (!tr.hasExitTime && tr.conditions.empty())
      Fail(path, "a transition needs conditions or \"hasExitTime\": true, or it could never be taken");
    return tr;
  }

  AnimatorCondition ReadCondition(const json& v, const std::string& path) const {
    const json& c = Object(v, path);
    CheckFields(c, path, {"parameter", "mode", "value"});
    AnimatorCondition cond;
    // The four types together allow any parameter, so this only makes sure that it exists. Whether
    // the mode suits its type is tested below.
    cond.parameter = ParameterRef(Require(c, path, "parameter"), Join(path, "parameter"),
                                  {AnimatorParameterType::Float, AnimatorParameterType::Int,
                                   AnimatorParameterType::Bool, AnimatorParameterType::Trigger});
    const AnimatorParameter& param = out_.parameters[cond.parameter];
    const json& mode = Require(c, path, "mode");
    const std::string m = mode.is_string() ? mode.get<std::string>() : "";
    const std::string mpath = Join(path, "mode");
    if (m == "if")
      cond.mode = AnimatorConditionMode::If;
    else if (m == "ifNot")
      cond.mode = AnimatorConditionMode::IfNot;
    else if (m == "greater")
      cond.mode = AnimatorConditionMode::Greater;
    else if (m == "less")
      cond.mode = AnimatorConditionMode::Less;
    else if (m == "equals")
      cond.mode = AnimatorConditionMode::Equals;
    else if (m == "notEqual")
      cond.mode = AnimatorConditionMode::NotEqual;
    else
      Fail(mpath, "must be one of: if, ifNot, greater, less, equals, notEqual");

    // The two flags must agree: "greater" on a bool gives false and true, "if" on a float gives
    // true and false, and both are refused. What passes is a flag test on a bool or trigger, or a
    // comparison on a float or int.
    const bool flagMode = cond.mode == AnimatorConditionMode::If || cond.mode == AnimatorConditionMode::IfNot;
    const bool flagParam = param.type == AnimatorParameterType::Bool || param.type == AnimatorParameterType::Trigger;
    if (flagMode != flagParam)
      Fail(mpath, "\"" + m + "\" does not apply to " + TypeName(param.type) + " parameter \"" + param.name + "\"" +
                      (flagParam ? " (use if or ifNot)" : " (compare it with a value)"));
    // The test above lets "ifNot" through for a trigger, so it is refused separately; for a bool
    // it remains allowed.
    if (param.type == AnimatorParameterType::Trigger && cond.mode == AnimatorConditionMode::IfNot)
      Fail(mpath, "a trigger can only be tested with \"if\"");
    const json* value = Find(c, "value");
    // A value is forbidden for flag tests and required for comparisons; no threshold is assumed
    // when it is left out.
    if (flagMode) {
      if (value) Fail(Join(path, "value"), "\"" + m + "\" takes no value");
    } else {
      if (!value) Fail(Join(path, "value"), "missing (\"" + m + "\" compares with a value)");
      const std::string vpath = Join(path, "value");
      // An int parameter takes only a whole number, so "equals" with 2.5 is refused and not left
      // as a condition that cannot hold. The threshold is stored as a float for both types.
      cond.threshold =
          param.type == AnimatorParameterType::Int ? static_cast<float>(Integer(*value, vpath)) : Number(*value, vpath);
    }
    return cond;
  }

  std::string source_;
  AnimatorController& out_;
  // The layer, and perhaps state, being read; used only in the messages of Fail. Whoever moves on
  // to another layer or state must set it first.
  std::string scope_;
};

}  // namespace

// On success the result holds the controller, on failure only the error text, which starts with
// sourceName. The loader in the Animator's code depends on that prefix when it strips the path.
AnimatorControllerLoad AnimatorController::Parse(std::string_view jsonText, std::string_view sourceName) {
  AnimatorControllerLoad result;
  std::string why;
  std::optional<json> parsed = ParseJsonText(jsonText, why);
  if (!parsed) {
    result.error = std::string(sourceName) + ": " + why;
    return result;
  }
  json doc = std::move(*parsed);
  auto controller = std::make_shared<AnimatorController>();
  controller->source = std::string(sourceName);
  try {
    ControllerReader(sourceName, *controller).Read(doc);
  } catch (const LoadFailure& failure) {
    // result.controller is still null here, and the partly filled controller is freed when the
    // function returns.
    result.error = failure.message;
    return result;
  }
  result.controller = std::move(controller);
  return result;
}

AnimatorControllerLoad AnimatorController::LoadFile(const std::filesystem::path& file) {
  std::error_code ec;
  // The error_code form does not throw: a missing file, a directory and a path that cannot be
  // queried all give false and the same message.
  if (!std::filesystem::is_regular_file(file, ec))
    return {nullptr, file.string() + ": no such animator controller file"};
  std::string text, why;
  if (!ReadContentFile(file, text, why))
    return {nullptr, file.string() + ": cannot read the animator controller file" + Because(why)};
  // The file's path becomes the source name, so it heads the messages and is kept in the
  // controller.
  return Parse(text, file.string());
}

}  // namespace cc
