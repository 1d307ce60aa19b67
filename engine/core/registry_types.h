#pragma once
#include <array>
#include <atomic>
#include <cstdint>
// What the engine knows of each component class: its name, which callbacks it overrides,
// how to make one, and (when registered) its scene fields and bindable methods.
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <typeindex>
#include <variant>
#include <vector>

#include "engine/core/component.h"

namespace cc {

class LoadContext;
class GameObject;

using RefRemap = std::function<Object*(Object*)>;

struct FieldInfo {
  std::string name;
  std::function<void(void* owner, const nlohmann::json& value, LoadContext& ctx)> read;
  std::function<void(const void* from, void* to)> copy;
  std::function<void(void* owner, const RefRemap& remap)> remap;  // set for fields holding references
};

// The argument a scene file binds to a method (button handlers, animation events). A scene
// reference ("#id", "#id/child") arrives as the object; a method taking a Transform* or a
// component pointer gets that part of it.
using MethodArg = std::variant<std::monostate, int, float, bool, std::string, Ref<GameObject>>;

struct MethodInfo {
  std::string name;
  size_t argIndex = 0;  // which alternative of MethodArg the method takes (0: none)
  std::function<void(Component*, const MethodArg&)> call;
};

struct ComponentType {
  std::string name;
  std::type_index cppType = typeid(void);
  uint32_t callbacks = 0;
  std::function<std::unique_ptr<Component>()> create;
  std::vector<FieldInfo> fields;
  std::vector<MethodInfo> methods;
  bool isBehaviour = false;
  bool registered = false;
  // What GetComponent<T> learned of this class: isA[detail::CastSlot<T>()] is 1 when it is
  // a T, 0 when not, -1 until asked.
  mutable std::array<std::int8_t, 256> isA = MakeUnknown();

  static std::array<std::int8_t, 256> MakeUnknown() {
    std::array<std::int8_t, 256> a;
    a.fill(-1);
    return a;
  }

  const FieldInfo* FindField(std::string_view n) const;
  const MethodInfo* FindMethod(std::string_view n) const;
};

namespace detail {
std::string CppTypeName(const std::type_info& info);

template <class T>
constexpr uint32_t CallbackMaskOf() {
  uint32_t m = 0;
  if constexpr (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) m |= kCbUpdate;
  if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>) m |= kCbFixedUpdate;
  if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>) m |= kCbLateUpdate;
  if constexpr (!std::is_same_v<decltype(&T::OnGUI), void (Component::*)()>) m |= kCbOnGUI;
  if constexpr (!std::is_same_v<decltype(&T::OnAnimatorMove), void (Component::*)()>) m |= kCbOnAnimatorMove;
  if constexpr (!std::is_same_v<decltype(&T::OnApplicationPause), void (Component::*)(bool)>)
    m |= kCbOnApplicationPause;
  using CollisionFn = void (Component::*)(const Collision&);
  if constexpr (!std::is_same_v<decltype(&T::OnCollisionEnter), CollisionFn> ||
                !std::is_same_v<decltype(&T::OnCollisionStay), CollisionFn> ||
                !std::is_same_v<decltype(&T::OnCollisionExit), CollisionFn>)
    m |= kCbCollision;
  using TriggerFn = void (Component::*)(Collider&);
  if constexpr (!std::is_same_v<decltype(&T::OnTriggerEnter), TriggerFn> ||
                !std::is_same_v<decltype(&T::OnTriggerStay), TriggerFn> ||
                !std::is_same_v<decltype(&T::OnTriggerExit), TriggerFn>)
    m |= kCbTrigger;
  return m;
}
}  // namespace detail

// The one ComponentType of class T (made on first use, filled in by Register<T>).
template <class T>
ComponentType& TypeOf() {
  static ComponentType type = [] {
    ComponentType t;
    t.name = detail::CppTypeName(typeid(T));
    t.cppType = typeid(T);
    t.callbacks = detail::CallbackMaskOf<T>();
    if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
      t.create = [] { return std::unique_ptr<Component>(new T()); };
    t.isBehaviour = std::is_base_of_v<Behaviour, T>;
    return t;
  }();
  return type;
}

}  // namespace cc
