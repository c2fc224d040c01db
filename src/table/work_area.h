// Work areas: the open tables by area number, the current area, and the operations that
// act on the current area's table (select, open, close, append, move, field values).
//
// Interface used by the conversion procedure:
//   DBSELECTAREA("1"); DBAPPEND(); DBGOTOP(); DBSKIP(1); DBEOF(); DBCLOSEALL();
//   Value v = fieldRead("TI");               // a plain name: field first, then working value
//   Value n = fieldGet("FIELD_NAME");        // an explicit field reference: field only
//   fieldAssign("FIELD_LEN", Value(999));    // a field assignment: field only
// Every operation that may raise an error names itself as a call level, so reports list
// it ("Called from DBAPPEND(0)"). Any call that raises an error may throw RunEnd when the
// handler ends the run; the registry stays consistent when it does.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/value.h"
#include "table/dbf_format.h"

namespace tav {

using AreaNumber = std::uint16_t;
constexpr AreaNumber kAreaLast = 65534;       // the highest area that can hold a table
constexpr AreaNumber kAreaFirstFree = 65535;  // selecting it selects the first free area

// The default table driver, also the subsystem of its errors.
constexpr std::string_view kDbfDriver = "DBFNTX";
constexpr std::string_view kDelimDriver = "DELIM";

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
  bool fieldsMatch = false;                                // same fields in the same order
  bool wholeImage = false;  // record images may be copied byte for byte
};

// What info() reports.
enum class AreaInfo { kFullName, kHeaderLength, kRecordLength, kShared, kReadOnly };

// The base of every kind of open table. Field numbers are 0-based. Operations that can
// fail return true on success; a failure has already raised its run-time error where
// one is described. The virtual operations keep this fixed order.
class WorkArea {
 public:
  WorkArea() = default;
  virtual ~WorkArea();
  WorkArea(const WorkArea&) = delete;
  WorkArea& operator=(const WorkArea&) = delete;

  virtual bool bof() const;
  virtual bool eof() const;
  virtual bool found() const;
  virtual bool goTo(std::uint32_t recNo);
  virtual bool goTop();
  // Moves n records; the base runs skipRaw and then skipFilter.
  virtual bool skip(std::int64_t n);
  // Passes over records hidden by filters; this system sets none.
  virtual bool skipFilter(std::int64_t n);
  virtual bool skipRaw(std::int64_t n);
  // Appends a field: the name is trimmed, cut to 63 characters and upper-cased, the
  // offset is the record length so far. False, raising nothing, for an empty name or
  // a record that would pass 65,535 bytes.
  virtual bool addField(const FieldDef& field);
  // Appends a blank record and makes it current.
  virtual bool append();
  // The fields of a structure array (rows of name, type, length, decimals). An unknown
  // type letter or a numeric width above 255 raises DBCMD/1014 (neither retry nor default).
  virtual bool createFields(const Array& structure);
  virtual std::size_t fieldCount() const;
  virtual std::string fieldName(std::size_t index) const;
  // Writes a hot record and, after appends, the header; commits.
  virtual bool flush();
  // The current record image, valid until the record pointer moves or the area closes.
  virtual bool getRec(std::string_view& image);
  virtual bool getValue(std::size_t index, Value& out);
  // Writes the current record if it is hot.
  virtual bool goCold();
  // Marks the current record as about to change.
  virtual bool goHot();
  // Replaces the current record image byte for byte; its first byte sets the deleted state.
  virtual bool putRec(std::string_view image);
  virtual bool putValue(std::size_t index, const Value& value);
  virtual std::uint32_t recCount() const;
  virtual std::uint32_t recNo() const;
  virtual bool setFieldExtent(std::size_t count);
  virtual const std::string& alias() const;
  // Releases the alias; derived kinds close their file first.
  virtual bool close();
  // The base registers the alias, as open does.
  virtual bool create(const OpenInfo& info);
  virtual Value info(AreaInfo what) const;
  // Resets the area to a new, empty one.
  virtual bool newArea();
  // The base registers the alias: DBCMD/1010 for illegal characters, DBCMD/1011 when it
  // already names an area (both default only).
  virtual bool open(const OpenInfo& info);
  virtual bool release();
  virtual std::string_view sysName() const;
  // Runs block on every record from the first to the end.
  virtual bool evalAll(const std::function<void()>& block);
  // Walks this area from its first record, appending one record per record to t.dest.
  virtual bool trans(TransferInfo& t);
  // One record of trans: append to the target, then the image or the paired values.
  virtual bool transRec(TransferInfo& t);
  // Launches an error record of this area's driver.
  virtual ErrorAnswer error(ErrorRecord& rec);
  virtual bool readHeader();
  virtual bool writeHeader();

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

// ---- The registry ----

// The current area's table, or nullptr when the current area is empty.
WorkArea* areaCurrent();
// The table of area n, or nullptr.
WorkArea* areaAt(AreaNumber n);
// The lowest area number from 1 up that holds no table.
AreaNumber areaFirstFree();
// Makes area n current; 0 and 65,535 select the first free area.
void areaSelect(AreaNumber n);
// Puts a new area into the empty area n and returns it.
WorkArea& areaPlace(AreaNumber n, std::unique_ptr<WorkArea> area);
// Closes the table of area n (the record, the header, the commit) and frees the area.
// The area is out of the registry even if the close ends the run.
void areaClose(AreaNumber n);
// Frees area n without writing anything (after a failed open or create).
void areaDiscard(AreaNumber n);
// The area whose alias is name (a-z as upper case), 0 when none.
AreaNumber areaByAlias(std::string_view name);
// Closes every table and makes area 1 current: the start and end of a run, and tests.
void areaReset();

// ---- Operations by name ----

// Selects an area by number, by a text of digits, a letter A to K, "M", or an alias.
// An unknown alias raises BASE/1002 (retry only); the current area then stays.
void DBSELECTAREA(const Value& area);
// The current area number.
int SELECT();
// True when the current area holds a table.
bool USED();
// Opens a table in the current area (closing its table first) or, with newArea true, in
// the first free area. True on success; on failure the area is left empty.
bool DBUSEAREA(const Value& newArea, const Value& driver, const Value& file,
               const Value& alias = {}, const Value& shared = {}, const Value& readOnly = {});
void DBCLOSEAREA();
void DBCLOSEALL();
// Appends a blank record to the current area's table. With no table: DBCMD/2001.
bool DBAPPEND(const Value& unlockAll = {});
void DBGOTOP();
// Moves n records (absent: 1).
void DBSKIP(const Value& n = {});
// EOF is a macro of the C library, so the operation EOF() is spelt DBEOF here.
// Both are true when the current area holds no table.
bool DBEOF();
bool BOF();
// Runs block for every record of the current area's table, from the first to the end.
// With no table: DBCMD/2001 with the operation DBEVAL.
void DBEVAL(const std::function<void()>& block);

// ---- Field values by name ----

// Reading a plain name: the current table's field, else the working value, else
// BASE/1003 "Variable does not exist" (retry repeats the lookup).
Value fieldRead(std::string_view name);
// Reading an explicit field reference: the current table's field only.
Value fieldGet(std::string_view name);
// Assigning a field: the current table's field only. Data type (1020) and data width
// (1021) errors allow a default, which counts as done.
void fieldAssign(std::string_view name, const Value& value);

// ---- Names ----

// The base name of a file: after the last slash, backslash or colon, without extension.
std::string_view areaBaseName(std::string_view file);

}  // namespace tav
