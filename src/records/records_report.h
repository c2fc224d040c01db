// The words of the complete-records mode's report on the standard error stream: a line
// per file with its warnings, the refusals of inputs, per-tag counts and what each filter
// removed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "records/export_file.h"
#include "records/record.h"
#include "records/record_filter.h"
#include "records/records_run.h"

namespace tav {

// Writes report text. False when it could not be written whole: where it is the run's
// only product (--check), or the only sign of the outcome, that fails the run.
bool recordsReport(std::string_view text);
// Reports "tavrin: " and the line; returns kRecordsFailed.
int recordsFail(std::string_view line);

// A name as the report shows it: standard input by that name, any other escaped so that
// it cannot act on the terminal (textShownName).
std::string recordsName(std::string_view name);
// Why the file layer's last call failed, in the system's words where it has them.
std::string recordsReason(int code, int osCode);

// The first line of a file's report and its warnings.
std::string recordsFileLines(std::string_view name, const ExportFileSummary& s,
                             bool withReferences);
// The tags of a file that the plain-text layout cannot hold: their values are left out.
std::string recordsUnwritableTags(const ExportFileSummary& s);
// How many records of one file fill each tag, in the order the tags were first met.
std::string recordsTagLines(const TagFillCounter& fill);

// An input that was not read: the line that says why and what to do, and its exit code.
struct Refusal {
  int code = kRecordsDone;
  std::string lines;
  // Takes another refusal in: every line kept, and a file that is no export decides
  // the code over one that could not be read.
  void add(const Refusal& r);
};
Refusal recordsInputRefusal(std::string_view name, const ExportFileSummary& s);

// What the filters removed, by filter, and how many records they kept without a year.
struct FilterTally {
  std::uint64_t byYear = 0, byType = 0, byLanguage = 0, byTag = 0, noYear = 0, kept = 0;

  std::uint64_t removed() const { return byYear + byType + byLanguage + byTag; }
  // Counts the verdict; true when the record is kept.
  bool take(const FilterVerdict& v);
  // A line for each filter that is set: what it removed, so that none removes in silence.
  std::string lines(const RecordFilters& f) const;
};

}  // namespace tav
