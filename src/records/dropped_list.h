// The list of the records a run did not write, and why: the account a systematic review
// gives of what it excluded, in a file that spreadsheets open as it is.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "records/record.h"

namespace tav {

// Where a record not written came from, and why it was not.
struct DroppedRow {
  std::string_view file;      // the input, as the run names it
  std::string_view reason;    // "duplicate by DOI", "year", "without CR", ...
  std::string_view keptId;    // a duplicate: the UT of the record kept in its place
  std::string_view keptFile;  // and the input that record came from
  std::uint64_t keptLine = 0;
};

// The rows of the list: UTF-8 with a byte-order mark (without one a spreadsheet reads
// the bytes in the system's code page), comma-separated, a value quoted where it holds
// a comma, a quote or a line end (a quote inside doubled), lines ending in CR LF. Each
// row: the record's UT, DI, PY, first author and title, its input and line, the reason
// and, for a duplicate, the kept record's UT, input and line.
class DroppedList {
 public:
  // The byte-order mark and the header row.
  static void begin(std::string& out);
  void row(const Record& r, const DroppedRow& why, std::string& out);

 private:
  std::string value_;
  std::string scratch_;
};

// The list's reason for a duplicate: "duplicate by UT", "duplicate by DOI" or
// "duplicate by title".
std::string_view droppedReason(DuplicateBy by);

}  // namespace tav
