// The complete-records mode: every input read, duplicates dropped, one output written,
// and a report on the standard error stream.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "records/record_filter.h"

namespace tav {

enum class RecordsMode { kPlain, kTab, kCheck };

// What the command line asked of the mode.
struct RecordsRequest {
  RecordsMode mode = RecordsMode::kPlain;
  std::vector<std::string> inputs;  // at least one, in the order given
  std::string output;               // "-" for standard output; unused by kCheck
  bool outputNamed = false;         // the output was named (-o), not the default
  bool inputsNamed = true;          // the exports were named, not the default data.txt
  bool keepDuplicates = false;
  RecordFilters filters;  // applied after the duplicates are dropped
  std::string dropped;    // where the list of records not written goes; "" for none
};

// The mode's exit codes.
inline constexpr int kRecordsDone = 0;     // written, or checked
inline constexpr int kRecordsFailed = 1;   // an input or the output could not be read or written
inline constexpr int kRecordsRefused = 2;  // an input is no export, or the output is an input

// The output name that stands for the standard output stream.
inline constexpr const char* kRecordsStdout = "-";

// Reads every input, keeps the first of each set of duplicates (same UT, else same DI;
// all with keepDuplicates) and writes the records in the order of the files and of their
// lines. With a Scopus CSV export among the inputs every input is read first to decide
// the duplicates across the databases (see RecordMerge: the service's copy is kept and
// filled), and Scopus's references are written in the service's form. An output that is
// a stream has every input read first too: what it is given cannot be taken back. kTab's
// tag line is the whole Core Collection layout, then the other tags of the inputs' tag
// lines (see TagCollector); a record that holds yet another tag (one of plain text) has
// its run learn the tags and write the output again, before it takes its name. The
// report goes to
// the standard error stream: per file a line with its format, encoding and record count,
// then its warnings; kCheck adds how many records fill each tag; a last line gives the
// totals. A failure is one line naming the file and the reason, and nothing is written:
// the output goes to a new file beside it that replaces the old one only when complete
// (see StagedOutput), and a run ended by a signal removes it. With `dropped` every record
// not written is listed there with its reason (see DroppedList), the file made in the
// same way and named just before the output. kCheck writes nothing.
// Returns one of the exit codes above.
int recordsRun(const RecordsRequest& request);

}  // namespace tav
