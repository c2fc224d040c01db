// The list of the records a run did not write.
#include "records/dropped_list.h"

namespace tav {
namespace {

// Builds the list as comma-separated text appended to the caller's string: begin writes the mark
// and the header, then row adds one line per record with its columns in the header's order, so the
// two must change together. Text values pass through one quoting step, while line numbers are
// appended as they are and 0 gives an empty column.
void appendValue(std::string& out, std::string_view value) {
  if (value.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += value;
    return;
  }
  out += '"';
  for (const char c : value) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

}  // namespace

void DroppedList::begin(std::string& out) {
  out += "\xEF\xBB\xBFUT,DI,PY,First author,Title,File,Line,Reason,Kept UT,Kept file,Kept line\r\n";
}

void DroppedList::row(const Record& r, const DroppedRow& why, std::string& out) {
  // A field as one line: items joined with "; ", a title's lines with a blank.
  const auto field = [&](std::string_view tag) {
    value_.clear();
    RecordField f{};
    if (r.find(tag, f)) recordAppendTabValue(f, value_);
    appendValue(out, textTrimBoth(value_));
    out += ',';
  };
  field("UT");
  field("DI");
  field("PY");
  value_.clear();
  RecordField authors{};
  if (r.find("AU", authors)) {
    recordForEachLine(authors, scratch_, [&](std::string_view item) {
      // Once value_ holds text the later items change nothing, and a blank item gives way to the
      // next: "Smith, J; Doe, A" leaves "Smith, J" in the column.
      if (value_.empty()) value_ = textTrimBoth(item);
    });
  }
  appendValue(out, value_);
  out += ',';
  field("TI");
  appendValue(out, why.file);
  out += ',';
  if (r.line() != 0) out += std::to_string(r.line());
  out += ',';
  appendValue(out, why.reason);
  out += ',';
  appendValue(out, why.keptId);
  out += ',';
  appendValue(out, why.keptFile);
  out += ',';
  if (why.keptLine != 0) out += std::to_string(why.keptLine);
  out += "\r\n";
}

std::string_view droppedReason(DuplicateBy by) {
  switch (by) {
    case DuplicateBy::kId:
      return "duplicate by UT";
    case DuplicateBy::kDoi:
      return "duplicate by DOI";
    case DuplicateBy::kTitle:
      break;
  }
  return "duplicate by title";
}

}  // namespace tav
