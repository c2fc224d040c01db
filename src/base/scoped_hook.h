// A scope that installs a process-wide hook and puts the one it replaced back.
#pragma once

#include <type_traits>
#include <utility>

namespace tav {

// For hooks whose setter returns the value it replaces (ERRORBLOCK, errSetFatal and the
// test seams): the value is installed for the scope's lifetime, and the previous one is
// installed again when the scope ends, also when it ends by an exception.
template <typename T>
class ScopedHook {
 public:
  // The value is taken as T itself, so a lambda converts to the hook's type; only the
  // setter decides T.
  ScopedHook(T (*set)(T), std::type_identity_t<T> value)
      : set_(set), previous_(set(std::move(value))) {}
  ~ScopedHook() { set_(std::move(previous_)); }
  ScopedHook(const ScopedHook&) = delete;
  ScopedHook& operator=(const ScopedHook&) = delete;

 private:
  T (*set_)(T);
  T previous_;
};

}  // namespace tav
