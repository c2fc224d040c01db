// The delimited source of an import (driver "DELIM"), and the import operations that use it.
//
// A delimited source is a text file read one record per line (lines end with CR LF),
// opened shared and read-only for one import only. Its fields are copied from the target
// table, so its record image has the target's layout. Values are separated by the
// separator (start value ',') and may be enclosed in the quote character (start value
// '"'); the file is read front to back through one buffer of B bytes, one positional
// read per fill.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_io.h"
#include "base/owned_file.h"
#include "table/work_area.h"

namespace tav {

// What delimNextChar returns besides a byte 0..255.
constexpr int kDelimLineEnd = -1;
constexpr int kDelimEndOfFile = -2;

class DelimArea final : public WorkArea {
 public:
  DelimArea() = default;
  ~DelimArea() override;

  bool goTop() override;
  bool skipRaw(std::int64_t n) override;
  bool getRec(std::string_view& image) override;
  bool getValue(std::size_t index, Value& out) override;
  std::uint32_t recCount() const override { return recNo_; }
  std::uint32_t recNo() const override { return recNo_; }
  bool close() override;
  bool open(const OpenInfo& info) override;
  Value info(AreaInfo what) const override;
  std::string_view sysName() const override { return kDelimDriver; }

  // A source is read once, front to back, and never changed: what positions, takes or
  // writes records is the base's refusal.

  // Opens the file with the fields already added: ".txt" is added to a name without
  // extension, the file must exist. DELIM/21/1001 with the file layer's code (2 missing,
  // 32 held without sharing) on failure, retry and default allowed; false unless opened.
  bool delimOpen(std::string_view name);
  // Applies a delimiter choice: "BLANK", "PIPE", "TAB" (any case), another text (its
  // first byte quotes), or an array of two texts (quote, separator). Nil keeps the values.
  void delimSetDelimiters(const Value& choice);
  // Reads the record at offset 0.
  bool delimGoTop();
  // Reads the next record, or reaches the end when the last read ended the file.
  bool delimSkip();
  // Reads the current record's line into the record image.
  void delimReadRecord();
  // The next byte, kDelimLineEnd after consuming CR LF, or kDelimEndOfFile.
  int delimNextChar();

 private:
  bool readValue(std::size_t index, int& ch);
  std::uint32_t plainRun(int stop) const;
  void blankImage();

  OwnedFile file_;
  std::string fileName_;
  std::string image_;  // flag byte (always blank) and the fields at their offsets
  std::string lineEnd_ = "\r\n";
  char quote_ = '"';  // 0: none
  char separator_ = ',';

  std::vector<char> buffer_;
  std::uint64_t bufOffset_ = 0;  // file offset of buffer_[0]
  std::uint32_t bufCount_ = 0;   // valid bytes
  std::uint32_t bufIndex_ = 0;   // next byte to hand out

  std::uint64_t recOffset_ = 0;
  std::uint64_t nextOffset_ = 0;
  bool hasNext_ = false;
  std::uint32_t recNo_ = 0;
  bool positioned_ = false;
  // Records before this offset were counted for delimCutCount: the first record is read
  // again when a transfer goes to the top.
  std::uint64_t countFrom_ = 0;
  bool counting_ = false;
};

// How many values of the named field the last delimited source cut at the field's width
// (from its open on, each record counted once): 0 for a field it did not fill, or before
// any. The conversion's closing line tells the user from it.
std::uint32_t delimCutCount(std::string_view fieldName);

// Imports (export false) a delimited file into the current area's table; returns what
// __DBAPP returns. The export direction is not part of this system and returns false.
Value __DBDELIM(const Value& exportFlag, const Value& file, const Value& delimiter = {},
                const Value& fields = {}, const Value& forCond = {}, const Value& whileCond = {},
                const Value& next = {}, const Value& record = {}, const Value& rest = {},
                const Value& codePage = {});

// Appends one record per record of the source file to the current area's table: true when
// the transfer succeeded, false otherwise, nothing (nil) when no table is open
// (DBCMD/2001, operation "APPEND FROM"). Only the "DELIM" driver is served (else
// DBCMD/1015). Every record is taken: a FOR, WHILE, NEXT or RECORD argument, REST true,
// a connection or a code page raises DBCMD/1005 and imports nothing, as does a file
// name that is not a non-empty text. A field-name list picks the target's fields.
Value __DBAPP(const Value& file, const Value& fields = {}, const Value& forCond = {},
              const Value& whileCond = {}, const Value& next = {}, const Value& record = {},
              const Value& rest = {}, const Value& driver = {}, const Value& connection = {},
              const Value& codePage = {}, const Value& delimiter = {});

}  // namespace tav
