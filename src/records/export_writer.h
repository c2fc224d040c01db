// Writing records in the two layouts of the service: plain text and tab-delimited. Each
// writer appends to a string that its caller writes out (and empties) when it likes, so
// the writers do no file I/O.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "records/record.h"

namespace tav {

// Where a writer hands its output in the middle of a record, so that a value as long as
// the memory allows is not held a second time in the output: once the string holds
// `at` bytes, `drain` takes it (and leaves it empty). Without a drain the output only
// grows, and the caller empties it between records.
class WriterDrain {
 public:
  void set(std::size_t at, std::function<void(std::string&)> drain) {
    at_ = at;
    drain_ = std::move(drain);
  }
  // Appends the text, in pieces when a drain is set, handing the output on as it fills.
  void append(std::string& out, std::string_view text) const {
    if (text.size() > piece()) return appendInPieces(out, text);
    out.append(text);
    check(out);
  }
  // Hands the output on when it is full.
  void check(std::string& out) const {
    if (drain_ && out.size() >= at_) drain_(out);
  }
  std::size_t piece() const { return drain_ ? at_ : static_cast<std::size_t>(-1); }

 private:
  void appendInPieces(std::string& out, std::string_view text) const;

  std::size_t at_ = 0;
  std::function<void(std::string&)> drain_;
};

// Plain text: EF BB BF, "FN Clarivate Analytics Web of Science", "VR 1.0"; per record
// its PT line (every PT value), then each other field with a value and a tag the layout
// holds (exportPlainWritable), in the order of exportPlainOrder, as its tag, a blank and
// its first line, every further line behind three blanks (see recordForEachLine), then
// "ER" and an empty line; at the end "EF". LF line ends, no 0x1A. A record whose PT has no value
// starts with a bare "PT" line, so that it still reads back as a record of its own.
class PlainWriter {
 public:
  void begin(std::string& out) const;
  void record(const Record& r, std::string& out);
  void end(std::string& out) const;
  WriterDrain& drain() { return drain_; }

 private:
  static bool writesAsRead(const Record& r);
  void appendLines(const RecordField& f, bool items, std::string& out);

  std::string scratch_;
  std::string lines_;               // see appendLines
  std::vector<std::size_t> order_;  // the record's fields in the order written
  WriterDrain drain_;
};

// The tags of the tab-delimited output, in its order: the whole Core Collection layout
// (kExportTagOrder), as the service's own tab-delimited exports always hold it, then each
// other tag added (see ExportReader::tags), in the order first added. The layout's tags
// need no reading of the inputs, so that an output of the service's tags alone can be
// written while its inputs are read.
class TagCollector {
 public:
  void add(const std::vector<std::string>& tags);
  void add(std::string_view tag);
  std::vector<std::string> ordered() const;

 private:
  std::vector<std::string> others_;
};

// Tab-delimited: EF BB BF, the tag line, then one line per record, values separated by
// TAB (see recordAppendTabValue), CR LF line ends. The tags should hold every tag the
// records have: a field whose tag is missing is left out, and leftOut() tells that one
// was. The values of a tag met twice in a record are joined with "; ", in the record's
// order.
class TabWriter {
 public:
  explicit TabWriter(std::vector<std::string> tags);
  void begin(std::string& out) const;
  void record(const Record& r, std::string& out);
  void end(std::string&) const {}
  WriterDrain& drain() { return drain_; }
  // True once a record held a value under a tag that has no column.
  bool leftOut() const { return leftOut_; }

 private:
  WriterDrain drain_;
  // The column of a tag that has no slot, or -1.
  std::ptrdiff_t otherColumn(std::string_view tag) const;
  void appendValue(const RecordField& f, std::string& out);

  std::vector<std::string> tags_;
  // The column of each tag: the service's (two capitals or digits) by a direct table,
  // any other by name.
  std::vector<std::ptrdiff_t> slotColumn_;
  std::unordered_map<std::string, std::size_t> column_;
  struct Placed {
    std::size_t column;
    RecordField field;
  };
  std::vector<Placed> placed_;  // the record's fields with a value, by column
  std::string room_;            // see recordAppendShortTabValue
  bool leftOut_ = false;
};

}  // namespace tav
