// Handle: how anything but the owning group keeps a display object. It reads
// as gone once the object has been removed, so a timer or a table that
// outlives a scene can check before it acts.
#pragma once

#include <cassert>
#include <memory>

namespace engine {

template <class T>
class Handle {
 public:
  Handle() = default;
  explicit Handle(std::weak_ptr<T> object) : object_(std::move(object)) {}
  template <class U>
  Handle(const Handle<U>& other) : object_(other.weak()) {}  // NOLINT: upcast

  /// The object, or nullptr when it is gone.
  T* get() const {
    auto locked = object_.lock();
    if (!locked || locked->removed()) return nullptr;
    return locked.get();
  }
  bool alive() const { return get() != nullptr; }
  explicit operator bool() const { return alive(); }
  T& operator*() const { return *operator->(); }
  T* operator->() const {
    T* object = get();
    assert(object && "using a display object that is gone");
    return object;
  }
  void reset() { object_.reset(); }
  const std::weak_ptr<T>& weak() const { return object_; }
  bool operator==(const Handle& other) const {
    return !object_.owner_before(other.object_) && !other.object_.owner_before(object_);
  }

 private:
  std::weak_ptr<T> object_;
};

}  // namespace engine
