#pragma once
// The `instance` (or `manager`) handle of a scene singleton, typed as its own class but kept in
// the handle of the narrow base class that lower modules see. Both names read and write the
// same handle: whatever sets `GameManager::instance` is what `GameManagerBase::instance` reads.
#include <cstddef>

#include "engine/core/object.h"

namespace cc {

template <class T, class Base>
class SingletonRef {
 public:
  explicit constexpr SingletonRef(Ref<Base>& handle) : handle_(handle) {}
  SingletonRef(const SingletonRef&) = delete;

  SingletonRef& operator=(T* object) {
    handle_ = object;
    return *this;
  }
  SingletonRef& operator=(std::nullptr_t) {
    handle_ = nullptr;
    return *this;
  }
  SingletonRef& operator=(const Ref<T>& object) { return *this = object.Get(); }

  T* Get() const { return dynamic_cast<T*>(handle_.Get()); }
  operator T*() const { return Get(); }
  operator Ref<T>() const { return Get(); }
  T* operator->() const {
    T* object = Get();
    if (!object) throw NullReference();
    return object;
  }
  T& operator*() const { return *operator->(); }

 private:
  Ref<Base>& handle_;
};

}  // namespace cc
