// Working values of the conversion procedure: named variables created at first assignment.
#pragma once

#include <string_view>

#include "base/value.h"

namespace tav {

// The value of a working value, or nullptr when none of that name exists.
// Names are matched with a-z taken as upper case.
Value* memvarFind(std::string_view name);
// Creates the working value at its first assignment; later assignments replace it.
Value& memvarSet(std::string_view name, Value value);
// Releases every working value.
void memvarClear();

}  // namespace tav
