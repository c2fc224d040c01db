// The dBASE table area: creating, opening, reading and writing a table file.
//
// Sections: the date source; file-level helpers (open, header, descriptors, records);
// creation and opening; record pointer and buffer; field values; close and flush.
#include "table/dbf_area.h"
#include "table/dbf_area_testing.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "base/process.h"
#include "base/text.h"
#include "table/table_state.h"

namespace tav {
namespace {

constexpr std::uint16_t kOpenFlags = EXT_DEFAULTS | EXT_SHARED_LOCKS | EXT_COPY_NAME;

DbfDate localDate() {
  const LocalTime t = procLocalTime();
  return DbfDate{t.year, t.month, t.day};
}

DbfDateSource& dateSource() { return tableState().dateSource; }

// The name with ".dbf" added when its last component has no extension.
std::string completeTableName(std::string_view name) {
  std::string full(name);
  if (!fsHasExtension(name)) full += ".dbf";
  return full;
}

// The field of one descriptor: its name up to the first NUL without leading blanks, and
// its kind and size. False for a type letter the driver does not know (lower case too),
// and for a length of 0 (see WorkArea::createFields).
bool decodeDescriptor(const std::uint8_t* d, FieldDef& f) {
  const char* raw = reinterpret_cast<const char*>(d + kDbfDescName);
  const std::string_view name(
      raw, static_cast<std::size_t>(std::find(raw, raw + kDbfNameMax, '\0') - raw));
  f.name = std::string(textSkipSpace(name));
  switch (d[kDbfDescType]) {
    case 'C':
      f.type = FieldType::kCharacter;
      f.length = dbfGetLe16(d + kDbfDescLength);
      return f.length > 0;
    case 'N':
      f.type = FieldType::kNumeric;
      f.length = d[kDbfDescLength];
      f.decimals = d[kDbfDescDecimals];
      return f.length > 0;
    default:
      return false;
  }
}

}  // namespace

DbfDateSource dbfSetDateSource(DbfDateSource source) { return std::exchange(dateSource(), source); }

DbfDate dbfToday() {
  const DbfDateSource source = dateSource();
  return source != nullptr ? source() : localDate();
}

// ===== File-level helpers =====

DbfArea::~DbfArea() = default;

ErrorRecord DbfArea::fileError(int genCode, int subCode, unsigned flags) const {
  ErrorRecord rec = driverError(genCode, subCode, flags);
  rec.fileName = fileName_;
  rec.osCode = fsError();
  return rec;
}

std::uint64_t DbfArea::recordOffset(std::uint32_t recNo) const {
  return headerLen_ + static_cast<std::uint64_t>(recNo - 1) * recordLen_;
}

std::uint32_t DbfArea::countFromFileSize(std::uint64_t size) const {
  if (size <= headerLen_) return 0;
  const std::uint64_t n = (size - headerLen_) / recordLen_;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(n, 0xFFFFFFFFu));
}

bool DbfArea::openFile(std::string_view name, std::uint16_t flags, ErrorRecord& rec) {
  file_ = openTableFile(name, flags, rec, fileName_);
  return file_.isOpen();
}

DbfArea::LoadResult DbfArea::loadHeader(ErrorRecord& rec) {
  if (fsReadAt(file_.get(), header_, kDbfHeaderSize, 0) != kDbfHeaderSize) {
    rec = fileError(kGenRead, kSubTableRead, kCanRetry | kCanDefault);
    return LoadResult::kRetryable;
  }
  if (!dbfVersionKnown(header_[kDbfHdrVersion])) {
    rec = fileError(kGenCorruption, kSubTableCorrupt, kCanRetry | kCanDefault);
    return LoadResult::kRetryable;
  }
  headerLen_ = dbfGetLe16(header_ + kDbfHdrHeaderLen);
  // A header too short for its terminator, or longer than the file, gives no
  // meaningful fields or records: refused before anything is read from it.
  const std::uint64_t size = fsSeek(file_.get(), 0, kSeekEnd);
  if (headerLen_ < dbfHeaderLength(0) || size < headerLen_) {
    rec = fileError(kGenCorruption, kSubTableCorrupt, kCanRetry | kCanDefault);
    rec.osCode = 0;
    return LoadResult::kRetryable;
  }
  return LoadResult::kOk;
}

DbfArea::LoadResult DbfArea::loadFields(ErrorRecord& rec) {
  std::size_t count = (headerLen_ - kDbfHeaderSize) / kDbfDescriptorSize;
  std::vector<std::uint8_t> desc(count * kDbfDescriptorSize);
  if (count > 0 && fsReadAt(file_.get(), desc.data(), static_cast<std::uint32_t>(desc.size()),
                            kDbfHeaderSize) != desc.size()) {
    rec = fsError() != kFsOk ? fileError(kGenRead, kSubTableRead, kCanRetry | kCanDefault)
                             : fileError(kGenCorruption, kSubTableCorrupt, kCanRetry | kCanDefault);
    return LoadResult::kRetryable;
  }
  if (count > 0 && desc[0] == kDbfHeaderEnd) count = 0;
  for (std::size_t i = 1; i < count; ++i) {
    if (desc[i * kDbfDescriptorSize] == kDbfHeaderEnd) {
      count = i;
      break;
    }
  }
  if (headerLen_ < dbfHeaderLength(count)) {
    rec = fileError(kGenCorruption, kSubTableCorrupt, kCanRetry | kCanDefault);
    rec.osCode = 0;
    return LoadResult::kRetryable;
  }
  WorkArea::newArea();
  setFieldExtent(count);
  if (count == 0) {
    // No field: a record would be its deletion flag alone (see WorkArea::createFields).
    rec = fileError(kGenCorruption, kSubTableCorrupt, kCanDefault);
    rec.osCode = 0;
    return LoadResult::kFinal;
  }
  for (std::size_t i = 0; i < count; ++i) {
    FieldDef f;
    // The base refuses an empty name and a record longer than 65,535 bytes.
    if (!decodeDescriptor(desc.data() + i * kDbfDescriptorSize, f) || !WorkArea::addField(f)) {
      rec = fileError(kGenCorruption, kSubTableCorrupt, kCanDefault);
      rec.osCode = 0;
      return LoadResult::kFinal;
    }
  }
  return LoadResult::kOk;
}

// A final failure's record allows no Retry, so its launch never asks for another try.
bool DbfArea::readHeader() {
  ErrorRecord rec;
  const bool loaded = errRetryWith(
      [&] {
        rec = ErrorRecord();
        LoadResult r = loadHeader(rec);
        if (r == LoadResult::kOk) r = loadFields(rec);
        return r == LoadResult::kOk;
      },
      [&] { return error(rec); });
  if (!loaded) return false;
  recCount_ = countFromFileSize(fsSeek(file_.get(), 0, kSeekEnd));
  return true;
}

bool DbfArea::writeHeader() {
  if (readOnly_) {
    ErrorRecord rec = driverError(kGenReadonly, kSubTableReadOnly, 0);
    error(rec);
    return false;
  }
  ErrorRecord failure;
  if (storeHeader(failure)) return true;
  error(failure);
  return false;
}

// The end-of-file byte is not needed to read the table back (a reader takes the record
// count from the file size), but a file without it did not end as it should: its
// failure is a write error like the header's. Without room for the byte (a full disk)
// the file ends after its last whole record rather than on a stray 0, and the header
// counts the records the file holds, never one it lost.
bool DbfArea::storeHeader(ErrorRecord& failure) {
  header_[kDbfHdrVersion] = kDbfVersionPlain;
  header_[kDbfHdrTableFlags] = 0;  // no production index belongs to a table of this system
  const DbfDate today = dbfToday();
  header_[kDbfHdrYear] = static_cast<std::uint8_t>((today.year - 1900) & 0xFF);
  header_[kDbfHdrMonth] = static_cast<std::uint8_t>(today.month);
  header_[kDbfHdrDay] = static_cast<std::uint8_t>(today.day);
  const std::uint64_t end = recordOffset(recCount_ + 1);
  const std::uint8_t eofByte = kDbfEofByte;
  const bool marked = fsWriteAt(file_.get(), &eofByte, 1, end) == 1;
  std::uint32_t counted = recCount_;
  if (marked) {
    fsTruncAt(file_.get(), end + 1);
  } else {
    failure = fileError(kGenWrite, kSubTableWrite, 0);
    counted = std::min(counted, countFromFileSize(fsSeek(file_.get(), 0, kSeekEnd)));
    fsTruncAt(file_.get(), recordOffset(counted + 1));
  }
  dbfPutLe32(header_ + kDbfHdrRecCount, counted);
  dbfPutLe16(header_ + kDbfHdrHeaderLen, static_cast<std::uint16_t>(headerLen_));
  dbfPutLe16(header_ + kDbfHdrRecordLen, static_cast<std::uint16_t>(recordLen_));
  if (fsWriteAt(file_.get(), header_, kDbfHeaderSize, 0) != kDbfHeaderSize) {
    failure = fileError(kGenWrite, kSubTableWrite, 0);
    return false;
  }
  return marked;
}

bool DbfArea::storeDescriptors(ErrorRecord& failure) {
  // The descriptors, the terminator 0x0D 0x00, and the end-of-file byte of the empty table.
  std::vector<std::uint8_t> block(fields_.size() * kDbfDescriptorSize + 3, 0);
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    dbfEncodeDescriptor(fields_[i], block.data() + i * kDbfDescriptorSize);
  }
  block[block.size() - 3] = kDbfHeaderEnd;
  block[block.size() - 1] = kDbfEofByte;
  const auto size = static_cast<std::uint32_t>(block.size());
  if (fsWriteAt(file_.get(), block.data(), size, kDbfHeaderSize) != size) {
    failure = fileError(kGenWrite, kSubTableWrite, 0);
    return false;
  }
  return true;
}

// A table whose header could not be written whole is no table: no reader opens a file
// of zeros. It is removed, and the error says so; when even that fails it says nothing
// more and the file stays as it is.
void DbfArea::dropCreated(ErrorRecord& failure) {
  file_.close();
  if (fsDelete(fileName_)) {
    failure.description = Value(failure.description.text() + ", table removed");
  }
  error(failure);
}

bool DbfArea::readRecord() {
  const std::uint32_t n = fsReadAt(file_.get(), buffer_.data(), recordLen_, recordOffset(recNo_));
  if (n != recordLen_) {
    ErrorRecord rec = fileError(kGenRead, kSubTableRead, 0);
    error(rec);
    return false;
  }
  bufferValid_ = true;
  deleted_ = buffer_[0] == kDbfDeletedFlag;
  return true;
}

bool DbfArea::storeHotRecord(ErrorRecord& failure) {
  if (!hot_) return true;
  const bool stored =
      fsWriteAt(file_.get(), buffer_.data(), recordLen_, recordOffset(recNo_)) == recordLen_;
  if (!stored) failure = fileError(kGenWrite, kSubTableWrite, 0);
  hot_ = false;
  if (!stored && appending_) dropAppendedRecord();
  appending_ = false;
  return stored;
}

// An appended record is always the last, so giving it up leaves every record before it
// whole on disk; the next append takes its place. The header stays pending, so the close
// writes the count without it and cuts whatever part of it reached the file.
void DbfArea::dropAppendedRecord() {
  --recCount_;
  recNo_ = recCount_ + 1;
  positioned_ = false;
  eof_ = true;
  deleted_ = false;
  blankBuffer();
}

// ===== Creation and opening =====

bool DbfArea::create(const OpenInfo& info) {
  areaNumber_ = info.area;
  shared_ = false;
  readOnly_ = false;
  if (dbfHeaderLength(fields_.size()) > kDbfMaxHeaderLen) {
    ErrorRecord rec = driverError(kGenCreate, kSubTooManyFields, 0);
    rec.fileName = info.fileName;
    error(rec);
    return false;
  }
  ErrorRecord rec = driverError(kGenCreate, kSubTableCreate, kCanRetry | kCanDefault);
  const std::uint16_t flags = OPEN_READWRITE | SHARE_EXCLUSIVE | EXT_TRUNCATE | kOpenFlags;
  if (!openFile(completeTableName(info.fileName), flags, rec)) return false;
  std::memset(header_, 0, sizeof header_);
  headerLen_ = dbfHeaderLength(fields_.size());
  recCount_ = 0;
  buffer_.assign(recordLen_, kDbfBlank);
  if (ErrorRecord failure; !storeHeader(failure) || !storeDescriptors(failure)) {
    dropCreated(failure);
    return false;
  }
  recCount_ = countFromFileSize(fsSeek(file_.get(), 0, kSeekEnd));
  if (!WorkArea::create(info)) {
    file_.close();
    return false;
  }
  return goTop();
}

bool DbfArea::open(const OpenInfo& info) {
  newArea();
  areaNumber_ = info.area;
  shared_ = info.shared;
  readOnly_ = info.readOnly;
  ErrorRecord rec = driverError(kGenOpen, kSubTableOpen, kCanRetry | kCanDefault);
  const std::uint16_t flags = (readOnly_ ? OPEN_READ : OPEN_READWRITE) |
                              (shared_ ? SHARE_DENYNONE : SHARE_EXCLUSIVE) | kOpenFlags;
  if (!openFile(completeTableName(info.fileName), flags, rec)) return false;
  if (!readHeader()) {
    file_.close();
    return false;
  }
  buffer_.assign(recordLen_, kDbfBlank);
  if (!WorkArea::open(info)) {
    file_.close();
    return false;
  }
  return goTop();
}

bool DbfArea::newArea() {
  file_.close();
  WorkArea::newArea();
  fileName_.clear();
  std::memset(header_, 0, sizeof header_);
  headerLen_ = recCount_ = recNo_ = 0;
  buffer_.clear();
  positioned_ = bufferValid_ = hot_ = appending_ = headerPending_ = deleted_ = false;
  return true;
}

bool DbfArea::addField(const FieldDef& field) {
  if (field.type != FieldType::kCharacter && field.type != FieldType::kNumeric) return false;
  return WorkArea::addField(field);
}

Value DbfArea::info(AreaInfo what) const {
  switch (what) {
    case AreaInfo::kFullName:
      return Value(fileName_);
    case AreaInfo::kHeaderLength:
      return Value(static_cast<std::int64_t>(headerLen_));
    case AreaInfo::kRecordLength:
      return Value(static_cast<std::int64_t>(recordLen_));
    case AreaInfo::kShared:
      return Value(shared_);
    case AreaInfo::kReadOnly:
      return Value(readOnly_);
  }
  return {};
}

// ===== Record pointer and buffer =====

void DbfArea::blankBuffer() {
  std::fill(buffer_.begin(), buffer_.end(), kDbfBlank);
  bufferValid_ = true;
}

bool DbfArea::loadBuffer() { return bufferValid_ || readRecord(); }

bool DbfArea::goTo(std::uint32_t recNo) {
  if (!goCold()) return false;
  found_ = false;
  if (recNo >= 1 && recNo <= recCount_) {
    recNo_ = recNo;
    positioned_ = true;
    bufferValid_ = false;
    bof_ = eof_ = false;
    return true;
  }
  recNo_ = recCount_ + 1;
  positioned_ = false;
  bof_ = eof_ = true;
  deleted_ = false;
  blankBuffer();
  return true;
}

bool DbfArea::goTop() {
  if (!goCold()) return false;
  top_ = true;
  bottom_ = false;
  return goTo(1);
}

bool DbfArea::skip(std::int64_t n) {
  top_ = bottom_ = false;
  if (!goCold()) return false;
  if (n == 0) {
    // Reloads the current record lazily; bof and eof stay as they were.
    if (positioned_) bufferValid_ = false;
    return true;
  }
  bool ok = true;
  const std::int64_t target = static_cast<std::int64_t>(recNo_) + n;
  if (n < 0 && target < 1) {
    ok = goTo(1);
    bof_ = true;
  } else {
    ok = skipRaw(n);
  }
  if (n > 0) {
    bof_ = false;
  } else {
    eof_ = false;
  }
  return ok;
}

bool DbfArea::skipRaw(std::int64_t n) {
  const std::int64_t target = static_cast<std::int64_t>(recNo_) + n;
  if (target < 1) return goTo(0);
  return goTo(static_cast<std::uint32_t>(std::min<std::int64_t>(target, 0xFFFFFFFF)));
}

bool DbfArea::append() {
  if (!goCold()) return false;
  if (readOnly_) {
    ErrorRecord rec = driverError(kGenReadonly, kSubTableReadOnly, 0);
    error(rec);
    return false;
  }
  blankBuffer();
  ++recCount_;
  recNo_ = recCount_;
  positioned_ = hot_ = appending_ = headerPending_ = true;
  bof_ = eof_ = found_ = deleted_ = false;
  return true;
}

bool DbfArea::goCold() {
  // Every move calls this; a record that holds nothing to store needs no error record.
  if (!hot_) return true;
  ErrorRecord failure;
  if (storeHotRecord(failure)) return true;
  error(failure);
  return false;
}

bool DbfArea::goHot() {
  if (readOnly_) {
    ErrorRecord rec = driverError(kGenReadonly, kSubTableReadOnly, 0);
    error(rec);
    return false;
  }
  hot_ = true;
  return true;
}

bool DbfArea::getRec(std::string_view& image) {
  if (!loadBuffer()) return false;
  image = std::string_view(buffer_.data(), buffer_.size());
  return true;
}

bool DbfArea::putRec(std::string_view image) {
  if (!positioned_) return true;
  if (image.size() != buffer_.size()) return false;
  if (!hot_ && !goHot()) return false;
  std::memcpy(buffer_.data(), image.data(), image.size());
  bufferValid_ = true;
  deleted_ = buffer_[0] == kDbfDeletedFlag;
  return true;
}

// ===== Field values =====

bool DbfArea::getValue(std::size_t index, Value& out) {
  if (index >= fields_.size() || !loadBuffer()) return false;
  const FieldDef& f = fields_[index];
  dbfDecodeField(f, std::string_view(buffer_.data() + f.offset, f.length), out);
  return true;
}

bool DbfArea::putValue(std::size_t index, const Value& value) {
  if (index >= fields_.size() || !loadBuffer()) return false;
  if (!positioned_) return true;
  if (!hot_ && !goHot()) return false;
  const FieldDef& f = fields_[index];
  char* bytes = buffer_.data() + f.offset;
  int genCode = 0;
  int subCode = 0;
  if (f.type == FieldType::kCharacter && value.isText()) {
    dbfEncodeText(value.text(), bytes, f.length);
  } else if (f.type == FieldType::kNumeric && value.isNumber()) {
    if (!dbfEncodeNumber(value, f.length, f.decimals, bytes)) {
      genCode = kGenDataWidth;
      subCode = kSubFieldWidth;
    }
  } else {
    genCode = kGenDataType;
    subCode = kSubFieldType;
  }
  if (genCode != 0) {
    // Only a default can settle these, and a default counts as a completed put.
    ErrorRecord rec = driverError(genCode, subCode, kCanDefault);
    rec.operation = f.name;
    error(rec);
  }
  return true;
}

// ===== Close and flush =====

bool DbfArea::flush() {
  if (!file_.isOpen()) return true;
  // Only the first failure is raised, and last: its answer may end the run, and the
  // file must by then have a header that counts its whole records and its end byte. A
  // commit that fails has lost written data as surely as a write that fails.
  std::optional<ErrorRecord> failure;
  if (ErrorRecord rec; !storeHotRecord(rec)) failure = rec;
  if (headerPending_) {
    headerPending_ = false;
    if (ErrorRecord rec; !storeHeader(rec) && !failure) failure = rec;
  }
  fsCommit(file_.get());
  if (fsError() != kFsOk && !failure) failure = fileError(kGenWrite, kSubTableWrite, 0);
  if (!failure) return true;
  error(*failure);
  return false;
}

bool DbfArea::close() {
  bool ok = true;
  if (file_.isOpen()) {
    ok = flush();
    // A close that fails may have lost what the system still held for the file.
    if (!file_.close() && ok) {
      ErrorRecord rec = fileError(kGenWrite, kSubTableWrite, 0);
      error(rec);
      ok = false;
    }
  }
  WorkArea::close();
  return ok;
}

}  // namespace tav
