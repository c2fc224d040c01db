// The work-area registry with the current area, and the operations by name that act on
// the current area's table.
#include "table/area_registry.h"

#include <algorithm>
#include <map>

#include "base/call_stack.h"
#include "base/settings.h"
#include "base/text.h"
#include "table/area_file_names.h"
#include "table/dbf_area.h"
#include "table/delim_area.h"
#include "table/table_state.h"

namespace tav {
namespace {

AreaRegistry& registry() { return tableState().registry; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Compares exactly, so the caller must pass the name in upper case.
bool driverKnown(std::string_view upperName) {
  return upperName == kDbfDriver || upperName == kDelimDriver;
}

// Any name but kDelimDriver gives a DBF area, so an unknown driver has to be refused with
// driverKnown before this is called.
std::unique_ptr<WorkArea> areaMake(std::string_view driver) {
  if (driver == kDelimDriver) return std::make_unique<DelimArea>();
  return std::make_unique<DbfArea>();
}

void raiseNoWorkarea(std::string_view operation) {
  areaCommandError(kGenNoWorkarea, kSubCmdNoTable, operation);
}

// Resolves a text argument of DBSELECTAREA; 0 stands for the first free area.
// Returns false when it names an alias that no area bears.
bool resolveAreaText(std::string_view text, std::uint32_t& number) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  text.remove_prefix(i);
  // Only the leading digits count: "12abc" means area 12. A text that starts with a digit is never
  // looked up as an alias.
  if (!text.empty() && isDigit(text[0])) {
    std::uint32_t n = 0;
    for (std::size_t k = 0; k < text.size() && isDigit(text[k]); ++k) {
      // Capping at 1,048,576 after each digit keeps the next step at 10,485,769 or less, so a long
      // row of digits cannot overflow. The capped value is still above kAreaFirstFree, which
      // DBSELECTAREA turns into the first free area.
      n = std::min<std::uint32_t>(n * 10 + static_cast<std::uint32_t>(text[k] - '0'), 1u << 20);
    }
    number = n;
    return true;
  }
  // Letters come before aliases, so a table whose alias is just "B" cannot be selected by it here:
  // "B" means area 2.
  if (const int letter = areaByLetter(text)) {
    number = static_cast<std::uint32_t>(letter);
    return true;
  }
  // The alias ends at the first blank or tab; what follows is ignored.
  std::size_t end = 0;
  while (end < text.size() && text[end] != ' ' && text[end] != '\t') ++end;
  number = areaByAlias(text.substr(0, end));
  return number != 0;
}

}  // namespace

WorkArea* areaCurrent() { return areaAt(registry().current); }

std::uint64_t areaEpoch() { return registry().epoch; }

void areaTouch() { ++registry().epoch; }

WorkArea* areaAt(AreaNumber n) {
  auto& areas = registry().areas;
  auto it = areas.find(n);
  return it == areas.end() ? nullptr : it->second.get();
}

AreaNumber areaFirstFree() {
  AreaNumber n = 1;
  // Relies on the map being in ascending order: with areas 1, 2 and 4 in use the loop stops at 4
  // and n is 3.
  for (const auto& [number, area] : registry().areas) {
    if (number != n) break;
    ++n;
  }
  return n;
}

void areaSelect(AreaNumber n) {
  areaTouch();
  registry().current = (n == 0 || n == kAreaFirstFree) ? areaFirstFree() : n;
}

// The area must be empty: a table still in the slot would be destroyed without close(). The
// registry owns the new table, and the reference is good until the area is closed or discarded.
WorkArea& areaPlace(AreaNumber n, std::unique_ptr<WorkArea> area) {
  area->setAreaNumber(n);
  areaTouch();
  AreaRegistry& r = registry();
  r.openedSinceCloseAll = true;
  auto& slot = r.areas[n];
  slot = std::move(area);
  return *slot;
}

void areaClose(AreaNumber n) {
  auto& areas = registry().areas;
  auto it = areas.find(n);
  if (it == areas.end()) return;
  areaTouch();
  // The table is moved to a local owner and its entry erased before close(), which may throw. The
  // local owner then still destroys it, and no lookup finds a half-closed table.
  std::unique_ptr<WorkArea> area = std::move(it->second);
  areas.erase(it);
  area->close();
  area->release();
}

void areaDiscard(AreaNumber n) {
  areaTouch();
  registry().areas.erase(n);
}

AreaNumber areaByAlias(std::string_view name) {
  const std::string upper = textUpper(textTrim(name));
  // Without this, an empty name would match a table opened with an empty alias.
  if (upper.empty()) return 0;
  for (const auto& [number, area] : registry().areas) {
    if (area->alias() == upper) return number;
  }
  return 0;
}

int areaByLetter(std::string_view name) {
  name = textTrim(name);
  if (name.size() != 1) return 0;
  const char c = textUpperByte(name[0]);
  if (c >= 'A' && c <= 'K') return c - 'A' + 1;
  if (c == 'M') return kAreaFirstFree;
  return 0;
}

void areaReset() {
  // DBCLOSEALL returns early when nothing was opened since the last time and then leaves the
  // current area as it is, so area 1 is selected here in any case.
  DBCLOSEALL();
  areaTouch();
  registry().current = 1;
}

// ===== Operations by name =====

void DBSELECTAREA(const Value& area) {
  CallFrame frame("DBSELECTAREA");
  if (area.isNumber()) {
    const std::int64_t n = area.integer();
    // Numbers outside 1 to kAreaLast, zero and negative ones included, select the first free area.
    areaSelect((n >= 1 && n <= kAreaLast) ? static_cast<AreaNumber>(n) : kAreaFirstFree);
    return;
  }
  if (!area.isText()) return;
  ErrorRecord rec = errNew("BASE", kGenNoAlias, kSubNoAlias, kCanRetry);
  rec.operation = area.text();
  std::uint32_t n = 0;
  // The lookup is passed as a function so that it can run again after the error: a handler may
  // have opened the missing table meanwhile.
  if (!errRetry(rec, [&] { return resolveAreaText(area.text(), n); })) return;
  areaSelect(n > kAreaFirstFree ? kAreaFirstFree : static_cast<AreaNumber>(n));
}

int SELECT() { return registry().current; }

bool USED() { return areaCurrent() != nullptr; }

bool DBUSEAREA(const Value& newArea, const Value& driver, const Value& file, const Value& alias,
               const Value& shared, const Value& readOnly) {
  CallFrame frame("DBUSEAREA");
  if (newArea.isLogical() && newArea.logical()) {
    areaSelect(kAreaFirstFree);
  } else if (USED()) {
    // The old table is closed before driver and file are checked, so a wrong argument also leaves
    // the area empty.
    areaClose(registry().current);
  }
  NETERR(false);
  const std::string driverName = driver.isText()
                                     ? textUpper(std::string_view(driver.text()).substr(0, 31))
                                     : std::string(kDbfDriver);
  if (!driverKnown(driverName)) {
    areaCommandError(kGenArgument, kSubCmdDriver, "DBUSEAREA");
    return false;
  }
  if (!file.isText() || file.text().empty()) {
    areaCommandError(kGenArgument, kSubCmdArgument, "DBUSEAREA");
    return false;
  }
  OpenInfo info;
  info.fileName = file.text();
  // An alias given as empty text is kept; only an alias that is no text gets the default.
  info.alias = alias.isText() ? alias.text() : areaDefaultAlias(file.text());
  info.area = registry().current;
  info.shared = shared.isLogical() ? shared.logical() : !settings().exclusive;
  info.readOnly = readOnly.isLogical() && readOnly.logical();
  // The area is registered before open() runs, so a failed open has to take it out again, without
  // writing.
  WorkArea& area = areaPlace(info.area, areaMake(driverName));
  if (!area.open(info)) {
    areaDiscard(info.area);
    return false;
  }
  return true;
}

void DBCLOSEAREA() {
  CallFrame frame("DBCLOSEAREA");
  areaClose(registry().current);
}

void DBCLOSEALL() {
  CallFrame frame("DBCLOSEALL");
  AreaRegistry& r = registry();
  if (!r.openedSinceCloseAll) return;
  while (!r.areas.empty()) areaClose(r.areas.begin()->first);
  r.openedSinceCloseAll = false;
  areaTouch();
  r.current = 1;
}

bool DBAPPEND(const Value&) {
  CallFrame frame("DBAPPEND");
  WorkArea* area = areaCurrent();
  if (area == nullptr) {
    raiseNoWorkarea("DBAPPEND");
    return false;
  }
  NETERR(false);
  return area->append();
}

void DBGOTOP() {
  CallFrame frame("DBGOTOP");
  if (WorkArea* area = areaCurrent()) {
    area->goTop();
  } else {
    raiseNoWorkarea("DBGOTOP");
  }
}

void DBSKIP(const Value& n) {
  CallFrame frame("DBSKIP");
  if (WorkArea* area = areaCurrent()) {
    // Anything that is not a number counts as 1, not just an absent argument.
    area->skip(n.isNumber() ? n.integer() : 1);
  } else {
    raiseNoWorkarea("DBSKIP");
  }
}

bool DBEOF() {
  const WorkArea* area = areaCurrent();
  return area == nullptr || area->eof();
}

bool BOF() {
  const WorkArea* area = areaCurrent();
  return area == nullptr || area->bof();
}

void DBEVAL(const std::function<void()>& block) {
  CallFrame frame("DBEVAL");
  if (WorkArea* area = areaCurrent()) {
    area->evalAll(block);
  } else {
    raiseNoWorkarea("DBEVAL");
  }
}

}  // namespace tav
