// The words of the complete-records mode's report.
#include "records/records_report.h"

#include <algorithm>

#include "base/file_find.h"
#include "base/file_io.h"
#include "base/input_spool.h"
#include "base/text.h"

namespace tav {
namespace {

// Turns file summaries, filter verdicts and error codes into report text. Most functions here only
// build strings, which leaves the caller to decide when the text goes out; writing is left to
// recordsReport, which recordsFail calls at once. A refusal pairs its lines with an exit code, and
// Refusal::add folds several into one result for the run. FilterTally counts verdicts as the
// records pass and words them later, so lines() is right only after take() has seen them all.
constexpr FileHandle kStderrHandle = 2;

}  // namespace

bool recordsReport(std::string_view text) { return fsWriteAll(kStderrHandle, text); }

std::string recordsName(std::string_view name) {
  return name == kStandardInputName ? std::string("standard input") : textShownName(name);
}

std::string recordsReason(int code, int osCode) {
  // A system code, when there is one, decides the text; the file layer's own code is worded only
  // when osCode is 0.
  if (osCode != 0) return fsOsErrorText(osCode);
  switch (code) {
    case kFsAccessDenied:
      return "access denied";
    case kFsFileExists:
      return "no new file could be made beside it";
    case kFsDiskFull:
      return "the disk is full";
    default:
      return "error " + std::to_string(code);
  }
}

// The result of the write is ignored: the run fails either way, and a caller can return this call
// directly.
int recordsFail(std::string_view line) {
  recordsReport("tavrin: " + std::string(line) + "\n");
  return kRecordsFailed;
}

std::string recordsFileLines(std::string_view name, const ExportFileSummary& s,
                             bool withReferences) {
  std::string out = recordsName(name);
  out += ": ";
  out += exportFormatName(s.format);
  out += ", ";
  out += textEncodingName(s.encoding);
  out += ", " + textCounted(s.records, "record", "records");
  if (withReferences) out += ", " + textThousands(s.recordsWithCr) + " with references";
  out += "\n";
  for (const ReadWarning& w : s.warnings) {
    out += w.line != 0 ? "  line " + textThousands(w.line) + ": " : std::string("  ");
    out += w.message + "\n";
  }
  // The count may exceed the warnings held: 25 counted with 20 held ends in "and 5 more warnings".
  if (s.warningCount > s.warnings.size()) {
    out += "  and " +
           textCounted(s.warningCount - s.warnings.size(), "more warning", "more warnings") + "\n";
  }
  // A file without records gets no advice, as its zero says nothing about how it was exported.
  if (s.records > 0 && s.recordsWithCr == 0) {
    out += s.format == ExportFormat::kScopusCsv
               ? "  no record has References: export CSV with all information\n"
               : "  no record has CR: citation analysis will find no references: export with "
                 "Full Record and Cited References\n";
  }
  if (s.recordsWithoutUt > 0) {
    out += "  " + textCounted(s.recordsWithoutUt, "record", "records") +
           " without UT: duplicates among them are found by DI alone\n";
  }
  return out;
}

std::string recordsUnwritableTags(const ExportFileSummary& s) {
  std::string out;
  for (const std::string& tag : s.tags) {
    if (exportPlainWritable(tag)) continue;
    out += "  the tag " + tag +
           " cannot be written as plain text: its values are left out (--tab keeps them)\n";
  }
  return out;
}

void Refusal::add(const Refusal& r) {
  lines += r.lines;
  // kRecordsRefused, once set, stays; otherwise the latest code other than kRecordsDone wins. A
  // failed input followed by a refused one gives kRecordsRefused, and so does the reverse order.
  if (r.code != kRecordsDone && code != kRecordsRefused) code = r.code;
}

Refusal recordsInputRefusal(std::string_view name, const ExportFileSummary& s) {
  const std::string shown = "tavrin: " + recordsName(name) + ": ";
  switch (s.status) {
    case ExportFileStatus::kRead:
      return {};
    case ExportFileStatus::kNotExport:
      return {kRecordsRefused, shown + "not an export (" + std::string(s.looks) +
                                   "): " + std::string(sniffAdvice(s.looks)) + "\n"};
    case ExportFileStatus::kNoMemory:
      return {kRecordsFailed,
              shown + "line " + textThousands(s.line) + ": not enough memory to read it\n"};
    case ExportFileStatus::kFileError:
      break;
  }
  // A wildcard left as it was because it matched no file (by the shell, or by the
  // program where the shell leaves wildcards to it): whatever the system says of such
  // a name ("not found", "invalid name"), the user needs to hear that.
  if (name.find_first_of("*?") != std::string_view::npos && fsFindFiles(name).empty()) {
    return {kRecordsFailed, shown + "no file matches\n"};
  }
  return {kRecordsFailed, shown + "cannot be read: " + recordsReason(s.fsCode, s.fsOsCode) + "\n"};
}

std::string recordsTagLines(const TagFillCounter& fill) {
  std::string out;
  for (const auto& [tag, records] : fill.counts()) {
    std::string line = "  " + tag;
    // Pads to 7 characters so that the counts line up: a two-letter tag makes 4 with its indent
    // and gets 3 spaces. A tag of 5 or more letters still gets one space.
    line.resize(std::max<std::size_t>(line.size() + 1, 7), ' ');
    out += line + textThousands(records) + "\n";
  }
  return out;
}

bool FilterTally::take(const FilterVerdict& v) {
  switch (v.reason) {
    case FilterReason::kKept:
      // Counted among the kept records alone, so noYear is a part of kept and stays out of
      // removed().
      noYear += v.noYear ? 1 : 0;
      ++kept;
      return true;
    case FilterReason::kYear:
      ++byYear;
      break;
    case FilterReason::kType:
      ++byType;
      break;
    case FilterReason::kLanguage:
      ++byLanguage;
      break;
    case FilterReason::kWithout:
      ++byTag;
      break;
  }
  // Each removal has raised one counter, so the sum in removed() counts no record twice.
  return false;
}

std::string FilterTally::lines(const RecordFilters& f) const {
  std::string out;
  // Leaves the line open, without its newline, so that --years can add the records kept without a
  // year.
  const auto line = [&](std::string_view filter, std::uint64_t n) {
    out += "  " + std::string(filter) + ": " + textCounted(n, "record", "records") + " removed";
  };
  if (f.years) {
    line("--years", byYear);
    if (noYear > 0) out += "; " + textCounted(noYear, "record", "records") + " without a year kept";
    out += "\n";
  }
  // The comma puts both the line and its newline under the if; as two statements without braces,
  // the newline would be added even with the filter unset.
  if (!f.types.empty()) line("--type", byType), out += "\n";
  if (!f.languages.empty()) line("--language", byLanguage), out += "\n";
  if (!f.withTags.empty()) line("--with", byTag), out += "\n";
  return out;
}

}  // namespace tav
