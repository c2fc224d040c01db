// Reading the records of an export line by line, in either layout.
#include "records/export_reader.h"

#include <algorithm>
#include <utility>

#include "base/text.h"

namespace tav {
namespace {

constexpr std::size_t kNoTag = static_cast<std::size_t>(-1);

bool isBlankOrTab(char c) { return c == ' ' || c == '\t'; }

bool onlyBlanksAndTabs(std::string_view s) {
  for (const char c : s) {
    if (!isBlankOrTab(c)) return false;
  }
  return true;
}

// A plain-text field line: two tag characters, then a blank or nothing.
bool isFieldLine(std::string_view line) {
  return exportIsPlainTag(line.substr(0, 2)) && (line.size() == 2 || line[2] == ' ');
}

std::string lineText(std::uint64_t line) { return "line " + std::to_string(line); }

bool hasAnyValue(const Record& r) {
  for (std::size_t i = 0; i < r.size(); ++i) {
    if (r.field(i).hasValue()) return true;
  }
  return false;
}

std::size_t plainTagBit(std::string_view tag) {
  return static_cast<std::size_t>(static_cast<unsigned char>(tag[0]) << 8 |
                                  static_cast<unsigned char>(tag[1]));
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
  for (std::size_t at = 0; at <= text.size();) {
    const std::size_t tab = std::min(text.find('\t', at), text.size());
    const std::string_view tag = textTrimBoth(text.substr(at, tab - at));
    at = tab + 1;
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
  }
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
  for (std::size_t at = 0; at <= text.size(); ++column) {
    const std::size_t tab = std::min(text.find('\t', at), text.size());
    const std::string_view value = text.substr(at, tab - at);
    at = tab + 1;
    if (onlyBlanksAndTabs(value)) continue;
    if (column >= columnTag_.size()) {
      extra = true;
      continue;
    }
    const std::size_t tag = columnTag_[column];
    if (tag == kNoTag) continue;
    // The line stays as it is until the record has been handed out.
    record_.addTabValueInPlace(tags_[tag], value);
  }
  if (extra) warn(lineNumber, "values past the last tag dropped");
  if (record_.empty()) {
    warn(lineNumber, "no value under any tag: no record");
    return;
  }
  ++records_;
  if (onRecord_) onRecord_(record_);
}

// ===== Plain text =====

void ExportReader::noteTag(std::string_view tag) {
  // Plain-text tags are two bytes: one bit each says whether it was met.
  if (seenTags_.empty()) seenTags_.assign(1u << 16, false);
  const std::size_t bit = plainTagBit(tag);
  if (seenTags_[bit]) return;
  seenTags_[bit] = true;
  tags_.emplace_back(tag);
}

void ExportReader::plainLine(std::string_view text, std::uint64_t lineNumber, bool last) {
  // 0x1A is the old end-of-file mark; the default run ends its file with one.
  if (last && text.ends_with('\x1A')) text.remove_suffix(1);
  if (!headerSeen_) {
    headerSeen_ = true;  // the FN line, which the format's check has seen
    return;
  }
  if (onlyBlanksAndTabs(text)) return;
  if (text.starts_with("   ")) {
    if (fieldOpen_) {
      record_.continueField(text.substr(3));
    } else {
      warn(lineNumber, "a continuation line with no field before it: skipped");
    }
    return;
  }
  if (!isFieldLine(text)) {
    warn(lineNumber, "not a field line: skipped");
    return;
  }
  plainField(text, lineNumber);
}

void ExportReader::plainField(std::string_view text, std::uint64_t lineNumber) {
  const std::string_view tag = text.substr(0, 2);
  const std::string_view value = text.size() > 3 ? text.substr(3) : std::string_view();
  if (tag == "ER" || tag == "EF") {
    if (tag == "EF") ended_ = true;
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
    ++recordSerial_;
  } else if (!inRecord_) {
    // Header lines of a file pasted after another are no field of any record.
    if (tag != "FN" && tag != "VR") {
      warn(lineNumber, "a field outside a record: skipped");
    }
    fieldOpen_ = false;
    return;
  }
  if (tagInRecord_.empty()) tagInRecord_.assign(1u << 16, 0);
  std::uint64_t& stamp = tagInRecord_[plainTagBit(tag)];
  if (stamp == recordSerial_) {
    warn(lineNumber, "the tag " + std::string(tag) + " stands twice in the record: both are kept");
  }
  stamp = recordSerial_;
  record_.addPlainField(tag, value);
  fieldOpen_ = true;
  noteTag(tag);
}

}  // namespace tav
