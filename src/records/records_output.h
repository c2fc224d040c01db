// Where the complete-records mode writes: its output (or its list of the records not
// written), handed to the system a piece at a time, and the test that tells an output
// an earlier run wrote.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/file_io.h"
#include "base/output_target.h"
#include "records/records_report.h"

namespace tav {

// The output is handed to the system in pieces of about this size: large enough that
// the calls cost nothing, small enough that memory stays flat.
inline constexpr std::size_t kRecordsFlushBytes = 1 << 20;

// Where the records (or the list of those not written) go, see OutputTarget; the
// failure's code is kept for the report.
class RecordsSink {
 public:
  bool open(const std::string& target) { return keep(target_.open(target)); }
  // Hands the buffer to the system once it is large (or when told to) and empties it.
  bool put(std::string& buffer, bool now) {
    if (failed_) {
      // Nothing more goes out: what comes need not be held either.
      buffer.clear();
      return false;
    }
    if (!now && buffer.size() < kRecordsFlushBytes) return true;
    const bool ok = target_.write(buffer);
    buffer.clear();
    return keep(ok);
  }
  bool commit() { return keep(target_.commit()); }
  bool failed() const { return failed_; }
  std::string reason() const { return recordsReason(code_, osCode_); }

 private:
  bool keep(bool ok) {
    if (!ok && !failed_) {
      failed_ = true;
      code_ = fsError();
      osCode_ = fsOsError();
    }
    return ok;
  }

  OutputTarget target_;
  bool failed_ = false;
  int code_ = 0;
  int osCode_ = 0;
};

// True when the file begins as this program's plain-text output does (its header, as
// PlainWriter writes it, byte for byte): a file an earlier run wrote.
bool recordsWroteIt(std::string_view name);

}  // namespace tav
