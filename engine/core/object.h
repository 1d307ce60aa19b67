#pragma once
// Objects of the scene (game objects and their components) and Ref<T>, the handle that game
// code keeps to them. A Ref reads as null once its object is destroyed, so "if (target)"
// is the whole existence test; dereferencing a null Ref raises NullReference, which the
// engine catches around every callback and logs, so one faulty component cannot stop the
// frame.
#include <cassert>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace cc {

class Object;

struct LifeToken {
  Object* object = nullptr;
};

class NullReference : public std::runtime_error {
 public:
  NullReference() : std::runtime_error("NullReferenceException: a reference that was never set or whose object was destroyed") {}
};

class Object {
 public:
  Object() : life_(std::make_shared<LifeToken>(LifeToken{this})) {}
  virtual ~Object() { life_->object = nullptr; }
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  const std::shared_ptr<LifeToken>& Life() const { return life_; }

 private:
  std::shared_ptr<LifeToken> life_;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) : ptr_(p) {
    if (p) life_ = static_cast<const Object*>(p)->Life();
  }
  template <class U>
    requires(std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>)
  Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.Get())) {}

  T* Get() const { return life_ && life_->object ? ptr_ : nullptr; }
  operator T*() const { return Get(); }
  T* operator->() const {
    T* p = Get();
    if (!p) throw NullReference();
    return p;
  }
  T& operator*() const { return *operator->(); }
  void Reset() {
    ptr_ = nullptr;
    life_.reset();
  }
  // True when this was set to an object that has been destroyed since.
  bool IsDestroyed() const { return life_ && !life_->object; }

 private:
  T* ptr_ = nullptr;
  std::shared_ptr<LifeToken> life_;
};

template <class T, class U>
bool operator==(const Ref<T>& a, const Ref<U>& b) {
  return a.Get() == b.Get();
}
template <class T, class U>
bool operator==(const Ref<T>& a, const U* b) {
  return a.Get() == b;
}
template <class T>
bool operator==(const Ref<T>& a, std::nullptr_t) {
  return a.Get() == nullptr;
}

}  // namespace cc
