#pragma once
// The component registry. Each component class registers, in its own source file, its
// class name, its scene-settable fields and its bindable methods:
//
//   static const auto registration = Register<UIManager>("UIManager")
//       .Field("cashTextBox", &UIManager::cashTextBox)
//       .Field("pauseScreen", &UIManager::pauseScreen)
//       .Method("OnPause", &UIManager::OnPause)
//       .Method("AddCivilianKillCash", &UIManager::AddCivilianKillCash);   // void(int)
//
// Nested records register the same way with Record<HitGround>("HitGround"), enums with
// Enum<ControlMode>({{"simple", ControlMode::simple}, ...}). A field's default is its C++
// initialiser. Field values in scene files:
//   bool, int, float, text; vectors [x, y, z]; rotations [x, y, z] in degrees; colours
//   [r, g, b(, a)] or "#rrggbb(aa)"; layer masks as a number or a list of layers (names from assets/layers.json, or numbers); enums by
//   name or number; references "#id", "#id/child/grandchild", "#id:ComponentType" or null;
//   assets by path ("audio/ring.wav", "prefabs/Car.json"); lists [ ... ]; records { ... };
//   events [{"target": "#id:Type", "method": "Name", "arg": 3}, ...].
#include <map>
#include <tuple>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/core/assets.h"
#include "engine/core/game_object.h"
#include "engine/core/mathf.h"
#include "engine/core/registry_types.h"

namespace cc {

// A content error: one line naming the file, the object path and the field.
class ContentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where a scene or prefab load is, for its messages, and the references it must resolve
// once every object exists.
class LoadContext {
 public:
  std::string file;
  std::string objectPath;
  std::string field;

  [[noreturn]] void Fail(const std::string& problem) const;
  std::string Where() const;
  // Runs after every object of the load exists (references); the list belongs to the loader.
  void Defer(std::function<void()> resolve) { deferred->push_back(std::move(resolve)); }
  std::vector<std::function<void()>>* deferred = nullptr;

  // Finds the object of "#id" or "#id/child/grandchild" (the ":Type" part, if any, is
  // returned in componentType). Fails with the reason.
  GameObject* ResolveObject(const std::string& reference, std::string* componentType = nullptr) const;
  std::function<GameObject*(const std::string& id)> lookupId;

  // Told of every asset a field names, with the place that names it (the scene loader checks
  // each prefab named this way while the scene loads, not when it is first made).
  std::function<void(std::type_index type, const std::shared_ptr<void>& asset, const std::string& where)> noteAsset;
};

// A method bound in a scene file, with its argument.
struct MethodBinding {
  Ref<Component> target;
  const MethodInfo* method = nullptr;
  MethodArg arg;
  void Invoke() const;
};

// A list of bound methods (from the scene) and listeners (added by code), run in that order.
class Event {
 public:
  std::vector<MethodBinding> bindings;
  void AddListener(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }
  void RemoveAllListeners() { listeners_.clear(); }
  void Invoke() const;
  bool empty() const { return bindings.empty() && listeners_.empty(); }

 private:
  std::vector<std::function<void()>> listeners_;
};

struct RecordType {
  std::string name;
  std::vector<FieldInfo> fields;
};

class Registry {
 public:
  static const ComponentType* Find(std::string_view name);
  static void Add(ComponentType& type);
  static const RecordType* FindRecord(std::type_index type);
  static RecordType& RecordFor(std::type_index type);
  static const std::vector<std::pair<std::string, int>>* EnumNames(std::type_index type);
  static void AddEnum(std::type_index type, std::vector<std::pair<std::string, int>> names);
  // Calls a registered method on every component of the object that has it (animation
  // events name only the method). Returns how many were called.
  static int SendMessage(GameObject& object, std::string_view method, const MethodArg& arg);
};

// ---- Field codecs -------------------------------------------------------------------------

template <class T, class = void>
struct Codec;

namespace detail {
const char* JsonKind(const nlohmann::json& v);
[[noreturn]] void Expected(LoadContext& ctx, const char* what, const nlohmann::json& v);
float ReadFloat(const nlohmann::json& v, LoadContext& ctx);  // finite, within a float's range
int ReadInt(const nlohmann::json& v, LoadContext& ctx);      // within an int's range, never cut short
void ReadFloats(const nlohmann::json& v, LoadContext& ctx, float* out, size_t n, const char* what);
}  // namespace detail

// Class types with a codec of their own; every other class is a nested record.
template <class T>
struct HasOwnCodec : std::false_type {};
template <class T>
struct HasOwnCodec<Ref<T>> : std::true_type {};
template <class T>
struct HasOwnCodec<std::vector<T>> : std::true_type {};
template <class T>
struct HasOwnCodec<std::shared_ptr<T>> : std::true_type {};

template <>
struct Codec<bool> {
  static void Read(const nlohmann::json& v, bool& out, LoadContext& ctx) {
    if (!v.is_boolean()) detail::Expected(ctx, "true or false", v);
    out = v.get<bool>();
  }
};
template <>
struct Codec<int> {
  static void Read(const nlohmann::json& v, int& out, LoadContext& ctx) {
    out = detail::ReadInt(v, ctx);
  }
};
template <>
struct Codec<float> {
  static void Read(const nlohmann::json& v, float& out, LoadContext& ctx) { out = detail::ReadFloat(v, ctx); }
};
template <>
struct Codec<double> {
  static void Read(const nlohmann::json& v, double& out, LoadContext& ctx) { out = detail::ReadFloat(v, ctx); }
};
template <>
struct Codec<std::string> {
  static void Read(const nlohmann::json& v, std::string& out, LoadContext& ctx) {
    if (!v.is_string()) detail::Expected(ctx, "a text", v);
    out = v.get<std::string>();
  }
};
template <>
struct Codec<Vector2> {
  static void Read(const nlohmann::json& v, Vector2& out, LoadContext& ctx) {
    detail::ReadFloats(v, ctx, &out.x, 2, "a list of 2 numbers");
  }
};
template <>
struct Codec<Vector3> {
  static void Read(const nlohmann::json& v, Vector3& out, LoadContext& ctx) {
    detail::ReadFloats(v, ctx, &out.x, 3, "a list of 3 numbers");
  }
};
template <>
struct Codec<Vector4> {
  static void Read(const nlohmann::json& v, Vector4& out, LoadContext& ctx) {
    detail::ReadFloats(v, ctx, &out.x, 4, "a list of 4 numbers");
  }
};
template <>
struct Codec<Quaternion> {  // Euler angles in degrees
  static void Read(const nlohmann::json& v, Quaternion& out, LoadContext& ctx) {
    Vector3 e;
    detail::ReadFloats(v, ctx, &e.x, 3, "a list of 3 angles");
    out = mathf::Euler(e);
  }
};
template <>
struct Codec<Rect> {
  static void Read(const nlohmann::json& v, Rect& out, LoadContext& ctx) {
    detail::ReadFloats(v, ctx, &out.x, 4, "a list of 4 numbers (x, y, width, height)");
  }
};
template <>
struct Codec<Color> {
  static void Read(const nlohmann::json& v, Color& out, LoadContext& ctx);
};
// A layer field: a name from assets/layers.json or a number 0-31.
int ReadLayer(const nlohmann::json& v, LoadContext& ctx);

template <>
struct Codec<LayerMask> {
  static void Read(const nlohmann::json& v, LayerMask& out, LoadContext& ctx);
};
template <>
struct Codec<MethodBinding> {
  static void Read(const nlohmann::json& v, MethodBinding& out, LoadContext& ctx);
  static void Remap(MethodBinding& b, const RefRemap& remap);
};
template <>
struct Codec<Event> {
  static void Read(const nlohmann::json& v, Event& out, LoadContext& ctx) {
    if (!v.is_array()) detail::Expected(ctx, "a list of method bindings", v);
    out.bindings.resize(v.size());
    std::string base = ctx.field;
    for (size_t i = 0; i < v.size(); ++i) {
      ctx.field = base + "[" + std::to_string(i) + "]";
      Codec<MethodBinding>::Read(v[i], out.bindings[i], ctx);
    }
    ctx.field = base;
  }
  static void Remap(Event& e, const RefRemap& remap) {
    for (auto& b : e.bindings) Codec<MethodBinding>::Remap(b, remap);
  }
};

template <class E>
struct Codec<E, std::enable_if_t<std::is_enum_v<E>>> {
  static void Read(const nlohmann::json& v, E& out, LoadContext& ctx) {
    const auto* names = Registry::EnumNames(typeid(E));
    if (v.is_number_integer()) {
      out = static_cast<E>(detail::ReadInt(v, ctx));
      return;
    }
    if (v.is_string() && names) {
      for (auto& [n, value] : *names)
        if (n == v.get<std::string>()) {
          out = static_cast<E>(value);
          return;
        }
      ctx.Fail("unknown value \"" + v.get<std::string>() + "\"");
    }
    detail::Expected(ctx, "a name or a number", v);
  }
};

template <class T>
struct Codec<Ref<T>> {
  static void Read(const nlohmann::json& v, Ref<T>& out, LoadContext& ctx) {
    if (v.is_null()) {
      out = nullptr;
      return;
    }
    if (!v.is_string() || v.get<std::string>().rfind('#', 0) != 0) detail::Expected(ctx, "a reference \"#id\"", v);
    std::string reference = v.get<std::string>();
    LoadContext where = ctx;  // resolved later: keep the place for the message
    ctx.Defer([&out, reference, where] {
      std::string typeName;
      GameObject* object = where.ResolveObject(reference, &typeName);
      if constexpr (std::is_same_v<T, GameObject>) {
        if (!typeName.empty()) where.Fail("a reference to an object may not name a component: \"" + reference + "\"");
        out = object;
      } else if constexpr (std::is_same_v<T, Transform>) {
        out = &object->transform();
      } else {
        Component* c = nullptr;
        if (!typeName.empty()) {
          c = object->GetComponentByTypeName(typeName);
          if (!c) where.Fail("object \"" + reference + "\" has no " + typeName);
        } else {
          c = object->GetComponent<T>();
          if (!c) where.Fail("object \"" + reference + "\" has no " + TypeOf<T>().name);
        }
        T* typed = dynamic_cast<T*>(c);
        if (!typed) where.Fail("\"" + reference + "\" is not a " + TypeOf<T>().name);
        out = typed;
      }
    });
  }
  static void Remap(Ref<T>& r, const RefRemap& remap) {
    if (T* p = r.Get()) r = dynamic_cast<T*>(remap(static_cast<Object*>(p)));
  }
};

template <class T>
struct Codec<std::shared_ptr<T>> {
  static void Read(const nlohmann::json& v, std::shared_ptr<T>& out, LoadContext& ctx) {
    if (v.is_null()) {
      out = nullptr;
      return;
    }
    if (!v.is_string()) detail::Expected(ctx, "an asset path", v);
    std::string error;
    out = Assets::Load<T>(v.get<std::string>(), error);
    if (!out) ctx.Fail("asset \"" + v.get<std::string>() + "\": " + error);
    if (ctx.noteAsset) ctx.noteAsset(typeid(T), out, ctx.Where());
  }
};

template <class T>
struct Codec<std::vector<T>> {
  static void Read(const nlohmann::json& v, std::vector<T>& out, LoadContext& ctx) {
    if (!v.is_array()) detail::Expected(ctx, "a list", v);
    out.clear();
    out.resize(v.size());
    std::string base = ctx.field;
    for (size_t i = 0; i < v.size(); ++i) {
      ctx.field = base + "[" + std::to_string(i) + "]";
      Codec<T>::Read(v[i], out[i], ctx);
    }
    ctx.field = base;
  }
  static void Remap(std::vector<T>& list, const RefRemap& remap) {
    if constexpr (requires(T& t) { Codec<T>::Remap(t, remap); })
      for (auto& item : list) Codec<T>::Remap(item, remap);
  }
};

namespace detail {
void ReadRecord(const RecordType& type, void* record, const nlohmann::json& v, LoadContext& ctx);
void RemapRecord(const RecordType& type, void* record, const RefRemap& remap);
}  // namespace detail

// Any other class is a nested record registered with Record<T>.
template <class T>
struct Codec<T, std::enable_if_t<std::is_class_v<T> && !HasOwnCodec<T>::value>> {
  static void Read(const nlohmann::json& v, T& out, LoadContext& ctx) {
    const RecordType* type = Registry::FindRecord(typeid(T));
    if (!type) ctx.Fail("record type " + detail::CppTypeName(typeid(T)) + " is not registered");
    detail::ReadRecord(*type, &out, v, ctx);
  }
  static void Remap(T& record, const RefRemap& remap) {
    if (const RecordType* type = Registry::FindRecord(typeid(T))) detail::RemapRecord(*type, &record, remap);
  }
};

namespace detail {
template <class Owner, class F, class Cast>
FieldInfo MakeField(std::string name, F Owner::*member, Cast cast) {
  FieldInfo f;
  f.name = std::move(name);
  f.read = [member, cast](void* owner, const nlohmann::json& v, LoadContext& ctx) {
    Codec<F>::Read(v, cast(owner)->*member, ctx);
  };
  if constexpr (std::is_copy_assignable_v<F>) {
    f.copy = [member, cast](const void* from, void* to) {
      cast(to)->*member = cast(const_cast<void*>(from))->*member;
    };
  }
  if constexpr (requires(F& x, const RefRemap& r) { Codec<F>::Remap(x, r); }) {
    f.remap = [member, cast](void* owner, const RefRemap& remap) { Codec<F>::Remap(cast(owner)->*member, remap); };
  }
  return f;
}

template <class C, class... A>
MethodInfo MakeMethod(std::string name, void (C::*method)(A...)) {
  static_assert(sizeof...(A) <= 1, "a bound method takes at most one argument");
  MethodInfo m;
  m.name = std::move(name);
  if constexpr (sizeof...(A) == 0) {
    m.argIndex = 0;
    m.call = [method](Component* c, const MethodArg&) { (static_cast<C*>(c)->*method)(); };
  } else {
    using Arg = std::decay_t<std::tuple_element_t<0, std::tuple<A...>>>;
    if constexpr (std::is_pointer_v<Arg>) {
      using Target = std::remove_pointer_t<Arg>;
      static_assert(std::is_same_v<Target, GameObject> || std::is_base_of_v<Component, Target>,
                    "a bound method's scene reference is a GameObject*, a Transform* or a component pointer");
      m.argIndex = 5;
      m.call = [method](Component* c, const MethodArg& arg) {
        GameObject* object = std::get<Ref<GameObject>>(arg).Get();
        Target* target = nullptr;
        if constexpr (std::is_same_v<Target, GameObject>) {
          target = object;
        } else if constexpr (std::is_same_v<Target, Transform>) {
          target = object ? &object->transform() : nullptr;
        } else {
          target = object ? object->template GetComponent<Target>() : nullptr;
        }
        (static_cast<C*>(c)->*method)(target);
      };
    } else {
      static_assert(std::is_same_v<Arg, int> || std::is_same_v<Arg, float> || std::is_same_v<Arg, bool> ||
                        std::is_same_v<Arg, std::string>,
                    "a bound method takes an int, float, bool, string or a scene reference");
      m.argIndex = std::is_same_v<Arg, int> ? 1 : std::is_same_v<Arg, float> ? 2 : std::is_same_v<Arg, bool> ? 3 : 4;
      m.call = [method](Component* c, const MethodArg& arg) {
        (static_cast<C*>(c)->*method)(std::get<Arg>(arg));
      };
    }
  }
  return m;
}
}  // namespace detail

template <class C>
class Register {
 public:
  explicit Register(std::string name) : type_(&TypeOf<C>()) {
    type_->name = std::move(name);
    Registry::Add(*type_);
  }
  template <class Owner, class F>
  Register& Field(std::string name, F Owner::*member) {
    static_assert(std::is_base_of_v<Owner, C>);
    type_->fields.push_back(detail::MakeField(std::move(name), member, [](void* p) {
      return static_cast<C*>(static_cast<Component*>(p));
    }));
    return *this;
  }
  template <class Owner, class... A>
  Register& Method(std::string name, void (Owner::*method)(A...)) {
    static_assert(std::is_base_of_v<Owner, C>);
    type_->methods.push_back(detail::MakeMethod<C>(std::move(name), static_cast<void (C::*)(A...)>(method)));
    return *this;
  }

 private:
  ComponentType* type_;
};

template <class R>
class Record {
 public:
  explicit Record(std::string name) : type_(&Registry::RecordFor(typeid(R))) { type_->name = std::move(name); }
  template <class Owner, class F>
  Record& Field(std::string name, F Owner::*member) {
    type_->fields.push_back(detail::MakeField(std::move(name), member, [](void* p) { return static_cast<R*>(p); }));
    return *this;
  }

 private:
  RecordType* type_;
};

template <class E>
struct Enum {
  Enum(std::initializer_list<std::pair<const char*, E>> values) {
    std::vector<std::pair<std::string, int>> names;
    for (auto& [n, v] : values) names.emplace_back(n, static_cast<int>(v));
    Registry::AddEnum(typeid(E), std::move(names));
  }
};

}  // namespace cc
