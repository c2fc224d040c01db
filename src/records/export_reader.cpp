// Reading the records of an export line by line, in either layout.
#include "records/export_reader.h"

#include <algorithm>
#include <utility>

#include "base/export_format.h"

namespace tav {
namespace {

// Turns the lines of an export into records and hands each to the callback. In the tab-delimited
// layout the first line fixes which tag each column feeds, and each later line with values under a
// tag fills a record and hands it out at once. In plain text PT opens a record, field and
// continuation lines extend it, and ER, EF, another PT or the end of the export closes it. Both
// layouts refill one shared record whose values refer to the line's text, so that text must stay
// in place until the record is handed out or detached.
constexpr std::size_t kNoTag = static_cast<std::size_t>(-1);

bool isBlankOrTab(char c) { return c == ' ' || c == '\t'; }

bool onlyBlanksAndTabs(std::string_view s) {
  for (const char c : s) {
    if (!isBlankOrTab(c)) return false;
  }
  return true;
}

std::string lineText(std::uint64_t line) { return "line " + std::to_string(line); }

bool hasAnyValue(const Record& r) {
  for (std::size_t i = 0; i < r.size(); ++i) {
    if (r.field(i).hasValue()) return true;
  }
  return false;
}

}  // namespace

ExportReader::ExportReader(ExportFormat format, RecordCallback onRecord)
    : format_(format), onRecord_(std::move(onRecord)) {}

void ExportReader::line(std::string_view text, std::uint64_t lineNumber, bool last) {
  if (format_ == ExportFormat::kTabDelimited) {
    if (!headerSeen_) {
      tabTagLine(text, lineNumber);
    } else if (!onlyBlanksAndTabs(text)) {
      tabRecord(text, lineNumber);
    }
  } else if (format_ == ExportFormat::kPlainText) {
    plainLine(text, lineNumber, last);
  }
}

void ExportReader::finish(std::uint64_t lastLine) {
  if (format_ != ExportFormat::kPlainText) return;
  if (inRecord_) {
    warn(recordLine_, "the record that starts here has no ER: it ends at the end of the file");
    endRecord();
  }
  // PT clears ended_, so the EF of an earlier pasted file does not count for a later one. An
  // export without any line gets no warning.
  if (!ended_ && headerSeen_) warn(lastLine, "the file ends without EF");
}

void ExportReader::warn(std::uint64_t lineNumber, std::string message) {
  ++warningCount_;
  if (warnings_.size() < kWarningsKept) warnings_.push_back({lineNumber, std::move(message)});
}

void ExportReader::endRecord() {
  if (!hasAnyValue(record_)) {
    // Written out, it would be a line of TABs alone, which no reader takes for a record.
    warn(recordLine_, "a record with no value: dropped");
  } else {
    ++records_;
    record_.setLine(recordLine_);
    if (onRecord_) onRecord_(record_);
  }
  record_.clear();
  inRecord_ = false;
  fieldOpen_ = false;
}

// ===== Tab-delimited =====

void ExportReader::tabTagLine(std::string_view text, std::uint64_t lineNumber) {
  headerSeen_ = true;
  std::vector<std::string> repeated;
  // Each column stores an index into tags_, so PT, AU, AU, TI give 0, 1, 1, 2 and three tags. The
  // index is found before the tag is added, which makes it the new tag's place.
  exportForEachTag(text, [&](std::string_view tag) {
    std::size_t index = kNoTag;
    if (!tag.empty()) {
      for (index = 0; index < tags_.size() && tags_[index] != tag; ++index) {
      }
      if (index < tags_.size() &&
          std::find(repeated.begin(), repeated.end(), tag) == repeated.end()) {
        repeated.emplace_back(tag);
      }
      if (index == tags_.size()) tags_.emplace_back(tag);
    }
    columnTag_.push_back(index);
  });
  // Empty tags at the end (a final TAB) are no columns: values under them are extra.
  while (!columnTag_.empty() && columnTag_.back() == kNoTag) {
    columnTag_.pop_back();
  }
  for (const std::string& tag : repeated) {
    warn(lineNumber,
         "the tag " + tag + " stands twice: the values of every " + tag + " column are kept");
  }
}

void ExportReader::tabRecord(std::string_view text, std::uint64_t lineNumber) {
  record_.clear();
  record_.setLine(lineNumber);
  bool extra = false;
  std::size_t column = 0;
  exportForEachValue(text, [&](std::string_view value) {
    const std::size_t at = column++;
    // The column is counted before a blank value is passed over, so later values keep their tags,
    // and blanks past the last tag bring no warning.
    if (onlyBlanksAndTabs(value)) return;
    if (at >= columnTag_.size()) {
      extra = true;
      return;
    }
    const std::size_t tag = columnTag_[at];
    if (tag == kNoTag) return;
    // The line stays as it is until the record has been handed out.
    record_.addTabColumnInPlace(tags_[tag], value);
  });
  if (extra) warn(lineNumber, "values past the last tag dropped");
  if (record_.empty()) {
    warn(lineNumber, "no value under any tag: no record");
    return;
  }
  ++records_;
  if (onRecord_) onRecord_(record_);
}

// ===== Plain text =====

void ExportReader::plainLine(std::string_view text, std::uint64_t lineNumber, bool last) {
  // 0x1A is the old end-of-file mark; the default run ends its file with one.
  if (last && text.ends_with('\x1A')) text.remove_suffix(1);
  if (!headerSeen_) {
    headerSeen_ = true;  // the FN line, which the format's check has seen
    return;
  }
  // This comes before the continuation test, so a line of three blanks adds no empty line to the
  // open field.
  if (onlyBlanksAndTabs(text)) return;
  if (text.starts_with(kExportPlainContinuation)) {
    if (fieldOpen_) {
      record_.continueField(text.substr(kExportPlainContinuation.size()));
    } else {
      warn(lineNumber, "a continuation line with no field before it: skipped");
    }
    return;
  }
  if (!exportIsPlainFieldLine(text)) {
    warn(lineNumber, "not a field line: skipped");
    return;
  }
  plainField(text, lineNumber);
}

void ExportReader::plainField(std::string_view text, std::uint64_t lineNumber) {
  const std::string_view tag = text.substr(0, 2);
  // A bare tag such as "AU" has no text past the blank, and its value is empty.
  const std::string_view value = text.size() > 3 ? text.substr(3) : std::string_view();
  if (tag == "ER" || tag == "EF") {
    if (tag == "EF") ended_ = true;
    // An ER or EF with no open record is passed over without a warning.
    if (!inRecord_) return;
    if (tag == "EF") warn(recordLine_, "the record that starts here has no ER: EF ends it");
    endRecord();
    return;
  }
  if (tag == "PT") {
    if (inRecord_) {
      warn(lineNumber,
           "PT inside the record from " + lineText(recordLine_) + ": a new record starts here");
      endRecord();
    }
    inRecord_ = true;
    ended_ = false;
    recordLine_ = lineNumber;
    // A new serial number makes every stamp of earlier records stale, so the table needs no
    // clearing between records.
    ++recordSerial_;
  } else if (!inRecord_) {
    // Header lines of a file pasted after another are no field of any record.
    if (tag != "FN" && tag != "VR") {
      warn(lineNumber, "a field outside a record: skipped");
    }
    fieldOpen_ = false;
    return;
  }
  const std::size_t slot = exportTagSlot(tag);
  if (tagInRecord_.empty()) tagInRecord_.assign(kExportTagSlots, 0);
  std::uint64_t& stamp = tagInRecord_[slot];
  // A second EM in record 1 finds stamp 1 and is warned about. In record 2 the same stamp is
  // neither 2 nor 0, so EM is not listed in tags_ again.
  if (stamp == recordSerial_) {
    warn(lineNumber, "the tag " + std::string(tag) + " stands twice in the record: both are kept");
  } else if (stamp == 0) {
    tags_.emplace_back(tag);  // in no record before
  }
  stamp = recordSerial_;
  record_.addPlainFieldInPlace(tag, value);
  fieldOpen_ = true;
}

}  // namespace tav
