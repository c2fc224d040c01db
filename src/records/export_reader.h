// Reading the records of an export, one line at a time: the tab-delimited layout (a tag
// line, then one record per line) and the plain-text layout (FN, VR, PT ... ER, EF).
// Only one record is held at a time, so memory stays flat whatever the export's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "records/export_text.h"
#include "records/record.h"

namespace tav {

struct ReadWarning {
  std::uint64_t line;   // 1-based line of the export the warning is about
  std::string message;  // what is wrong there, e.g. "values past the last tag dropped"
};

// At most this many warnings are kept per export; the rest are only counted.
constexpr std::size_t kWarningsKept = 20;

// Called once per record, in the export's order. The record is the reader's: valid only
// during the call.
using RecordCallback = std::function<void(const Record&)>;

// Reads the lines of one export of a known format (see sniffExport), the first line
// included, and hands each record to the callback as soon as it is complete.
//   Tab-delimited: the first line holds the tags (byte-order mark already dropped, each
//     tag trimmed, an empty last tag from a final TAB is no column). Every further line
//     that holds more than blanks and TABs is a record: the nth TAB-separated value goes
//     to the nth tag; missing values are empty; a value of blanks only is empty; values
//     past the last tag are dropped, with a warning when one is not empty. A tag that
//     stands twice keeps the values of every column it heads, as fields of that tag in
//     the column order, with a warning on the tag line. Empty values make no field; a
//     line with values under no tag is no record (warning).
//   Plain text: FN and VR lines, then PT ... ER records and EF. A field line is a
//     two-character tag, a blank and the value; a line beginning with three blanks
//     continues the field above. A PT line inside a record ends it (warning); an export
//     ending inside a record gives that record (warning); a missing EF is warned about;
//     a 0x1A as the export's last byte (the old end-of-file mark) is ignored; empty
//     lines are ignored; FN and VR lines between records too (files pasted together); any other
//     line is skipped with a warning naming its number. A tag that stands twice in one
//     record keeps both fields (warning on the second); a record with no value at all
//     (PT and ER alone) is no record (warning).
class ExportReader {
 public:
  ExportReader(ExportFormat format, RecordCallback onRecord);
  // The next line of the export, line end removed; lineNumber is its 1-based number;
  // last is set when no byte of the export follows it.
  void line(std::string_view text, std::uint64_t lineNumber, bool last = false);
  // The export ended after line lastLine: hands out a record still open.
  void finish(std::uint64_t lastLine);
  // True while a plain-text field is open, which continuation lines extend: the reader
  // then takes them in runs (see LineDecoder::nextContinuationRun). Most lines continue a
  // field (authors, references): this is their short way; line() takes the rest.
  bool takesContinuations() const { return fieldOpen_; }
  // Such a run of lines: each continues the open field.
  void continuationRun(std::string_view run) { record_.continueField(run); }
  // The lines given so far are about to move or go: a record still open keeps copies.
  // Until then it refers to them where they lie, so that a field read is copied once,
  // into the output, not into the record first.
  void detach() {
    if (inRecord_) record_.detach();
  }

  ExportFormat format() const { return format_; }
  std::uint64_t records() const { return records_; }
  // The tags of the export: a tab-delimited export's tag line (each tag once, in its
  // order), or the tags met in a plain-text export, in the order first met.
  const std::vector<std::string>& tags() const { return tags_; }
  const std::vector<ReadWarning>& warnings() const { return warnings_; }
  // Every warning, kept or not.
  std::uint64_t warningCount() const { return warningCount_; }

 private:
  void tabTagLine(std::string_view text, std::uint64_t lineNumber);
  void tabRecord(std::string_view text, std::uint64_t lineNumber);
  void plainLine(std::string_view text, std::uint64_t lineNumber, bool last);
  void plainField(std::string_view text, std::uint64_t lineNumber);
  void endRecord();
  void warn(std::uint64_t lineNumber, std::string message);

  ExportFormat format_;
  RecordCallback onRecord_;
  Record record_;
  std::vector<std::string> tags_;
  // Tab-delimited: per column, its tag's index in tags_ (kNoTag for an empty tag).
  std::vector<std::size_t> columnTag_;
  // Plain: per tag slot, the serial number of the record it last stood in (0: none yet).
  std::vector<std::uint64_t> tagInRecord_;
  std::uint64_t recordSerial_ = 0;  // plain: records begun, 1 for the first
  bool headerSeen_ = false;         // tab: tag line read; plain: FN line read
  bool inRecord_ = false;
  bool fieldOpen_ = false;  // plain: a field a continuation line may extend
  bool ended_ = false;      // plain: EF met
  std::uint64_t recordLine_ = 0;
  std::uint64_t records_ = 0;
  std::vector<ReadWarning> warnings_;
  std::uint64_t warningCount_ = 0;
};

}  // namespace tav
