// Field values of the current table read and assigned by name.
#include "table/field_names.h"

#include <optional>
#include <string>

#include "base/memvar.h"
#include "table/area_registry.h"

namespace tav {
namespace {

// What a name designates: a field of the current table, or a working value.
struct Resolved {
  WorkArea* area = nullptr;
  std::size_t field = 0;
  const Value* working = nullptr;
};

// The value the name designates: the field's in the current record, the working value,
// or nothing when the name was not found.
Value valueOf(const Resolved& r) {
  Value v;
  if (r.area != nullptr) {
    r.area->getValue(r.field, v);
  } else if (r.working != nullptr) {
    v = *r.working;
  }
  return v;
}

// Looks the name up among the current table's fields and, for a plain name, the working
// values, repeating while the handler answers retry; nothing is found after any other
// answer. The error record is made only when the lookup fails, since reads by name run
// for every field of every record.
Resolved resolveName(std::string_view name, bool plainName) {
  Resolved found;
  std::optional<ErrorRecord> rec;
  const auto lookUp = [&] {
    if (WorkArea* area = areaCurrent()) {
      const int i = area->fieldIndex(name);
      if (i >= 0) found = {area, static_cast<std::size_t>(i), nullptr};
    }
    if (found.area == nullptr && plainName) {
      if (const Value* v = memvarFind(name)) found = {nullptr, 0, v};
    }
    return found.area != nullptr || found.working != nullptr;
  };
  const auto raise = [&] {
    if (!rec) {
      rec = errNew("BASE", kGenNoVariable, kSubNoField, kCanRetry);
      rec->operation = std::string(name);
    }
    return errLaunch(*rec);
  };
  errRetryWith(lookUp, raise);
  return found;
}

}  // namespace

Value fieldRead(std::string_view name) { return valueOf(resolveName(name, true)); }

// A field found once stays the answer for both kinds of read while the epoch holds, since
// a field comes before a working value of the same name; anything else is looked up again.
Value FieldRef::read(bool plainName) {
  if (area_ != nullptr && epoch_ == areaEpoch()) return valueOf(Resolved{area_, field_, nullptr});
  const Resolved r = resolveName(name_, plainName);
  area_ = r.area;
  field_ = r.field;
  epoch_ = areaEpoch();
  return valueOf(r);
}

Value fieldRead(FieldRef& ref) { return ref.read(true); }

Value fieldGet(std::string_view name) { return valueOf(resolveName(name, false)); }

Value fieldGet(FieldRef& ref) { return ref.read(false); }

void fieldAssign(std::string_view name, const Value& value) {
  const Resolved r = resolveName(name, false);
  if (r.area != nullptr) r.area->putValue(r.field, value);
}

}  // namespace tav
