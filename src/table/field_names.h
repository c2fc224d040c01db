// Field values of the current table read and assigned by name.
//
// Interface used by the conversion procedure:
//   Value v = fieldRead("TI");               // a plain name: field first, then working value
//   Value n = fieldGet("FIELD_NAME");        // an explicit field reference: field only
//   fieldAssign("FIELD_LEN", Value(999));    // a field assignment: field only
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/value.h"

namespace tav {

class WorkArea;

// Reading a plain name: the current table's field, else the working value, else
// BASE/1003 "Variable does not exist" (retry repeats the lookup).
Value fieldRead(std::string_view name);
// Reading an explicit field reference: the current table's field only.
Value fieldGet(std::string_view name);
// A name read from every record of a pass: resolved by the first read and kept while
// the registry's epoch stays the same, so that the later reads find the field without
// comparing names. Reads through it behave exactly as fieldRead or fieldGet of the name.
class FieldRef {
 public:
  explicit FieldRef(std::string_view name) : name_(name) {}
  std::string_view name() const { return name_; }

 private:
  friend Value fieldRead(FieldRef& ref);
  friend Value fieldGet(FieldRef& ref);
  Value read(bool plainName);
  std::string_view name_;  // REQUIRES: outlives the reference (a literal)
  WorkArea* area_ = nullptr;
  std::size_t field_ = 0;
  std::uint64_t epoch_ = 0;
};
Value fieldRead(FieldRef& ref);
Value fieldGet(FieldRef& ref);
// Assigning a field: the current table's field only. Data type (1020) and data width
// (1021) errors allow a default, which counts as done.
void fieldAssign(std::string_view name, const Value& value);

}  // namespace tav
