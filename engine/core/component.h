#pragma once
// Components: the behaviour attached to game objects. The engine calls the callbacks below
// (override the ones a component needs); Behaviour adds the enabled switch.
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/sequence.h"

namespace cc {

class GameObject;
class Transform;
class Engine;
class Collider;
struct Collision;
struct ComponentType;

// Which callbacks a component class overrides; the frame loop only visits those.
enum CallbackBit : uint32_t {
  kCbUpdate = 1u << 0,
  kCbFixedUpdate = 1u << 1,
  kCbLateUpdate = 1u << 2,
  kCbOnGUI = 1u << 3,
  kCbOnAnimatorMove = 1u << 4,
  kCbOnApplicationPause = 1u << 5,
  kCbCollision = 1u << 6,
  kCbTrigger = 1u << 7,
};

class Component : public Object {
 public:
  ~Component() override;
  // Components come from size-class slabs, so that a frame's walk over thousands of them
  // reads memory in order instead of hopping between unrelated allocations.
  static void* operator new(size_t size);
  static void operator delete(void* p, size_t size) noexcept;

  GameObject& gameObject() const { return *gameObject_; }
  Transform& transform() const;
  const std::string& name() const;
  bool CompareTag(std::string_view tag) const;
  // The class name this component registered with (or its C++ name when unregistered).
  const std::string& TypeName() const;
  const ComponentType& Type() const { return *type_; }

  virtual bool enabled() const { return true; }
  // Active in the hierarchy, enabled, and (once the engine has started it) running.
  bool isActiveAndEnabled() const;

  template <class T> T* GetComponent() const;
  template <class T> std::vector<T*> GetComponents() const;
  template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  template <class T> T* GetComponentInParent() const;

  // Lifecycle, in the order the engine calls them.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnAnimatorMove() {}
  virtual void OnGUI() {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  // Physics contacts; the collision and collider types belong to the physics module.
  virtual void OnCollisionEnter(const Collision&) {}
  virtual void OnCollisionStay(const Collision&) {}
  virtual void OnCollisionExit(const Collision&) {}
  virtual void OnTriggerEnter(Collider&) {}
  virtual void OnTriggerStay(Collider&) {}
  virtual void OnTriggerExit(Collider&) {}

  // Timed sequences owned by this component's object.
  SequenceId StartSequence(Sequence sequence);
  void StopSequence(SequenceId id);
  void StopAllSequences();

  // Scheduled calls in game time; scheduling the same method twice runs it twice.
  template <class T> void Invoke(void (T::*method)(), float delay);
  template <class T> void InvokeRepeating(void (T::*method)(), float firstDelay, float period);
  template <class T> void CancelInvoke(void (T::*method)());
  template <class T> bool IsInvoking(void (T::*method)()) const;
  void CancelInvoke();
  bool IsInvoking() const;

  bool Implements(CallbackBit bit) const;

 protected:
  Component() = default;

 private:
  friend class Engine;
  friend class GameObject;
  using MethodKey = std::array<unsigned char, 16>;
  template <class M> static MethodKey KeyOf(M method) {
    static_assert(sizeof(M) <= 16);
    MethodKey key{};
    std::memcpy(key.data(), &method, sizeof(M));
    return key;
  }
  void ScheduleCall(MethodKey key, std::function<void()> call, float delay, float period);
  void CancelCalls(const MethodKey* key);
  bool HasCalls(const MethodKey* key) const;

  GameObject* gameObject_ = nullptr;
  const ComponentType* type_ = nullptr;
  bool awoken_ = false;
  bool started_ = false;
  bool enabledCalled_ = false;  // OnEnable ran and OnDisable has not yet
  bool destroying_ = false;
  int listSlot_[4] = {-1, -1, -1, -1};  // index in the engine's update lists
};

// A component that can be switched off: while disabled it gets no Update and no OnGUI.
class Behaviour : public Component {
 public:
  bool enabled() const override { return enabled_; }
  void SetEnabled(bool on);

 private:
  bool enabled_ = true;
};

}  // namespace cc
