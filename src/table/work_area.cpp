// The work-area base: fields, record-pointer flags and the operations every kind of
// table answers, with the transfer of records from one area to another.
#include "table/work_area.h"

#include <algorithm>
#include <optional>

#include "base/file_io.h"
#include "base/text.h"
#include "console/keyboard.h"
#include "table/area_registry.h"

namespace tav {
namespace {

// Records between two key polls of a transfer: often enough for the cancel key to feel
// immediate, rare enough to cost nothing measurable.
constexpr std::uint32_t kPollEvery = 256;
// A table that a crash or a kill leaves in the middle of an import counts at most this
// many records fewer than it holds: its header is brought up to date this often.
constexpr std::uint32_t kHeaderEvery = 1000;

// The target's records so far written and counted in its header, with its end byte: the
// file on disk then opens as the table it is, whatever ends the run before the close.
// A failure has raised its error; the import goes on only when the answer allowed it.
void keepHeaderCurrent(WorkArea& dest) {
  if (dest.goCold()) dest.writeHeader();
}

// Whether a whole-image copy may take the record's numbers as they stand: none holds
// stars (the first byte) or blanks (the last byte of a field never filled).
bool numbersCopy(std::string_view image, const std::vector<FieldDef>& fields,
                 const std::vector<std::size_t>& numeric) {
  for (const std::size_t i : numeric) {
    const FieldDef& f = fields[i];
    if (f.length == 0 || std::size_t{f.offset} + f.length > image.size()) return false;
    if (image[f.offset] == '*' || image[f.offset + f.length - 1] == kDbfBlank) return false;
  }
  return true;
}

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool aliasCharsValid(std::string_view alias) {
  alias = textTrim(alias);
  if (alias.empty() || !(isLetter(alias[0]) || alias[0] == '_')) return false;
  return std::all_of(alias.begin(), alias.end(),
                     [](char c) { return isLetter(c) || isDigit(c) || c == '_'; });
}

}  // namespace

void areaCommandError(int genCode, int subCode, std::string_view operation, unsigned flags) {
  ErrorRecord rec = errNew("DBCMD", genCode, subCode, flags);
  rec.operation = std::string(operation);
  errLaunch(rec);
}

WorkArea::~WorkArea() = default;

bool WorkArea::skip(std::int64_t n) {
  top_ = bottom_ = false;
  return skipRaw(n) && skipFilter(n);
}

bool WorkArea::addField(const FieldDef& field) {
  const std::string_view name =
      textTrim(textSkipSpace(field.name).substr(0, kDbfMaxFieldNameInMemory));
  if (name.empty()) return false;
  if (recordLen_ + field.length > kDbfMaxRecordLen) return false;
  areaTouch();
  FieldDef f = field;
  f.name = textUpper(name);
  f.offset = static_cast<std::uint16_t>(recordLen_);
  recordLen_ += field.length;
  fields_.push_back(std::move(f));
  return true;
}

bool WorkArea::createFields(std::span<const FieldRow> structure) {
  // A record must be longer than one byte: the record count comes from the file size,
  // and a one-byte record (a table without fields, or with fields of no bytes only)
  // cannot be told from the end-of-file byte, so every close would add a record.
  // Fields of no bytes and tables without fields are refused as a bad length is.
  if (structure.empty()) {
    areaCommandError(kGenArgument, kSubCmdStructure, "DBCREATE");
    return false;
  }
  setFieldExtent(structure.size());
  for (const FieldRow& row : structure) {
    FieldDef f;
    f.name = row.name.text();
    // A length or decimals that no whole number holds (a structure table may carry any
    // number) is refused like a numeric width that no field can have.
    const std::optional<std::int64_t> rawLen = row.length.integerInRange();
    const std::optional<std::int64_t> rawDec = row.decimals.integerInRange();
    const std::int64_t len = std::max<std::int64_t>(rawLen.value_or(0), 0);
    const std::int64_t dec = std::max<std::int64_t>(rawDec.value_or(0), 0);
    f.length = static_cast<std::uint16_t>(len % 65536);
    const std::string& type = row.type.text();
    const char letter = type.empty() ? '\0' : textUpperByte(type[0]);
    const bool numeric = letter == 'N' && f.length <= kDbfMaxNumericWidth;
    if (!rawLen || !rawDec || (letter != 'C' && !numeric) || f.length == 0) {
      // The driver's other field kinds are not made by this system; they are refused
      // like an unknown letter, and so is a field of no bytes.
      areaCommandError(kGenArgument, kSubCmdStructure, "DBCREATE");
      return false;
    }
    if (numeric) {
      f.type = FieldType::kNumeric;
      f.decimals = static_cast<std::uint16_t>(std::min<std::int64_t>(dec, 0xFFFF));
    } else {
      f.type = FieldType::kCharacter;
    }
    if (!addField(f)) return false;
  }
  return true;
}

std::string WorkArea::fieldName(std::size_t index) const {
  return index < fields_.size() ? fields_[index].name : std::string();
}

bool WorkArea::setFieldExtent(std::size_t count) {
  fields_.reserve(count);
  return true;
}

bool WorkArea::close() {
  alias_.clear();
  return true;
}

bool WorkArea::create(const OpenInfo& info) { return WorkArea::open(info); }

bool WorkArea::newArea() {
  areaTouch();
  alias_.clear();
  fields_.clear();
  recordLen_ = 1;
  bof_ = eof_ = found_ = top_ = bottom_ = false;
  return true;
}

bool WorkArea::open(const OpenInfo& info) {
  areaNumber_ = info.area;
  const std::string_view alias = textTrim(info.alias);
  if (alias.empty()) {
    alias_.clear();
    return true;
  }
  if (!aliasCharsValid(alias)) {
    areaCommandError(kGenAliasChars, kSubCmdAliasChars, info.alias, kCanDefault);
    return false;
  }
  const AreaNumber holder = areaByAlias(alias);
  if ((holder != 0 && holder != areaNumber_) || areaByLetter(alias) != 0) {
    areaCommandError(kGenAliasInUse, kSubCmdAliasInUse, info.alias, kCanDefault);
    return false;
  }
  alias_ = textUpper(alias);
  return true;
}

bool WorkArea::release() {
  areaTouch();
  fields_.clear();
  fields_.shrink_to_fit();
  return true;
}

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
    ++done;
    if (done % kPollEvery == 0) keyPoll();
    if (done % kHeaderEvery == 0) keepHeaderCurrent(*t.dest);
    if (!skip(1)) return false;
  }
  keepHeaderCurrent(*t.dest);
  return true;
}

bool WorkArea::transRec(TransferInfo& t) {
  WorkArea& dest = *t.dest;
  if (!dest.append()) return false;
  bool ok = true;
  bool copied = false;
  if (t.wholeImage) {
    std::string_view image;
    ok = getRec(image);
    if (ok && numbersCopy(image, dest.fields(), t.numericFields)) {
      ok = dest.putRec(image);
      copied = true;
    }
  }
  if (ok && !copied) {
    t.values.resize(t.pairs.size());
    for (std::size_t k = 0; ok && k < t.pairs.size(); ++k) {
      const auto [from, to] = t.pairs[k];
      ok = getValue(from, t.values[k]) && dest.putValue(to, t.values[k]);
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

OwnedFile WorkArea::openTableFile(std::string_view name, std::uint16_t flags, ErrorRecord& rec,
                                  std::string& fullName) {
  OwnedFile file;
  errRetryWith(
      [&] {
        std::string completed;
        file = OwnedFile(fsExtOpen(name, std::nullopt, flags, std::nullopt, &rec, &completed));
        if (file.isOpen()) {
          fullName = completed.empty() ? rec.fileName : completed;
          return true;
        }
        rec.osCode = fsError();
        return false;
      },
      [&] { return error(rec); });
  return file;
}

}  // namespace tav
