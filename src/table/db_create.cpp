// Table creation from a structure array and from the rows of a structure table.
#include "table/db_create.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/call_stack.h"
#include "base/error.h"
#include "base/text.h"
#include "table/area_file_names.h"
#include "table/area_registry.h"
#include "table/dbf_area.h"
#include "table/field_names.h"

namespace tav {
namespace {

// Every row an array of at least four values; what they hold is checked with the file.
bool structureShaped(const Value& structure) {
  if (!structure.isArray()) return false;
  for (const Value& row : structure.array()) {
    if (!row.isArray() || row.array().size() < 4) return false;
  }
  return true;
}

bool structureValid(const Value& file, std::span<const FieldRow> structure) {
  if (!file.isText()) return false;
  for (const FieldRow& row : structure) {
    if (!row.name.isText() || !row.type.isText() || !row.length.isNumber() ||
        !row.decimals.isNumber()) {
      return false;
    }
  }
  return true;
}

std::vector<FieldRow> rowsOf(const Array& structure) {
  std::vector<FieldRow> rows;
  rows.reserve(structure.size());
  for (const Value& row : structure) {
    const Array& r = row.array();
    rows.push_back(FieldRow{r[0], r[1], r[2], r[3]});
  }
  return rows;
}

bool blankText(const Value& v) { return v.isText() && textSkipSpace(v.text()).empty(); }

// FIELD_LEN holds at most 999, so a longer character field keeps its high part in
// FIELD_DEC: the length is FIELD_LEN + FIELD_DEC x 256. A table made elsewhere may hold
// any number there: when either number or the sum lies beyond the whole numbers, the
// length becomes infinite, which the creation refuses as a length out of range.
void widenCharacterRow(FieldRow& row) {
  const bool character = row.type.isText() && !row.type.text().empty() &&
                         (row.type.text()[0] == 'C' || row.type.text()[0] == 'c');
  if (!character || !row.length.isNumber() || !row.decimals.isNumber() ||
      row.decimals.integer() == 0) {
    return;
  }
  const std::optional<std::int64_t> len = row.length.integerInRange();
  const std::optional<std::int64_t> dec = row.decimals.integerInRange();
  row.length = Value(std::numeric_limits<double>::infinity());
  row.decimals = Value(std::int64_t{0});
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  if (!len || !dec || *dec > kMax / 256 || *dec < kMin / 256) return;
  const std::int64_t high = *dec * 256;
  if ((high > 0 && *len > kMax - high) || (high < 0 && *len < kMin - high)) return;
  row.length = Value(*len + high);
}

// Frees an area if what fills it unwinds before it is done: a table being created, or a
// structure table being read.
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

// Makes the table of a structure. The caller has entered DBCREATE, the raiser of what
// the creation raises.
bool createTable(const Value& file, std::span<const FieldRow> structure, const Value& driver,
                 const Value& keepOpen, const Value& alias) {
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
  const bool ok = area.createFields(structure) && area.create(info);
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
  if (!structureShaped(structure)) {
    areaCommandError(kGenArgument, kSubCmdStructure, "DBCREATE");
    return false;
  }
  return createTable(file, rowsOf(structure.array()), driver, keepOpen, alias);
}

bool __DBCREATE(const Value& file, const Value& source, const Value& driver, const Value& newArea,
                const Value& alias, const Value& codePage, const Value& connection) {
  CallFrame frame("__DBCREATE");
  const int remembered = SELECT();
  const bool inNewArea = newArea.isLogical() && newArea.logical();
  Value aliasName = alias;
  if (!alias.isText() && file.isText()) aliasName = Value(areaBaseName(file.text()));
  if (USED() && !inNewArea) DBCLOSEAREA();
  if (source.isNil() || blankText(source)) {
    DBCREATE(file, Value(dbStructureOfStructure()), driver, Value(false), aliasName, Value(),
             codePage, connection);
    return USED();
  }
  DBUSEAREA(Value(inNewArea), Value(), source, Value(""));
  std::vector<FieldRow> rows;
  // Room for every row at once, up to the most fields a header can describe: a table of
  // more rows is refused whatever they hold.
  if (const WorkArea* area = areaCurrent()) {
    rows.reserve(std::min<std::size_t>(area->recCount(), kDbfMaxFields));
  }
  {
    // A structure table whose reading ends the run is let go of at once: it was only
    // read, so there is nothing to write back, and no half-read table stays in the area.
    PendingArea reading(static_cast<AreaNumber>(SELECT()));
    FieldRef name("FIELD_NAME"), type("FIELD_TYPE"), len("FIELD_LEN"), dec("FIELD_DEC");
    DBEVAL([&] {
      FieldRow& row =
          rows.emplace_back(FieldRow{fieldGet(name), fieldGet(type), fieldGet(len), fieldGet(dec)});
      widenCharacterRow(row);
    });
    reading.release();
  }
  DBCLOSEAREA();
  if (inNewArea) DBSELECTAREA(Value(remembered));
  {
    CallFrame create("DBCREATE");
    createTable(file, rows, driver, Value(inNewArea), aliasName);
  }
  return USED();
}

}  // namespace tav
