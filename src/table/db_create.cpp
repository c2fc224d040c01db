// Table creation from a structure array and from the rows of a structure table.
#include "table/db_create.h"

#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "base/call_stack.h"
#include "base/error.h"
#include "base/text.h"
#include "table/area_file_names.h"
#include "table/area_registry.h"
#include "table/dbf_area.h"
#include "table/field_names.h"

namespace tav {
namespace {

bool structureValid(const Value& file, const Value& structure) {
  if (!file.isText() || !structure.isArray()) return false;
  for (const Value& row : structure.array()) {
    if (!row.isArray()) return false;
    const Array& r = row.array();
    if (r.size() < 4 || !r[0].isText() || !r[1].isText() || !r[2].isNumber() || !r[3].isNumber()) {
      return false;
    }
  }
  return true;
}

bool blankText(const Value& v) { return v.isText() && textSkipSpace(v.text()).empty(); }

// FIELD_LEN holds at most 999, so a longer character field keeps its high part in
// FIELD_DEC: the length is FIELD_LEN + FIELD_DEC x 256. A table made elsewhere may hold
// any number there: when either number or the sum lies beyond the whole numbers, the
// length becomes infinite, which the creation refuses as a length out of range.
Value widenCharacterRow(Array row) {
  const bool character = row[1].isText() && !row[1].text().empty() &&
                         (row[1].text()[0] == 'C' || row[1].text()[0] == 'c');
  if (!character || !row[2].isNumber() || !row[3].isNumber() || row[3].integer() == 0) {
    return Value(std::move(row));
  }
  const std::optional<std::int64_t> len = row[2].integerInRange();
  const std::optional<std::int64_t> dec = row[3].integerInRange();
  row[2] = Value(std::numeric_limits<double>::infinity());
  row[3] = Value(std::int64_t{0});
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  if (!len || !dec || *dec > kMax / 256 || *dec < kMin / 256) return Value(std::move(row));
  const std::int64_t high = *dec * 256;
  if ((high > 0 && *len > kMax - high) || (high < 0 && *len < kMin - high)) {
    return Value(std::move(row));
  }
  row[2] = Value(*len + high);
  return Value(std::move(row));
}

// Frees the target area if the creation unwinds before the table is in place.
class PendingArea {
 public:
  explicit PendingArea(AreaNumber n) : n_(n) {}
  ~PendingArea() {
    if (armed_) areaDiscard(n_);
  }
  PendingArea(const PendingArea&) = delete;
  PendingArea& operator=(const PendingArea&) = delete;
  void release() { armed_ = false; }

 private:
  AreaNumber n_;
  bool armed_ = true;
};

}  // namespace

Array dbStructureOfStructure() {
  return Array{
      Value(Array{Value("FIELD_NAME"), Value("C"), Value(10), Value(0)}),
      Value(Array{Value("FIELD_TYPE"), Value("C"), Value(1), Value(0)}),
      Value(Array{Value("FIELD_LEN"), Value("N"), Value(3), Value(0)}),
      Value(Array{Value("FIELD_DEC"), Value("N"), Value(3), Value(0)}),
  };
}

bool DBCREATE(const Value& file, const Value& structure, const Value& driver, const Value& keepOpen,
              const Value& alias, const Value&, const Value&, const Value&) {
  CallFrame frame("DBCREATE");
  if (!structureValid(file, structure)) {
    areaCommandError(kGenArgument, kSubCmdStructure, "DBCREATE");
    return false;
  }
  const auto remembered = static_cast<AreaNumber>(SELECT());
  const bool inCurrent = keepOpen.isLogical() && !keepOpen.logical();
  const AreaNumber target = inCurrent ? remembered : areaFirstFree();
  areaSelect(target);
  if (USED()) areaClose(target);
  if (driver.isText() && textUpper(driver.text()) != kDbfDriver) {
    areaCommandError(kGenArgument, kSubCmdDriver, "DBCREATE");
    areaSelect(remembered);
    return false;
  }
  OpenInfo info;
  info.fileName = file.text();
  info.alias = alias.isText() ? alias.text() : std::string();
  info.area = target;
  PendingArea pending(target);
  WorkArea& area = areaPlace(target, std::make_unique<DbfArea>());
  const bool ok = area.createFields(structure.array()) && area.create(info);
  pending.release();
  if (!ok) {
    areaDiscard(target);
    areaSelect(remembered);
  } else if (!keepOpen.isLogical()) {
    areaClose(target);
    areaSelect(remembered);
  }
  return ok;
}

bool __DBCREATE(const Value& file, const Value& source, const Value& driver, const Value& newArea,
                const Value& alias, const Value& codePage, const Value& connection) {
  CallFrame frame("__DBCREATE");
  const int remembered = SELECT();
  const bool inNewArea = newArea.isLogical() && newArea.logical();
  Value aliasName = alias;
  if (!alias.isText() && file.isText()) aliasName = Value(areaBaseName(file.text()));
  if (USED() && !inNewArea) DBCLOSEAREA();
  try {
    if (source.isNil() || blankText(source)) {
      DBCREATE(file, Value(dbStructureOfStructure()), driver, Value(false), aliasName, Value(),
               codePage, connection);
    } else {
      DBUSEAREA(Value(inNewArea), Value(), source, Value(""));
      Array rows;
      FieldRef name("FIELD_NAME"), type("FIELD_TYPE"), len("FIELD_LEN"), dec("FIELD_DEC");
      DBEVAL([&] {
        Array row;
        row.reserve(4);
        for (FieldRef* field : {&name, &type, &len, &dec}) row.push_back(fieldGet(*field));
        rows.push_back(widenCharacterRow(std::move(row)));
      });
      DBCLOSEAREA();
      if (inNewArea) DBSELECTAREA(Value(remembered));
      DBCREATE(file, Value(std::move(rows)), driver, Value(inNewArea), aliasName, Value(), codePage,
               connection);
    }
  } catch (const RunEnd&) {
    // An abandoned creation leaves no half-made table in the area.
    if (USED()) areaClose(static_cast<AreaNumber>(SELECT()));
    throw;
  }
  return USED();
}

}  // namespace tav
