// The delimited source: buffered reading of a delimited text file, and the import.
#include "table/delim_area.h"

#include <algorithm>
#include <cstring>

#include "base/call_stack.h"
#include "base/settings.h"
#include "base/text.h"
#include "table/area_file_names.h"
#include "table/area_registry.h"
#include "table/table_state.h"

namespace tav {
namespace {

CutCounts& cutCounts() { return tableState().cuts; }

// How many of the n bytes from p come before the first byte c (taken as unsigned char):
// n when none is c.
std::size_t bytesBefore(const char* p, std::size_t n, int c) {
  const void* at = std::memchr(p, c, n);
  return at == nullptr ? n : static_cast<std::size_t>(static_cast<const char*>(at) - p);
}

char firstByte(const Value& v) { return v.isText() && !v.text().empty() ? v.text()[0] : '\0'; }

// The source's field numbers in the target, in source order: every field, or the listed
// names that the target has, in list order.
std::vector<std::size_t> pickFields(const WorkArea& target, const Value& names) {
  std::vector<std::size_t> picked;
  if (names.isArray() && !names.array().empty()) {
    picked.reserve(names.array().size());
    for (const Value& name : names.array()) {
      if (!name.isText()) continue;
      const int i = target.fieldIndex(textTrimBoth(name.text()));
      if (i >= 0) picked.push_back(static_cast<std::size_t>(i));
    }
    return picked;
  }
  picked.reserve(target.fieldCount());
  for (std::size_t i = 0; i < target.fieldCount(); ++i) picked.push_back(i);
  return picked;
}

// Pairs source field k with the target field picked[k], and decides how records copy.
TransferInfo transferPlan(WorkArea& target, const std::vector<std::size_t>& picked) {
  TransferInfo t;
  t.dest = &target;
  bool inOrder = picked.size() == target.fieldCount();  // the same fields in the same order
  t.pairs.reserve(picked.size());
  for (std::size_t k = 0; k < picked.size(); ++k) {
    t.pairs.emplace_back(k, picked[k]);
    inOrder = inOrder && picked[k] == k;
  }
  // The source holds every value in the target's own byte form: texts cut and padded to
  // the field, numbers as the target's encoder wrote them. Decoding such a number and
  // encoding it once more gives the same bytes (a whole number comes back whole; a
  // double rounded to the field's decimals and read back is the double nearest to that
  // text, which rounds to it again), so records copy whole. Stars and the blanks of a
  // field that a short line never reached are the exceptions, checked per record.
  t.wholeImage = inOrder;
  for (std::size_t i = 0; t.wholeImage && i < target.fieldCount(); ++i) {
    if (target.fields()[i].type == FieldType::kNumeric) t.numericFields.push_back(i);
  }
  return t;
}

// Frees the source's area and makes the target's current again, however the import ends.
class SourceAreaGuard {
 public:
  SourceAreaGuard(AreaNumber source, AreaNumber target) : source_(source), target_(target) {}
  ~SourceAreaGuard() {
    areaDiscard(source_);
    areaSelect(target_);
  }
  SourceAreaGuard(const SourceAreaGuard&) = delete;
  SourceAreaGuard& operator=(const SourceAreaGuard&) = delete;

 private:
  AreaNumber source_;
  AreaNumber target_;
};

}  // namespace

DelimArea::~DelimArea() = default;

bool DelimArea::open(const OpenInfo& info) {
  areaNumber_ = info.area;
  return delimOpen(info.fileName);
}

bool DelimArea::close() {
  // A source is only read: a failing close loses nothing.
  file_.close();
  positioned_ = false;
  return WorkArea::close();
}

Value DelimArea::info(AreaInfo what) const {
  switch (what) {
    case AreaInfo::kFullName:
      return Value(fileName_);
    case AreaInfo::kRecordLength:
      return Value(static_cast<std::int64_t>(recordLen_));
    case AreaInfo::kShared:
      return Value(true);
    case AreaInfo::kReadOnly:
      return Value(true);
    case AreaInfo::kHeaderLength:
      return Value(std::int64_t{0});
  }
  return {};
}

bool DelimArea::delimOpen(std::string_view name) {
  std::string full(name);
  if (!fsHasExtension(name) && settings().defaultExtensions) full += ".txt";
  ErrorRecord rec = driverError(kGenOpen, kSubTableOpen, kCanRetry | kCanDefault);
  const std::uint16_t flags =
      OPEN_READ | SHARE_DENYNONE | EXT_DEFAULTS | EXT_SHARED_LOCKS | EXT_COPY_NAME;
  file_ = openTableFile(full, flags, rec, fileName_);
  if (!file_.isOpen()) return false;
  alias_ = areaDefaultAlias(full);

  lineEnd_ = "\r\n";
  image_.assign(recordLen_, kDbfBlank);
  // Room for the longest line whose values all fit: each value with its separator, a
  // pair of quotes around each character value, and the line end.
  std::size_t size = lineEnd_.size();
  for (const FieldDef& f : fields_) {
    size += f.length + 1u;
    if (f.type == FieldType::kCharacter) size += 2;
  }
  buffer_.assign(size, '\0');
  CutCounts& cuts = cutCounts();
  cuts.names.clear();
  for (const FieldDef& f : fields_) cuts.names.push_back(f.name);
  cuts.counts.assign(fields_.size(), 0);
  countFrom_ = 0;
  bufOffset_ = 0;
  bufCount_ = 0;
  bufIndex_ = 0;
  return delimGoTop();
}

void DelimArea::delimSetDelimiters(const Value& choice) {
  if (choice.isText()) {
    const std::string upper = textUpper(choice.text());
    if (upper == "BLANK" || upper == "PIPE" || upper == "TAB") {
      quote_ = '\0';
      separator_ = upper == "BLANK" ? ' ' : upper == "PIPE" ? '|' : '\t';
    } else {
      quote_ = firstByte(choice);
    }
    return;
  }
  if (!choice.isArray()) return;
  const Array& list = choice.array();
  if (!list.empty() && list[0].isText()) quote_ = firstByte(list[0]);
  if (list.size() > 1 && firstByte(list[1]) != '\0') separator_ = firstByte(list[1]);
}

int DelimArea::delimNextChar() {
  const auto lineEndLen = static_cast<std::uint32_t>(lineEnd_.size());
  // Nearly every byte leaves here: no refill can be due, and it cannot start the line
  // end, which is never empty.
  if (bufIndex_ + lineEndLen < bufCount_ && buffer_[bufIndex_] != lineEnd_[0]) {
    return static_cast<unsigned char>(buffer_[bufIndex_++]);
  }
  const auto size = static_cast<std::uint32_t>(buffer_.size());
  // Refill only while the last fill was full (or there is none): a short fill reached
  // the end of the file. A fill whose last byte is 0x1A keeps that byte out, so that a
  // 0x1A in the middle of the file is read again by the next fill and only one at the
  // very end of the file is dropped.
  if (bufIndex_ + lineEndLen >= bufCount_ && (bufCount_ == 0 || bufCount_ + 1 >= size)) {
    const std::uint32_t unread = bufCount_ - bufIndex_;
    std::memmove(buffer_.data(), buffer_.data() + bufIndex_, unread);
    bufOffset_ += bufIndex_;
    bufIndex_ = 0;
    std::uint32_t got = 0;
    if (size > unread) {
      got = fsReadAt(file_.get(), buffer_.data() + unread, size - unread, bufOffset_ + unread);
    }
    bufCount_ = unread + got;
    if (got > 0 && static_cast<unsigned char>(buffer_[bufCount_ - 1]) == kDbfEofByte) --bufCount_;
  }
  const std::uint32_t left = bufCount_ - bufIndex_;
  // Compared byte by byte: the first byte decides almost every time, and a library
  // call per byte of the file would cost more than the reading.
  bool lineEnd = left >= lineEndLen;
  for (std::uint32_t k = 0; lineEnd && k < lineEndLen; ++k) {
    lineEnd = buffer_[bufIndex_ + k] == lineEnd_[k];
  }
  if (lineEnd) {
    bufIndex_ += lineEndLen;
    nextOffset_ = bufOffset_ + bufIndex_;
    hasNext_ = true;
    return kDelimLineEnd;
  }
  if (left > 0) return static_cast<unsigned char>(buffer_[bufIndex_++]);
  hasNext_ = false;
  return kDelimEndOfFile;
}

void DelimArea::blankImage() { image_.assign(recordLen_, kDbfBlank); }

// How many bytes from the index on delimNextChar would hand out one by one as plain
// bytes: none is stop (a byte value, or -1 for none) or the line end's first byte, and
// none lies where a refill could be due. Callers take such a run at once, which reads
// exactly what the byte-by-byte calls would, without a call per byte; a shorter run is
// no error, since the callers go on byte by byte after it and take the next run.
//
// The scans are memchr's, which takes many bytes per step: most of an export is long
// values and the rest of lines that no field keeps (dozens of columns, an abstract). The
// stop, which ends nearly every value well before the line does, is looked for first and
// only so far ahead that passing over a line end before it wastes little.
std::uint32_t DelimArea::plainRun(int stop) const {
  constexpr std::size_t kStopLookAhead = 512;
  const auto lineEndLen = static_cast<std::uint32_t>(lineEnd_.size());
  if (bufIndex_ + lineEndLen >= bufCount_) return 0;
  const char* from = buffer_.data() + bufIndex_;
  const char lineEndFirst = lineEnd_.empty() ? '\0' : lineEnd_[0];
  // Every value asks once more where the byte at the index ends the run (the separator
  // after a closing quote): that needs no search.
  if (*from == lineEndFirst || static_cast<unsigned char>(*from) == stop) return 0;
  std::size_t n = bufCount_ - lineEndLen - bufIndex_;
  if (stop >= 0) n = bytesBefore(from, std::min(n, kStopLookAhead), stop);
  return static_cast<std::uint32_t>(bytesBefore(from, n, lineEndFirst));
}

// Reads one value into its field; ch holds the first byte after the blanks and, on
// return, the byte that ended the value. False when the value ended the line.
bool DelimArea::readValue(std::size_t index, int& ch) {
  const FieldDef& field = fields_[index];
  const int separator = static_cast<unsigned char>(separator_);
  int stop = separator;
  if (quote_ != '\0' && ch == static_cast<unsigned char>(quote_)) {
    stop = ch;
    ch = delimNextChar();
  }
  char* out = image_.data() + field.offset;
  std::size_t n = 0;
  if (field.type == FieldType::kCharacter) {
    bool cut = false;
    while (ch >= 0 && ch != stop) {
      if (n < field.length) {
        out[n++] = static_cast<char>(ch);
      } else {
        cut = true;
      }
      const std::uint32_t run = plainRun(stop);
      const std::size_t kept = std::min<std::size_t>(run, field.length - n);
      std::memcpy(out + n, buffer_.data() + bufIndex_, kept);
      cut = cut || kept < run;
      n += kept;
      bufIndex_ += run;
      ch = delimNextChar();
    }
    if (cut && counting_) ++cutCounts().counts[index];
  } else {
    char text[kDbfMaxNumericWidth];
    while (ch >= 0 && ch != stop && n < field.length) {
      text[n++] = static_cast<char>(ch);
      ch = delimNextChar();
    }
    dbfEncodeNumber(dbfDecodeNumber(std::string_view(text, n), field.decimals), field.length,
                    field.decimals, out);
  }
  // A closing quote, or the byte after a full number: the rest up to the separator goes.
  while (ch >= 0 && ch != separator) {
    bufIndex_ += plainRun(separator);
    ch = delimNextChar();
  }
  return ch >= 0;
}

void DelimArea::delimReadRecord() {
  if (recOffset_ >= bufOffset_ && recOffset_ < bufOffset_ + bufCount_) {
    bufIndex_ = static_cast<std::uint32_t>(recOffset_ - bufOffset_);
  } else {
    bufOffset_ = recOffset_;
    bufCount_ = 0;
    bufIndex_ = 0;
  }
  blankImage();
  counting_ = recOffset_ >= countFrom_;
  if (counting_) countFrom_ = recOffset_ + 1;
  hasNext_ = false;
  bool consumed = false;
  int ch = 0;
  bool lineOpen = true;
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    do {
      ch = delimNextChar();
      consumed = consumed || ch != kDelimEndOfFile;
    } while (ch == ' ');
    if (!readValue(i, ch)) {
      lineOpen = false;
      break;
    }
  }
  // Values beyond the last field are dropped up to the line end.
  while (lineOpen) {
    if (const std::uint32_t run = plainRun(-1); run > 0) {
      bufIndex_ += run;
      consumed = true;
    }
    ch = delimNextChar();
    consumed = consumed || ch != kDelimEndOfFile;
    lineOpen = ch >= 0;
  }
  positioned_ = consumed;
  eof_ = !consumed;
}

bool DelimArea::delimGoTop() {
  top_ = true;
  recNo_ = 1;
  recOffset_ = 0;
  delimReadRecord();
  bof_ = eof_;
  return true;
}

bool DelimArea::delimSkip() {
  if (!hasNext_) {
    positioned_ = false;
    eof_ = true;
    blankImage();
    return true;
  }
  ++recNo_;
  recOffset_ = nextOffset_;
  delimReadRecord();
  return true;
}

bool DelimArea::goTop() { return delimGoTop(); }

bool DelimArea::skipRaw(std::int64_t n) {
  if (n < 0) return false;  // the source is read front to back only
  if (n == 0) {
    delimReadRecord();
    return true;
  }
  bof_ = false;
  for (std::int64_t i = 0; i < n && !eof_; ++i) delimSkip();
  return true;
}

bool DelimArea::getRec(std::string_view& image) {
  image = image_;
  return true;
}

bool DelimArea::getValue(std::size_t index, Value& out) {
  if (index >= fields_.size()) return false;
  const FieldDef& f = fields_[index];
  dbfDecodeField(f, std::string_view(image_.data() + f.offset, f.length), out);
  return true;
}

// ===== The import =====

Value __DBDELIM(const Value& exportFlag, const Value& file, const Value& delimiter,
                const Value& fields, const Value& forCond, const Value& whileCond,
                const Value& next, const Value& record, const Value& rest, const Value& codePage) {
  CallFrame frame("__DBDELIM");
  if (exportFlag.isLogical() && exportFlag.logical()) return Value(false);
  return __DBAPP(file, fields, forCond, whileCond, next, record, rest, Value(kDelimDriver), Value(),
                 codePage, delimiter);
}

Value __DBAPP(const Value& file, const Value& fields, const Value& forCond, const Value& whileCond,
              const Value& next, const Value& record, const Value& rest, const Value& driver,
              const Value& connection, const Value& codePage, const Value& delimiter) {
  CallFrame frame("__DBAPP");
  WorkArea* target = areaCurrent();
  if (target == nullptr) {
    areaCommandError(kGenNoWorkarea, kSubCmdNoTable, "APPEND FROM");
    return {};
  }
  // Scopes, connections and code pages are not carried out: refused rather than
  // ignored, so that no caller imports every record believing it imported a few.
  const bool restGiven = rest.isLogical() ? rest.logical() : !rest.isNil();
  if (!forCond.isNil() || !whileCond.isNil() || !next.isNil() || !record.isNil() || restGiven ||
      !connection.isNil() || !codePage.isNil()) {
    areaCommandError(kGenArgument, kSubCmdArgument, "__DBAPP");
    return Value(false);
  }
  if (driver.isText() && textUpper(driver.text()) != kDelimDriver) {
    areaCommandError(kGenArgument, kSubCmdDriver, "__DBAPP");
    return Value(false);
  }
  if (!file.isText() || file.text().empty()) {
    areaCommandError(kGenArgument, kSubCmdArgument, "__DBAPP");
    return Value(false);
  }
  const std::vector<std::size_t> picked = pickFields(*target, fields);
  auto source = std::make_unique<DelimArea>();
  DelimArea& src = *source;  // the import's source, owned by the registry once placed
  src.setFieldExtent(picked.size());
  for (const std::size_t i : picked) src.addField(target->fields()[i]);

  const AreaNumber targetNo = target->areaNumber();
  const AreaNumber sourceNo = areaFirstFree();
  areaPlace(sourceNo, std::move(source));
  SourceAreaGuard guard(sourceNo, targetNo);
  areaSelect(sourceNo);
  OpenInfo info;
  info.fileName = file.text();
  info.area = sourceNo;
  info.shared = true;
  info.readOnly = true;
  if (!src.open(info)) return Value(false);
  if (!delimiter.isNil()) src.delimSetDelimiters(delimiter);

  TransferInfo t = transferPlan(*target, picked);
  return Value(src.trans(t));
}

std::uint32_t delimCutCount(std::string_view fieldName) {
  const CutCounts& cuts = cutCounts();
  for (std::size_t i = 0; i < cuts.names.size(); ++i) {
    if (cuts.names[i] == fieldName) return cuts.counts[i];
  }
  return 0;
}

}  // namespace tav
