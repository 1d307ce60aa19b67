#pragma once
// Game objects: a name, a tag, a layer, an active switch, one Transform and the components.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/transform.h"

namespace cc {

struct ComponentType;

namespace detail {
// c as a T, or null: dynamic_cast, asked once per component class and remembered.
template <class T>
T* As(Component* c);
}  // namespace detail

class GameObject;

// An object's layer, 0–31: reads as the int it holds. Setting a new one tells the services
// that keep their own copy of the object (Transform::Touched), so they need not ask again
// every frame.
class ObjectLayer {
 public:
  explicit ObjectLayer(GameObject* owner) : owner_(owner) {}
  ObjectLayer(const ObjectLayer&) = delete;
  ObjectLayer& operator=(const ObjectLayer& other) { return *this = other.value_; }
  ObjectLayer& operator=(int layer);
  operator int() const { return value_; }
  int value() const { return value_; }

 private:
  int value_ = 0;
  GameObject* owner_;
};

class GameObject final : public Object {
 public:
  // Objects are made by the engine: Engine::CreateObject, Instantiate, or a scene file.
  GameObject(Engine& engine, std::string name);
  ~GameObject() override;

  std::string name;
  std::string tag = "Untagged";
  ObjectLayer layer;

  Transform& transform() { return *transform_; }
  const Transform& transform() const { return *transform_; }
  Engine& engine() const { return *engine_; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);
  bool CompareTag(std::string_view t) const { return tag == t; }

  // Adds a component and, when the object is active, wakes and enables it at once; its
  // Start runs before its first frame.
  template <class T>
  T* AddComponent();
  Component* AddComponent(const ComponentType& type);

  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = detail::As<T>(c.get()); t && !c->destroying_) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = detail::As<T>(c.get()); t && !c->destroying_) out.push_back(t);
    return out;
  }
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent() const;

  Component* GetComponentByTypeName(std::string_view typeName) const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Scene-wide searches over active objects, as game code expects them.
  static GameObject* Find(std::string_view nameOrPath);
  static GameObject* FindWithTag(std::string_view tag);
  static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);

 private:
  friend class Engine;
  friend class Transform;
  void RefreshActive(bool parentActive);
  Component* Attach(std::unique_ptr<Component> c, const ComponentType& type);

  Engine* engine_;
  Transform* transform_ = nullptr;
  std::vector<std::unique_ptr<Component>> components_;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool destroying_ = false;
  bool keepOnLoad_ = false;
  uint64_t order_ = 0;  // creation order, for stable scene-wide walks
};

}  // namespace cc

#include "engine/core/registry_types.h"

namespace cc {

namespace detail {
int NextCastSlot();
// Each class asked for through GetComponent gets a slot in every ComponentType's isA table.
template <class T>
int CastSlot() {
  static const int slot = NextCastSlot();
  return slot;
}

// Every component of one class gives the same answer to "is it a T?", so dynamic_cast (and
// the type-name comparisons it makes) runs once per pair of classes instead of at every
// GetComponent. Beyond the table's slots it is asked every time.
template <class T>
T* As(Component* c) {
  if constexpr (std::is_base_of_v<Component, T>) {
    const int slot = CastSlot<T>();
    if (slot < static_cast<int>(c->Type().isA.size())) {
      std::atomic_ref<std::int8_t> known(c->Type().isA[static_cast<size_t>(slot)]);
      const std::int8_t is = known.load(std::memory_order_relaxed);
      if (is >= 0) return is ? static_cast<T*>(c) : nullptr;
      T* t = dynamic_cast<T*>(c);
      known.store(t ? 1 : 0, std::memory_order_relaxed);
      return t;
    }
  }
  return dynamic_cast<T*>(c);
}
}  // namespace detail

template <class T>
T* GameObject::AddComponent() {
  static_assert(std::is_base_of_v<Component, T>);
  static_assert(!std::is_same_v<T, Transform>, "every object has its one Transform");
  return static_cast<T*>(Attach(std::make_unique<T>(), TypeOf<T>()));
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_) return nullptr;
  if (T* t = GetComponent<T>()) return t;
  for (Transform* child : transform_->children())
    if (T* t = child->gameObject().GetComponentInChildren<T>(includeInactive)) return t;
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  if (!includeInactive && !activeInHierarchy_) return out;
  for (T* t : GetComponents<T>()) out.push_back(t);
  for (Transform* child : transform_->children())
    for (T* t : child->gameObject().GetComponentsInChildren<T>(includeInactive)) out.push_back(t);
  return out;
}

template <class T>
T* GameObject::GetComponentInParent() const {
  for (const Transform* t = transform_; t; t = t->parent())
    if (T* c = t->gameObject().GetComponent<T>()) return c;
  return nullptr;
}

// Component's shortcuts to its object.
template <class T> T* Component::GetComponent() const { return gameObject_->GetComponent<T>(); }
template <class T> std::vector<T*> Component::GetComponents() const { return gameObject_->GetComponents<T>(); }
template <class T> T* Component::GetComponentInChildren(bool i) const { return gameObject_->GetComponentInChildren<T>(i); }
template <class T> std::vector<T*> Component::GetComponentsInChildren(bool i) const {
  return gameObject_->GetComponentsInChildren<T>(i);
}
template <class T> T* Component::GetComponentInParent() const { return gameObject_->GetComponentInParent<T>(); }

template <class T>
void Component::Invoke(void (T::*method)(), float delay) {
  T* self = static_cast<T*>(this);
  ScheduleCall(KeyOf(method), [self, method] { (self->*method)(); }, delay, -1.0f);
}
template <class T>
void Component::InvokeRepeating(void (T::*method)(), float firstDelay, float period) {
  T* self = static_cast<T*>(this);
  ScheduleCall(KeyOf(method), [self, method] { (self->*method)(); }, firstDelay, period);
}
template <class T>
void Component::CancelInvoke(void (T::*method)()) {
  MethodKey key = KeyOf(method);
  CancelCalls(&key);
}
template <class T>
bool Component::IsInvoking(void (T::*method)()) const {
  MethodKey key = KeyOf(method);
  return HasCalls(&key);
}

}  // namespace cc
