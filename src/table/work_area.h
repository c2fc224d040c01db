// The work area: the base of every kind of open table, with its fields, record-pointer
// flags, the operations every kind shares and the few each kind does its own way. The
// registry of areas is in area_registry.h, field values by name in field_names.h.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/owned_file.h"
#include "base/value.h"
#include "table/dbf_format.h"

namespace tav {

using AreaNumber = std::uint16_t;
constexpr AreaNumber kAreaLast = 65534;       // the highest area that can hold a table
constexpr AreaNumber kAreaFirstFree = 65535;  // selecting it selects the first free area

// The default table driver, also the subsystem of its errors.
constexpr std::string_view kDbfDriver = "DBFNTX";
constexpr std::string_view kDelimDriver = "DELIM";

// The sub-codes the table store raises. Users read them in reports ("Error
// DBFNTX/1004"), so each keeps its number; a number means something else in another
// subsystem (1010 is a short read for a driver, an illegal alias for DBCMD).
//
// A driver's (DBFNTX, DELIM) about its table file and its fields.
constexpr int kSubTableOpen = 1001;
constexpr int kSubTableCreate = 1004;
constexpr int kSubTableRead = 1010;
constexpr int kSubTableWrite = 1011;
constexpr int kSubTableCorrupt = 1012;
constexpr int kSubFieldType = 1020;
constexpr int kSubFieldWidth = 1021;
constexpr int kSubTooManyFields = 1021;  // at creation: the header would pass 65,535 bytes
constexpr int kSubTableReadOnly = 1025;
// DBCMD's, about the commands' arguments and the areas.
constexpr int kSubCmdArgument = 1005;  // no file name, or an argument that is not carried out
constexpr int kSubCmdAliasChars = 1010;
constexpr int kSubCmdAliasInUse = 1011;
constexpr int kSubCmdStructure = 1014;
constexpr int kSubCmdDriver = 1015;
constexpr int kSubCmdNoTable = 2001;
// BASE's, about names the procedure looks up.
constexpr int kSubNoAlias = 1002;
constexpr int kSubNoField = 1003;

// One row of a structure: a field's name, type, length and decimals as a structure array
// row or a structure table's record gives them, before they are checked.
struct FieldRow {
  Value name;
  Value type;
  Value length;
  Value decimals;
};

// What opening or creating a table is given.
struct OpenInfo {
  std::string fileName;  // as the caller gave it; the driver completes the extension
  std::string alias;     // registered upper case; empty: the area has no alias
  AreaNumber area = 0;
  bool shared = false;
  bool readOnly = false;
};

class WorkArea;

// A record transfer from one area (the one running trans) to another.
struct TransferInfo {
  WorkArea* dest = nullptr;
  std::vector<std::pair<std::size_t, std::size_t>> pairs;  // (source field, target field)
  bool wholeImage = false;  // record images may be copied byte for byte
  // Numeric fields of a whole-image copy, checked on each record: one that holds stars
  // or blanks sends that record value by value, since the target writes 0 for either.
  std::vector<std::size_t> numericFields;
  // One per pair, kept from record to record so that a text field's value keeps its room.
  std::vector<Value> values;
};

// What info() reports.
enum class AreaInfo { kFullName, kHeaderLength, kRecordLength, kShared, kReadOnly };

// The base of every kind of open table. Field numbers are 0-based. Operations that can
// fail return true on success; a failure has already raised its run-time error where
// one is described. Virtual is only what a kind of table does its own way: those
// without a body here depend on how a kind keeps its records, so every kind writes its
// own; the base refuses, for a kind that is only read, what changes or positions records.
// Every other operation is the same for every kind and a plain member.
class WorkArea {
 public:
  WorkArea() = default;
  virtual ~WorkArea();
  WorkArea(const WorkArea&) = delete;
  WorkArea& operator=(const WorkArea&) = delete;

  // ===== What each kind does its own way =====

  virtual bool goTop() = 0;
  virtual bool skipRaw(std::int64_t n) = 0;
  // The current record image, valid until the record pointer moves or the area closes.
  virtual bool getRec(std::string_view& image) = 0;
  virtual bool getValue(std::size_t index, Value& out) = 0;
  virtual std::uint32_t recCount() const = 0;
  virtual std::uint32_t recNo() const = 0;
  virtual Value info(AreaInfo what) const = 0;
  // The driver's name, also the subsystem of its errors.
  virtual std::string_view sysName() const = 0;
  // Moves n records: skipRaw, then skipFilter.
  virtual bool skip(std::int64_t n);
  // Appends a field: the name is trimmed, cut to 63 characters and upper-cased, the
  // offset is the record length so far. False, raising nothing, for an empty name or
  // a record that would pass 65,535 bytes.
  virtual bool addField(const FieldDef& field);
  // Releases the alias; derived kinds close their file first.
  virtual bool close();
  // The base registers the alias, as open does.
  virtual bool create(const OpenInfo& info);
  // Resets the area to a new, empty one.
  virtual bool newArea();
  // The base registers the alias: DBCMD/1010 for illegal characters, DBCMD/1011 when it
  // already names an area (both default only).
  virtual bool open(const OpenInfo& info);

  // What a table that is only read refuses (false), or has nothing to do for (true):
  // a kind that keeps records writes its own.
  virtual bool goTo(std::uint32_t) { return false; }
  // Appends a blank record and makes it current.
  virtual bool append() { return false; }
  // Writes a hot record and, after appends, the header; commits.
  virtual bool flush() { return true; }
  // Writes the current record if it is hot.
  virtual bool goCold() { return true; }
  // Marks the current record as about to change.
  virtual bool goHot() { return false; }
  // Replaces the current record image byte for byte; its first byte sets the deleted state.
  virtual bool putRec(std::string_view) { return false; }
  virtual bool putValue(std::size_t, const Value&) { return false; }
  virtual bool readHeader() { return false; }
  virtual bool writeHeader() { return false; }

  // ===== What every kind shares =====

  bool bof() const { return bof_; }
  bool eof() const { return eof_; }
  bool found() const { return found_; }
  // Passes over records hidden by filters; this system sets none.
  bool skipFilter(std::int64_t) { return true; }
  // The fields of a structure whose rows hold a text name and type and a numeric length
  // and decimals. An unknown type letter, a numeric width above 255, a length of 0 (after
  // the cut to 16 bits) or an empty structure raises DBCMD/1014 (neither retry nor default).
  bool createFields(std::span<const FieldRow> structure);
  std::size_t fieldCount() const { return fields_.size(); }
  std::string fieldName(std::size_t index) const;
  bool setFieldExtent(std::size_t count);
  const std::string& alias() const { return alias_; }
  bool release();
  // Runs block on every record from the first to the end.
  bool evalAll(const std::function<void()>& block);
  // Walks this area from its first record, appending one record per record to t.dest.
  bool trans(TransferInfo& t);
  // One record of trans: append to the target, then the image or the paired values.
  bool transRec(TransferInfo& t);
  // Launches an error record of this area's driver.
  ErrorAnswer error(ErrorRecord& rec);

  // The field's number, or -1 when the area has no field of that name (a-z as upper case).
  int fieldIndex(std::string_view name) const;
  const std::vector<FieldDef>& fields() const { return fields_; }
  // 1 plus the field lengths.
  std::uint32_t recordLength() const { return recordLen_; }
  AreaNumber areaNumber() const { return areaNumber_; }
  void setAreaNumber(AreaNumber n) { areaNumber_ = n; }

 protected:
  // A record of this area's driver with the generic code's description.
  ErrorRecord driverError(int genCode, int subCode, unsigned flags) const;
  // Opens or creates the driver's table file through fsExtOpen (no default extension or
  // search path of its own), launching the record through error() on failure; Retry
  // repeats the open. The record's OS code is the file layer's Windows-numbered code, so
  // that a file held by another process reports 32 on every host. On success `fullName`
  // gets the completed name; after any answer but Retry the owner holds nothing.
  OwnedFile openTableFile(std::string_view name, std::uint16_t flags, ErrorRecord& rec,
                          std::string& fullName);

  AreaNumber areaNumber_ = 0;
  std::string alias_;
  std::vector<FieldDef> fields_;
  std::uint32_t recordLen_ = 1;
  bool bof_ = false;
  bool eof_ = false;
  bool found_ = false;
  bool top_ = false;
  bool bottom_ = false;
};

// Launches a DBCMD error naming the failing operation (the commands of the table store).
void areaCommandError(int genCode, int subCode, std::string_view operation, unsigned flags = 0);

}  // namespace tav
