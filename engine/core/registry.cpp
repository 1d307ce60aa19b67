/*
 * Keeps the program-wide tables of component types, record types and enum names, and turns JSON
 * values into C++ fields with their help. Readers check a value before storing it and report bad
 * content by throwing through LoadContext::Fail, with the place built up in ctx.field. References
 * can't be looked up while objects are still being made, so a binding's reader queues that work
 * with Defer and the loader runs it later. Once resolved, bindings are called through
 * Event::Invoke, while SendMessage finds methods by name on each call.
 */
#include "engine/core/registry.h"

#include <climits>
#include <cstdint>
#include <map>

#include "engine/core/engine.h"
#include "engine/core/layers.h"
#include "engine/core/json_file.h"

namespace cc {
namespace {
// A static local is built on first use, so registrations made by static initialisers in other
// source files find the table ready in whatever order they run. std::less<> lets Find search with
// a string_view without making a string.
std::map<std::string, ComponentType*, std::less<>>& Types() {
  static std::map<std::string, ComponentType*, std::less<>> types;
  return types;
}
std::map<std::type_index, RecordType>& Records() {
  static std::map<std::type_index, RecordType> records;
  return records;
}
std::map<std::type_index, std::vector<std::pair<std::string, int>>>& Enums() {
  static std::map<std::type_index, std::vector<std::pair<std::string, int>>> enums;
  return enums;
}
// The index is that of a MethodArg alternative, so this list must keep the variant's order and
// grow with it.
const char* ArgName(size_t index) {
  static const char* names[] = {"no argument", "an int", "a float", "a bool", "a text", "a scene reference"};
  return names[index];
}
}  // namespace

const FieldInfo* ComponentType::FindField(std::string_view n) const {
  for (auto& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}
// The result points into the methods vector and bindings keep it, so adding methods to a type
// after bindings have resolved can leave them dangling.
const MethodInfo* ComponentType::FindMethod(std::string_view n) const {
  for (auto& m : methods)
    if (m.name == n) return &m;
  return nullptr;
}

const ComponentType* Registry::Find(std::string_view name) {
  auto it = Types().find(name);
  return it == Types().end() ? nullptr : it->second;
}
// Stores the address, not a copy: the type must outlive the table, and fields and methods chained
// on after this call are still seen. The name must be set first, as it is the key; a second type
// of the same name replaces the first.
void Registry::Add(ComponentType& type) {
  type.registered = true;
  Types()[type.name] = &type;
}
const RecordType* Registry::FindRecord(std::type_index type) {
  auto it = Records().find(type);
  return it == Records().end() ? nullptr : &it->second;
}
// Makes an empty record on first request. Map entries don't move, so the reference stays good
// while other records are added.
RecordType& Registry::RecordFor(std::type_index type) { return Records()[type]; }
const std::vector<std::pair<std::string, int>>* Registry::EnumNames(std::type_index type) {
  auto it = Enums().find(type);
  return it == Enums().end() ? nullptr : &it->second;
}
void Registry::AddEnum(std::type_index type, std::vector<std::pair<std::string, int>> names) {
  Enums()[type] = std::move(names);
}

// Components are listed before any call, because a handler may add to the object's own list.
// Whether one is active is checked just before its call, so an earlier handler can switch off a
// later one.
int Registry::SendMessage(GameObject& object, std::string_view method, const MethodArg& arg) {
  int called = 0;
  std::vector<Component*> comps;
  for (auto& c : object.components()) comps.push_back(c.get());
  for (Component* c : comps) {
    const MethodInfo* m = c->Type().FindMethod(method);
    if (!m || !c->isActiveAndEnabled()) continue;
    // No conversion here, unlike in a binding: an int 3 sent to a method taking a float becomes
    // empty, then 0.0f below.
    MethodArg a = m->argIndex == arg.index() ? arg : MethodArg{};
    if (m->argIndex != a.index()) {  // the event carries no usable argument: the type's default
      switch (m->argIndex) {
        case 1: a = 0; break;
        case 2: a = 0.0f; break;
        case 3: a = false; break;
        case 4: a = std::string(); break;
        case 5: a = Ref<GameObject>(); break;
      }
    }
    object.engine().Guard(*c, m->name.c_str(), [&] { m->call(c, a); });
    ++called;
  }
  return called;
}

// ---- LoadContext ----

std::string LoadContext::Where() const {
  std::string w = file;
  if (!objectPath.empty()) w += ": " + objectPath;
  if (!field.empty()) w += ": " + field;
  return w;
}

void LoadContext::Fail(const std::string& problem) const { throw ContentError(Where() + ": " + problem); }

// Drops the first character unchecked, so callers must have made sure it is '#'. The type is cut
// off before the path: "#car/door:Light" gives type "Light", id "car" and path "door".
GameObject* LoadContext::ResolveObject(const std::string& reference, std::string* componentType) const {
  std::string ref = reference.substr(1);
  std::string type;
  if (size_t colon = ref.find(':'); colon != std::string::npos) {
    type = ref.substr(colon + 1);
    ref = ref.substr(0, colon);
  }
  std::string id = ref, path;
  if (size_t slash = ref.find('/'); slash != std::string::npos) {
    id = ref.substr(0, slash);
    path = ref.substr(slash + 1);
  }
  GameObject* object = lookupId ? lookupId(id) : nullptr;
  if (!object) Fail("unknown reference \"" + reference + "\"");
  if (!path.empty()) {
    Transform* t = object->transform().Find(path);
    if (!t) Fail("reference \"" + reference + "\": \"" + object->name + "\" has no child \"" + path + "\"");
    object = &t->gameObject();
  }
  // This shows only that the type exists; whether the object has such a component is left to the
  // caller.
  if (!type.empty() && !Registry::Find(type) && type != "Transform") Fail("unknown component type \"" + type + "\" in \"" + reference + "\"");
  if (componentType) *componentType = type;
  return object;
}

// ---- Events ----

void MethodBinding::Invoke() const {
  // An unresolved binding, or one whose target no longer yields a component, does nothing.
  Component* c = target.Get();
  if (!c || !method) return;
  c->gameObject().engine().Guard(*c, method->name.c_str(), [&] { method->call(c, arg); });
}

void Event::Invoke() const {
  auto bound = bindings;  // a handler may change the list (a scene switch, for one)
  // Copied for the same reason: RemoveAllListeners called from a listener would otherwise destroy
  // the function being run.
  auto listeners = listeners_;
  for (auto& b : bound) b.Invoke();
  for (auto& l : listeners) l();
}

// ---- Codecs ----

namespace detail {

const char* JsonKind(const nlohmann::json& v) {
  switch (v.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return "true/false";
    case nlohmann::json::value_t::string: return "a text";
    case nlohmann::json::value_t::array: return "a list";
    case nlohmann::json::value_t::object: return "an object";
    case nlohmann::json::value_t::number_float: return "a number";
    default: return "a whole number";
  }
}

void Expected(LoadContext& ctx, const char* what, const nlohmann::json& v) {
  std::string shown = v.dump();
  // Counts bytes: a 50-byte value is shown as its first 37 and three dots, 40 in all.
  if (shown.size() > 40) shown = shown.substr(0, 37) + "...";
  ctx.Fail(std::string("expected ") + what + ", got " + shown);
}

float ReadFloat(const nlohmann::json& v, LoadContext& ctx) {
  if (!v.is_number()) Expected(ctx, "a number", v);
  if (!FitsFloat(v)) Expected(ctx, "a number within +-3.4e38", v);
  return v.get<float>();
}

int ReadInt(const nlohmann::json& v, LoadContext& ctx) {
  // The JSON library keeps 3.0 as a floating-point number, so it is refused here although
  // ReadFloat accepts 3.
  if (!v.is_number_integer()) Expected(ctx, "a whole number", v);
  if (!FitsInt(v)) Expected(ctx, "a whole number from -2147483648 to 2147483647", v);
  return static_cast<int>(v.get<int64_t>());
}

// Writes n floats in a row from out. Callers pass the address of a first member such as &out.x, so
// those members must stay adjacent and in the order of the list.
void ReadFloats(const nlohmann::json& v, LoadContext& ctx, float* out, size_t n, const char* what) {
  if (!v.is_array() || v.size() != n) Expected(ctx, what, v);
  for (size_t i = 0; i < n; ++i) {
    if (!v[i].is_number()) Expected(ctx, what, v);
    if (!FitsFloat(v[i])) Expected(ctx, (std::string(what) + " within +-3.4e38").c_str(), v);
    out[i] = v[i].get<float>();
  }
}

// Fields the JSON leaves out keep the value they had. Nested readers extend ctx.field, giving
// places such as "wheels[2].radius", and the base is put back for the caller's next field.
void ReadRecord(const RecordType& type, void* record, const nlohmann::json& v, LoadContext& ctx) {
  if (!v.is_object()) Expected(ctx, ("a " + type.name + " record").c_str(), v);
  std::string base = ctx.field;
  for (auto& [key, value] : v.items()) {
    const FieldInfo* f = nullptr;
    for (auto& candidate : type.fields)
      if (candidate.name == key) f = &candidate;
    // Set before the check so that the unknown-field message names the key.
    ctx.field = base + "." + key;
    if (!f) ctx.Fail("unknown field");
    f->read(record, value, ctx);
  }
  ctx.field = base;
}

// Fields whose codec has no Remap leave this function empty, and calling an empty std::function
// throws.
void RemapRecord(const RecordType& type, void* record, const RefRemap& remap) {
  for (auto& f : type.fields)
    if (f.remap) f.remap(record, remap);
}

}  // namespace detail

void Codec<Color>::Read(const nlohmann::json& v, Color& out, LoadContext& ctx) {
  if (v.is_string()) {
    std::string s = v.get<std::string>();
    auto hex = [&](size_t at) { return std::stoi(s.substr(at, 2), nullptr, 16) / 255.0f; };
    // Must come before hex is used, since std::stoi throws its own error on text that isn't a
    // number. "#ff8000" gives 1, 128/255 (about 0.502), 0 and alpha 1.
    bool ok = (s.size() == 7 || s.size() == 9) && s[0] == '#' &&
              s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
    if (!ok) detail::Expected(ctx, "a colour \"#rrggbb\" or [r, g, b, a]", v);
    out = {hex(1), hex(3), hex(5), s.size() == 9 ? hex(7) : 1.0f};
    return;
  }
  if (v.is_array() && v.size() == 3) {
    detail::ReadFloats(v, ctx, &out.r, 3, "a colour [r, g, b] or [r, g, b, a]");
    out.a = 1;
    return;
  }
  // Also reached by values that are no list or have the wrong length; ReadFloats reports them.
  detail::ReadFloats(v, ctx, &out.r, 4, "a colour [r, g, b] or [r, g, b, a]");
}

// A layer is its name from layers.json ("Concrete") or its number (15).
int ReadLayer(const nlohmann::json& v, LoadContext& ctx) {
  if (v.is_number_integer()) {
    // The mask reader shifts 1u by this result, and a shift of 32 or more is undefined.
    if (!FitsInt(v) || v.get<int64_t>() < 0 || v.get<int64_t>() > 31) ctx.Fail("a layer is 0 to 31");
    return v.get<int>();
  }
  if (!v.is_string()) detail::Expected(ctx, "a layer name or a number 0-31", v);
  std::string error;
  int n = Layers::Find(v.get<std::string>(), &error);
  if (n < 0) ctx.Fail(error);
  return n;
}

void Codec<LayerMask>::Read(const nlohmann::json& v, LayerMask& out, LoadContext& ctx) {
  if (v.is_number_integer()) {
    // A mask is 32 bits: 0 to 4294967295, or -1 for every layer as a signed number.
    const bool fits = v.is_number_unsigned() ? v.get<uint64_t>() <= UINT32_MAX
                                             : v.get<int64_t>() >= INT32_MIN && v.get<int64_t>() <= UINT32_MAX;
    if (!fits) detail::Expected(ctx, "a layer mask of 32 bits", v);
    // Both -1 and 4294967295 end up with all 32 bits set.
    out.value = static_cast<uint32_t>(v.get<int64_t>());
    return;
  }
  if (!v.is_array()) detail::Expected(ctx, "a layer mask (a number, or a list of layer names or numbers)", v);
  out.value = 0;
  // Layers 0 and 3 give 1 | 8 = 9. Repeats change nothing, and an empty list leaves no layer set.
  for (auto& layer : v) out.value |= 1u << ReadLayer(layer, ctx);
}

// Works in two stages: the shape and the argument's JSON kind are checked now, the target, method
// and argument type once the deferred step runs.
void Codec<MethodBinding>::Read(const nlohmann::json& v, MethodBinding& out, LoadContext& ctx) {
  if (!v.is_object() || !v.contains("target") || !v.contains("method") || !v["target"].is_string() ||
      !v["method"].is_string())
    detail::Expected(ctx, "a binding {\"target\": \"#id:Type\", \"method\": \"Name\"}", v);
  for (auto& [key, value] : v.items())
    if (key != "target" && key != "method" && key != "arg") ctx.Fail("unknown key \"" + key + "\" in a binding");
  std::string reference = v["target"].get<std::string>();
  std::string method = v["method"].get<std::string>();
  MethodArg arg;
  if (v.contains("arg")) {
    const auto& a = v["arg"];
    // Whole numbers are tested before is_number, which is true for them too; otherwise 3 would
    // become a float and be refused by a method taking an int.
    if (a.is_boolean())
      arg = a.get<bool>();
    else if (a.is_number_integer())
      arg = detail::ReadInt(a, ctx);
    else if (a.is_number())
      arg = detail::ReadFloat(a, ctx);
    else if (a.is_string())
      arg = a.get<std::string>();
    else
      detail::Expected(ctx, "an argument (int, float, bool or text)", a);
  }
  if (reference.rfind('#', 0) != 0) detail::Expected(ctx, "a target \"#id:Type\"", v["target"]);
  // A copy, because ctx.field will have moved on by the time the step runs.
  LoadContext where = ctx;
  // Holds out by reference, so the binding must not move before then. Codec<Event> sizes its list
  // before reading the entries for this to hold.
  ctx.Defer([&out, reference, method, arg, where] {
    std::string typeName;
    GameObject* object = where.ResolveObject(reference, &typeName);
    // "#id" alone binds the object's own methods, which its transform carries.
    const bool ownMethod = typeName.empty();
    if (ownMethod) typeName = "Transform";
    Component* c = object->GetComponentByTypeName(typeName);
    if (!c) where.Fail("object \"" + reference + "\" has no " + typeName);
    const MethodInfo* m = c->Type().FindMethod(method);
    if (!m && ownMethod)
      where.Fail("an object has no bindable method \"" + method + "\" (name a component: \"" + reference +
                 ":Type\")");
    if (!m) where.Fail(typeName + " has no bindable method \"" + method + "\"");
    MethodArg a = arg;
    // Only this way round: 3.5 for a method taking an int fails the check below.
    if (m->argIndex == 2 && a.index() == 1) a = static_cast<float>(std::get<int>(a));  // 3 for 3.0
    if (m->argIndex == 5 && a.index() == 4) {
      // "#id" or "#id/child" names the object handed to the method.
      const std::string& argRef = std::get<std::string>(a);
      if (argRef.rfind('#', 0) != 0)
        where.Fail(typeName + "." + method + " takes a scene reference \"#id\", the binding gives \"" + argRef + "\"");
      LoadContext argWhere = where;
      argWhere.field = where.field + ".arg";
      // A ":Type" in the argument must be a known type but is otherwise dropped; the method's own
      // parameter type picks the component. argRef points into a, so it can't be used after this
      // assignment.
      a = Ref<GameObject>(argWhere.ResolveObject(argRef));
    }
    // MethodInfo::call reads the argument with std::get, which throws on another alternative. A
    // missing argument has index 0 and fails here unless the method takes none.
    if (a.index() != m->argIndex)
      where.Fail(typeName + "." + method + " takes " + ArgName(m->argIndex) + ", the binding gives " +
                 ArgName(a.index()));
    // Stored only after every check has passed.
    out.target = c;
    out.method = m;
    out.arg = a;
  });
}

// Points the target and any object argument at what remap returns for them. The method stays as it
// is, so remap must return a component of the same class.
void Codec<MethodBinding>::Remap(MethodBinding& b, const RefRemap& remap) {
  if (Component* c = b.target.Get()) b.target = dynamic_cast<Component*>(remap(c));
  if (auto* object = std::get_if<Ref<GameObject>>(&b.arg); object && object->Get())
    *object = dynamic_cast<GameObject*>(remap(object->Get()));
}

}  // namespace cc
