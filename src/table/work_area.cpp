// The work-area base class, the registry of open areas, and the operations by name.
#include "table/work_area.h"

#include <algorithm>
#include <map>
#include <optional>

#include "base/call_stack.h"
#include "base/file_io.h"
#include "base/memvar.h"
#include "base/settings.h"
#include "base/text.h"
#include "console/keyboard.h"
#include "table/dbf_area.h"
#include "table/delim_area.h"

namespace tav {
namespace {

// Records between two key polls of a transfer: often enough for the cancel key to feel
// immediate, rare enough to cost nothing measurable.
constexpr std::uint32_t kPollEvery = 256;

struct AreaRegistry {
  AreaNumber current = 1;
  std::map<AreaNumber, std::unique_ptr<WorkArea>> areas;  // ascending area numbers
  bool openedSinceCloseAll = false;
};

AreaRegistry& registry() {
  static AreaRegistry r;
  return r;
}

bool isBlankOrTab(char c) { return c == ' ' || c == '\t'; }
bool isLeadingSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view trimTrailingBlanks(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// A single letter A to K or M (either case), followed by nothing or blanks: the names
// that always designate an area.
int areaLetter(std::string_view s) {
  s = trimTrailingBlanks(s);
  if (s.size() != 1) return 0;
  const char c = textUpperByte(s[0]);
  if (c >= 'A' && c <= 'K') return c - 'A' + 1;
  if (c == 'M') return kAreaFirstFree;
  return 0;
}

bool aliasCharsValid(std::string_view alias) {
  alias = trimTrailingBlanks(alias);
  if (alias.empty() || !(isLetter(alias[0]) || alias[0] == '_')) return false;
  return std::all_of(alias.begin(), alias.end(),
                     [](char c) { return isLetter(c) || isDigit(c) || c == '_'; });
}

bool driverKnown(std::string_view upperName) {
  return upperName == kDbfDriver || upperName == kDelimDriver;
}

std::unique_ptr<WorkArea> areaMake(std::string_view driver) {
  if (driver == kDelimDriver) return std::make_unique<DelimArea>();
  return std::make_unique<DbfArea>();
}

// Launches a DBCMD record that names the failing operation.
void raiseCommand(int genCode, int subCode, std::string_view operation, unsigned flags = 0) {
  ErrorRecord rec = errNew("DBCMD", genCode, subCode, flags);
  rec.operation = std::string(operation);
  errLaunch(rec);
}

void raiseNoWorkarea(std::string_view operation) { raiseCommand(kGenNoWorkarea, 2001, operation); }

// Resolves a text argument of DBSELECTAREA; 0 stands for the first free area.
// Returns false when it names an alias that no area bears.
bool resolveAreaText(std::string_view text, std::uint32_t& number) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  text.remove_prefix(i);
  if (!text.empty() && isDigit(text[0])) {
    std::uint32_t n = 0;
    for (std::size_t k = 0; k < text.size() && isDigit(text[k]); ++k) {
      n = std::min<std::uint32_t>(n * 10 + static_cast<std::uint32_t>(text[k] - '0'), 1u << 20);
    }
    number = n;
    return true;
  }
  if (const int letter = areaLetter(text)) {
    number = static_cast<std::uint32_t>(letter);
    return true;
  }
  std::size_t end = 0;
  while (end < text.size() && !isBlankOrTab(text[end])) ++end;
  number = areaByAlias(text.substr(0, end));
  return number != 0;
}

Value readField(WorkArea& area, std::size_t index) {
  Value v;
  area.getValue(index, v);
  return v;
}

}  // namespace

// ---- WorkArea ----

WorkArea::~WorkArea() = default;

bool WorkArea::bof() const { return bof_; }
bool WorkArea::eof() const { return eof_; }
bool WorkArea::found() const { return found_; }
bool WorkArea::goTo(std::uint32_t) { return false; }
bool WorkArea::goTop() { return false; }

bool WorkArea::skip(std::int64_t n) {
  top_ = bottom_ = false;
  return skipRaw(n) && skipFilter(n);
}

bool WorkArea::skipFilter(std::int64_t) { return true; }
bool WorkArea::skipRaw(std::int64_t) { return false; }

bool WorkArea::addField(const FieldDef& field) {
  std::string_view name = field.name;
  while (!name.empty() && isLeadingSpace(name.front())) name.remove_prefix(1);
  name = trimTrailingBlanks(name.substr(0, kDbfMaxFieldNameInMemory));
  if (name.empty()) return false;
  if (recordLen_ + field.length > kDbfMaxRecordLen) return false;
  FieldDef f = field;
  f.name = textUpper(name);
  f.offset = static_cast<std::uint16_t>(recordLen_);
  recordLen_ += field.length;
  fields_.push_back(std::move(f));
  return true;
}

bool WorkArea::append() { return false; }

bool WorkArea::createFields(const Array& structure) {
  setFieldExtent(structure.size());
  for (const Value& row : structure) {
    const Array& r = row.array();
    FieldDef f;
    f.name = r[0].text();
    const std::int64_t len = std::max<std::int64_t>(r[2].integer(), 0);
    const std::int64_t dec = std::max<std::int64_t>(r[3].integer(), 0);
    f.length = static_cast<std::uint16_t>(len % 65536);
    const std::string& type = r[1].text();
    const char letter = type.empty() ? '\0' : textUpperByte(type[0]);
    if (letter == 'C') {
      f.type = FieldType::kCharacter;
    } else if (letter == 'N' && f.length <= kDbfMaxNumericWidth) {
      f.type = FieldType::kNumeric;
      f.decimals = static_cast<std::uint16_t>(std::min<std::int64_t>(dec, 0xFFFF));
    } else {
      // The driver's other field kinds are not made by this system; they are refused
      // like an unknown letter.
      raiseCommand(kGenArgument, 1014, "DBCREATE");
      return false;
    }
    if (!addField(f)) return false;
  }
  return true;
}

std::size_t WorkArea::fieldCount() const { return fields_.size(); }

std::string WorkArea::fieldName(std::size_t index) const {
  return index < fields_.size() ? fields_[index].name : std::string();
}

bool WorkArea::flush() { return true; }
bool WorkArea::getRec(std::string_view&) { return false; }
bool WorkArea::getValue(std::size_t, Value&) { return false; }
bool WorkArea::goCold() { return true; }
bool WorkArea::goHot() { return false; }
bool WorkArea::putRec(std::string_view) { return false; }
bool WorkArea::putValue(std::size_t, const Value&) { return false; }
std::uint32_t WorkArea::recCount() const { return 0; }
std::uint32_t WorkArea::recNo() const { return 0; }

bool WorkArea::setFieldExtent(std::size_t count) {
  fields_.reserve(count);
  return true;
}

const std::string& WorkArea::alias() const { return alias_; }

bool WorkArea::close() {
  alias_.clear();
  return true;
}

bool WorkArea::create(const OpenInfo& info) { return WorkArea::open(info); }

Value WorkArea::info(AreaInfo) const { return {}; }

bool WorkArea::newArea() {
  alias_.clear();
  fields_.clear();
  recordLen_ = 1;
  bof_ = eof_ = found_ = top_ = bottom_ = false;
  return true;
}

bool WorkArea::open(const OpenInfo& info) {
  areaNumber_ = info.area;
  const std::string_view alias = trimTrailingBlanks(info.alias);
  if (alias.empty()) {
    alias_.clear();
    return true;
  }
  if (!aliasCharsValid(alias)) {
    raiseCommand(kGenAliasChars, 1010, info.alias, kCanDefault);
    return false;
  }
  const AreaNumber holder = areaByAlias(alias);
  if ((holder != 0 && holder != areaNumber_) || areaLetter(alias) != 0) {
    raiseCommand(kGenAliasInUse, 1011, info.alias, kCanDefault);
    return false;
  }
  alias_ = textUpper(alias);
  return true;
}

bool WorkArea::release() {
  fields_.clear();
  fields_.shrink_to_fit();
  return true;
}

std::string_view WorkArea::sysName() const { return {}; }

bool WorkArea::evalAll(const std::function<void()>& block) {
  if (!goTop()) return false;
  while (!eof()) {
    block();
    if (!skip(1)) return false;
  }
  return true;
}

bool WorkArea::trans(TransferInfo& t) {
  if (!goTop()) return false;
  std::uint32_t done = 0;
  while (!eof()) {
    if (!transRec(t)) return false;
    if (++done % kPollEvery == 0) keyPoll();
    if (!skip(1)) return false;
  }
  return true;
}

bool WorkArea::transRec(TransferInfo& t) {
  WorkArea& dest = *t.dest;
  if (!dest.append()) return false;
  bool ok = true;
  if (t.wholeImage) {
    std::string_view image;
    ok = getRec(image) && dest.putRec(image);
  } else {
    for (const auto& [from, to] : t.pairs) {
      Value v;
      ok = getValue(from, v) && dest.putValue(to, v);
      if (!ok) break;
    }
  }
  if (ok) return true;
  // A record that could not be filled stays in the table, marked deleted.
  std::string_view image;
  if (dest.getRec(image) && !image.empty()) {
    std::string marked(image);
    marked[0] = kDbfDeletedFlag;
    dest.putRec(marked);
  }
  return false;
}

ErrorAnswer WorkArea::error(ErrorRecord& rec) { return errLaunch(rec); }

bool WorkArea::readHeader() { return false; }
bool WorkArea::writeHeader() { return false; }

int WorkArea::fieldIndex(std::string_view name) const {
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    const std::string& f = fields_[i].name;
    if (f.size() != name.size()) continue;
    bool same = true;
    for (std::size_t k = 0; k < f.size() && same; ++k) same = f[k] == textUpperByte(name[k]);
    if (same) return static_cast<int>(i);
  }
  return -1;
}

ErrorRecord WorkArea::driverError(int genCode, int subCode, unsigned flags) const {
  return errNew(sysName(), genCode, subCode, flags);
}

// ---- Registry ----

WorkArea* areaCurrent() { return areaAt(registry().current); }

WorkArea* areaAt(AreaNumber n) {
  auto& areas = registry().areas;
  auto it = areas.find(n);
  return it == areas.end() ? nullptr : it->second.get();
}

AreaNumber areaFirstFree() {
  AreaNumber n = 1;
  for (const auto& [number, area] : registry().areas) {
    if (number != n) break;
    ++n;
  }
  return n;
}

void areaSelect(AreaNumber n) {
  registry().current = (n == 0 || n == kAreaFirstFree) ? areaFirstFree() : n;
}

WorkArea& areaPlace(AreaNumber n, std::unique_ptr<WorkArea> area) {
  area->setAreaNumber(n);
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
  std::unique_ptr<WorkArea> area = std::move(it->second);
  areas.erase(it);
  area->close();
  area->release();
}

void areaDiscard(AreaNumber n) { registry().areas.erase(n); }

AreaNumber areaByAlias(std::string_view name) {
  const std::string upper = textUpper(trimTrailingBlanks(name));
  if (upper.empty()) return 0;
  for (const auto& [number, area] : registry().areas) {
    if (area->alias() == upper) return number;
  }
  return 0;
}

void areaReset() {
  DBCLOSEALL();
  registry().current = 1;
}

// ---- Operations by name ----

void DBSELECTAREA(const Value& area) {
  CallFrame frame("DBSELECTAREA");
  if (area.isNumber()) {
    const std::int64_t n = area.integer();
    areaSelect((n >= 1 && n <= kAreaLast) ? static_cast<AreaNumber>(n) : kAreaFirstFree);
    return;
  }
  if (!area.isText()) return;
  ErrorRecord rec = errNew("BASE", kGenNoAlias, 1002, kCanRetry);
  rec.operation = area.text();
  for (;;) {
    std::uint32_t n = 0;
    if (resolveAreaText(area.text(), n)) {
      areaSelect(n > kAreaFirstFree ? kAreaFirstFree : static_cast<AreaNumber>(n));
      return;
    }
    if (errLaunch(rec) != ErrorAnswer::kRetry) return;
  }
}

int SELECT() { return registry().current; }

bool USED() { return areaCurrent() != nullptr; }

bool DBUSEAREA(const Value& newArea, const Value& driver, const Value& file, const Value& alias,
               const Value& shared, const Value& readOnly) {
  CallFrame frame("DBUSEAREA");
  if (newArea.isLogical() && newArea.logical()) {
    areaSelect(kAreaFirstFree);
  } else if (USED()) {
    areaClose(registry().current);
  }
  NETERR(false);
  const std::string driverName = driver.isText()
                                     ? textUpper(std::string_view(driver.text()).substr(0, 31))
                                     : std::string(kDbfDriver);
  if (!driverKnown(driverName)) {
    raiseCommand(kGenArgument, 1015, "DBUSEAREA");
    return false;
  }
  if (!file.isText() || file.text().empty()) {
    raiseCommand(kGenArgument, 1005, "DBUSEAREA");
    return false;
  }
  OpenInfo info;
  info.fileName = file.text();
  if (alias.isText()) {
    info.alias = alias.text();
  } else {
    info.alias = textUpper(trimTrailingBlanks(areaBaseName(file.text())).substr(0, 63));
  }
  info.area = registry().current;
  info.shared = shared.isLogical() ? shared.logical() : !settings().exclusive;
  info.readOnly = readOnly.isLogical() && readOnly.logical();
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

// ---- Field values by name ----

namespace {

// What a name designates: a field of the current table, or a working value.
struct Resolved {
  WorkArea* area = nullptr;
  std::size_t field = 0;
  const Value* working = nullptr;
};

// Looks the name up among the current table's fields and, for a plain name, the working
// values, repeating while the handler answers retry; nothing is found after any other
// answer. The error record is made only when the lookup fails, since reads by name run
// for every field of every record.
Resolved resolveName(std::string_view name, bool plainName) {
  std::optional<ErrorRecord> rec;
  for (;;) {
    if (WorkArea* area = areaCurrent()) {
      const int i = area->fieldIndex(name);
      if (i >= 0) return {area, static_cast<std::size_t>(i), nullptr};
    }
    if (plainName) {
      if (const Value* v = memvarFind(name)) return {nullptr, 0, v};
    }
    if (!rec) {
      rec = errNew("BASE", kGenNoVariable, 1003, kCanRetry);
      rec->operation = std::string(name);
    }
    if (errLaunch(*rec) != ErrorAnswer::kRetry) return {};
  }
}

}  // namespace

Value fieldRead(std::string_view name) {
  const Resolved r = resolveName(name, true);
  if (r.area != nullptr) return readField(*r.area, r.field);
  return r.working != nullptr ? *r.working : Value();
}

Value fieldGet(std::string_view name) {
  const Resolved r = resolveName(name, false);
  return r.area != nullptr ? readField(*r.area, r.field) : Value();
}

void fieldAssign(std::string_view name, const Value& value) {
  const Resolved r = resolveName(name, false);
  if (r.area != nullptr) r.area->putValue(r.field, value);
}

// ---- Names ----

std::string_view areaBaseName(std::string_view file) {
  file = fsLastComponent(file);
  const std::size_t dot = file.rfind('.');
  return (dot == std::string_view::npos || dot == 0) ? file : file.substr(0, dot);
}

}  // namespace tav
