// Managed state: at most one value of each type, registered once, read from any thread.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <typeindex>
#include <utility>

namespace vumak::shell {

class ManagedState {
 public:
  // Registers `value` unless a value of type T is registered already; true when it was.
  template <class T>
  bool manage(T value) {
    return emplace<T>(std::move(value));
  }

  // The same, constructing the T in place (for values that cannot move, such as a mutex).
  template <class T, class... Args>
  bool emplace(Args&&... args) {
    std::lock_guard lock(mutex_);
    auto [it, inserted] = values_.try_emplace(std::type_index(typeid(T)));
    if (inserted) it->second = std::make_shared<T>(std::forward<Args>(args)...);
    return inserted;
  }

  // The registered T, or nullptr. Values are never removed, so the pointer stays valid for
  // the life of the state; a T shared between threads brings its own lock.
  template <class T>
  T* try_get() const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(std::type_index(typeid(T)));
    return it == values_.end() ? nullptr : static_cast<T*>(it->second.get());
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::type_index, std::shared_ptr<void>> values_;
};

}  // namespace vumak::shell
