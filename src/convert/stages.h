// Helpers the stages share: working values bound at first assignment, and the key poll.
#pragma once

#include <string_view>
#include <utility>

#include "base/value.h"

namespace tav {

// A working value of the procedure, bound by name at its first assignment and read
// from the same slot afterwards. None of the procedure's names is a field name, so
// reading the slot is what the name resolution would find.
class WorkingValue {
 public:
  explicit WorkingValue(std::string_view name) : name_(name) {}
  WorkingValue& operator=(Value v);
  const Value& operator*() const;
  Value& value();
  // Moves the value out, for an operation whose result is assigned back at once: the
  // piece of the rewrite is then never copied.
  Value take() { return std::move(value()); }

 private:
  std::string_view name_;
  Value* slot_ = nullptr;
};

// Calls the key poll every few steps of a long loop, so the cancel key is seen quickly
// without a system call per record or piece.
class KeyPoller {
 public:
  void operator()();

 private:
  unsigned count_ = 0;
};

}  // namespace tav
