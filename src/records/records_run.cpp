// The complete-records mode: inputs read, duplicates dropped, the output written, the
// report given.
#include "records/records_run.h"

#include <algorithm>
#include <new>
#include <optional>
#include <string_view>
#include <utility>

#include "base/file_io.h"
#include "base/file_kind.h"
#include "base/input_spool.h"
#include "base/output_target.h"
#include "base/process.h"
#include "base/staged_output.h"
#include "base/text.h"
#include "records/export_file.h"
#include "records/export_writer.h"
#include "records/record.h"

namespace tav {
namespace {

// The output is handed to the system in pieces of about this size: large enough that
// the calls cost nothing, small enough that memory stays flat.
constexpr std::size_t kFlushBytes = 1 << 20;

constexpr FileHandle kStderrHandle = 2;

// ===== The report =====

// False when the report could not be written whole: where it is the run's only product
// (--check), or the only sign of the outcome, that fails the run.
bool runReport(std::string_view text) { return fsWriteAll(kStderrHandle, text); }

// A name as the report shows it: standard input by that name, any other escaped so that
// it cannot act on the terminal (textShownName).
std::string runName(std::string_view name) {
  return name == kStandardInputName ? std::string("standard input") : textShownName(name);
}

// "1 record", "1,450 records".
std::string runCounted(std::uint64_t n, std::string_view one, std::string_view many) {
  return recordsCount(n) + ' ' + std::string(n == 1 ? one : many);
}

// Why the file layer's last call failed, in the system's words where it has them.
std::string runReason(int code, int osCode) {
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

int runFail(std::string_view line) {
  runReport("tavrin: " + std::string(line) + "\n");
  return kRecordsFailed;
}

// The first line of a file's report and its warnings.
std::string runFileLines(std::string_view name, const ExportFileSummary& s) {
  std::string out = runName(name);
  out += ": ";
  out += exportFormatName(s.format);
  out += ", ";
  out += textEncodingName(s.encoding);
  out += ", " + runCounted(s.records, "record", "records") + "\n";
  for (const ReadWarning& w : s.warnings) {
    out += w.line != 0 ? "  line " + recordsCount(w.line) + ": " : std::string("  ");
    out += w.message + "\n";
  }
  if (s.warningCount > s.warnings.size()) {
    out += "  and " +
           runCounted(s.warningCount - s.warnings.size(), "more warning", "more warnings") + "\n";
  }
  if (s.records > 0 && s.recordsWithCr == 0) {
    out +=
        "  no record has CR: citation analysis will find no references: export with Full "
        "Record and Cited References\n";
  }
  if (s.recordsWithoutUt > 0) {
    out += "  " + runCounted(s.recordsWithoutUt, "record", "records") +
           " without UT: duplicates among them are found by DI alone\n";
  }
  return out;
}

// The tags of a file that the plain-text layout cannot hold: their values are left out.
std::string runUnwritableTags(const ExportFileSummary& s) {
  std::string out;
  for (const std::string& tag : s.tags) {
    if (exportPlainWritable(tag)) continue;
    out += "  the tag " + tag +
           " cannot be written as plain text: its values are left out (--tab keeps them)\n";
  }
  return out;
}

// An input that was not read: the line that says why and what to do, and its exit code.
struct Refusal {
  int code = kRecordsDone;
  std::string lines;
  // Takes another refusal in: every line kept, and a file that is no export decides
  // the code over one that could not be read.
  void add(const Refusal& r) {
    lines += r.lines;
    if (r.code != kRecordsDone && code != kRecordsRefused) code = r.code;
  }
};

Refusal runInputRefusal(std::string_view name, const ExportFileSummary& s) {
  const std::string shown = "tavrin: " + runName(name) + ": ";
  switch (s.status) {
    case ExportFileStatus::kRead:
      return {};
    case ExportFileStatus::kNotExport:
      return {kRecordsRefused,
              shown + "not an export (" + std::string(s.looks) +
                  "): export from the service as Plain text or Tab-delimited, with Full "
                  "Record and Cited References\n"};
    case ExportFileStatus::kNoMemory:
      return {kRecordsFailed,
              shown + "line " + recordsCount(s.line) + ": not enough memory to read it\n"};
    case ExportFileStatus::kFileError:
      break;
  }
  // A wildcard the shell left as it was, because it matched no file.
  if (s.fsCode == kFsNotFound && name.find_first_of("*?") != std::string_view::npos) {
    return {kRecordsFailed, shown + "no file matches\n"};
  }
  return {kRecordsFailed, shown + "cannot be read: " + runReason(s.fsCode, s.fsOsCode) + "\n"};
}

// ===== Per-tag counts of --check =====

// How many records of one file fill each tag, in the order the tags were first met.
std::string runTagLines(const TagFillCounter& fill) {
  std::string out;
  for (const auto& [tag, records] : fill.counts()) {
    std::string line = "  " + tag;
    line.resize(std::max<std::size_t>(line.size() + 1, 7), ' ');
    out += line + recordsCount(records) + "\n";
  }
  return out;
}

// ===== The output =====

// Where the records go (see OutputTarget); the failure's code is kept for the report.
class RunSink {
 public:
  bool open(const std::string& target) { return keep(target_.open(target)); }
  // Hands the buffer to the system once it is large (or when told to) and empties it.
  bool put(std::string& buffer, bool now) {
    if (failed_ || (!now && buffer.size() < kFlushBytes)) return !failed_;
    const bool ok = target_.write(buffer);
    buffer.clear();
    return keep(ok);
  }
  bool commit() { return keep(target_.commit()); }
  bool failed() const { return failed_; }
  std::string reason() const { return runReason(code_, osCode_); }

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

// ===== The run =====

class RecordsJob {
 public:
  explicit RecordsJob(const RecordsRequest& request) : req_(request), startedAt_(fsNowSeconds()) {}

  int run() {
    if (req_.mode == RecordsMode::kCheck) return check();
    if (const int refused = refuseOutput(); refused != kRecordsDone) return refused;
    // The inputs are read once before anything is written when the output needs their
    // tags, or when it is a stream that cannot be taken back.
    if (req_.mode == RecordsMode::kTab || outputKindOf(req_.output) != OutputKind::kFile) {
      if (const int failed = survey(); failed != kRecordsDone) return failed;
    }
    return write();
  }

 private:
  bool toStdout() const { return req_.output == kRecordsStdout; }
  std::string outputName() const {
    return toStdout() ? "standard output" : textShownName(req_.output);
  }

  // An output that is one of the inputs would be emptied before it is read; an output
  // that is a link would write elsewhere than named.
  int refuseOutput() const {
    if (toStdout()) return kRecordsDone;
    if (const std::optional<FsFileId> out = fsFileId(req_.output)) {
      for (const std::string& in : req_.inputs) {
        if (in != kStandardInputName && fsFileId(in) == out) {
          runReport("tavrin: the output " + outputName() + " is the input " + runName(in) +
                    "; nothing written\n");
          return kRecordsRefused;
        }
      }
    }
    if (fsIsLink(req_.output)) {
      return runFail(outputName() + ": is a symbolic link; nothing written");
    }
    if (outputKindOf(req_.output) == OutputKind::kRefused) {
      return runFail(outputName() + ": " + std::string(outputRefusal(req_.output)) +
                     "; nothing written");
    }
    return kRecordsDone;
  }

  int survey() {
    Refusal refused;
    for (const std::string& in : req_.inputs) {
      const ExportFileSummary s = readExportFile(in, {}, spool_);
      refused.add(runInputRefusal(in, s));
      tags_.add(s.tags);
    }
    return refuse(refused);
  }

  // Names every input that was not read and ends the run with nothing written.
  static int refuse(const Refusal& refused) {
    if (refused.code == kRecordsDone) return kRecordsDone;
    runReport(refused.lines + "tavrin: nothing written\n");
    return refused.code;
  }

  // After a failure at input `failedAt`: the inputs after it looked at too, so that one
  // run names every file to mend.
  Refusal refuseRest(std::size_t failedAt) {
    Refusal rest;
    for (std::size_t i = failedAt + 1; i < req_.inputs.size(); ++i) {
      rest.add(runInputRefusal(req_.inputs[i], readExportFile(req_.inputs[i], {}, spool_)));
    }
    return rest;
  }

  int check() {
    std::uint64_t read = 0;
    std::string report;
    Refusal refused;
    for (const std::string& in : req_.inputs) {
      TagFillCounter fill;
      const ExportFileSummary s = readExportFile(
          in,
          [&](const Record& r) {
            fill.add(r);
            if (isDropped(r)) ++dropped_;
          },
          spool_);
      if (s.status != ExportFileStatus::kRead) {
        const Refusal r = runInputRefusal(in, s);
        refused.add(r);
        report += r.lines;
        continue;
      }
      read += s.records;
      report += runFileLines(in, s) + runTagLines(fill);
    }
    report += totals(read) + ", nothing written (check)\n";
    const bool told = runReport(report);
    if (refused.code != kRecordsDone) return refused.code;
    return told ? kRecordsDone : kRecordsFailed;
  }

  bool isDropped(const Record& r) { return !req_.keepDuplicates && keys_.isDuplicate(r); }

  std::string totals(std::uint64_t read) const {
    std::string line = runCounted(read, "record", "records") + " read from " +
                       runCounted(req_.inputs.size(), "file", "files");
    if (req_.keepDuplicates) return line + ", duplicates kept";
    return line + ", " + runCounted(dropped_, "duplicate", "duplicates") + " dropped";
  }

  int write() {
    std::string removed;
    if (outputKindOf(req_.output) == OutputKind::kFile) {
      for (const std::string& name : stagedRemoveAbandoned(req_.output, startedAt_)) {
        removed += "tavrin: " + textShownName(name) +
                   ": removed, an unfinished output of an earlier run\n";
      }
    }
    RunSink sink;
    if (!sink.open(req_.output)) {
      runReport(removed);
      return runFail(outputName() + ": cannot be written: " + sink.reason());
    }
    std::optional<PlainWriter> plain;
    std::optional<TabWriter> tab;
    if (req_.mode == RecordsMode::kTab) {
      tab.emplace(tags_.ordered());
      tab->begin(buffer_);
    } else {
      plain.emplace();
      plain->begin(buffer_);
    }
    std::uint64_t read = 0;
    std::uint64_t written = 0;
    std::string report = removed;
    for (std::size_t at = 0; at < req_.inputs.size(); ++at) {
      const std::string& in = req_.inputs[at];
      const ExportFileSummary s = readExportFile(
          in,
          [&](const Record& r) {
            if (isDropped(r)) {
              ++dropped_;
              return;
            }
            ++written;
            if (tab) tab->record(r, buffer_);
            if (plain) plain->record(r, buffer_);
            sink.put(buffer_, false);
          },
          spool_);
      if (s.status != ExportFileStatus::kRead) {
        runReport(report);
        Refusal refused = runInputRefusal(in, s);
        refused.add(refuseRest(at));
        return refuse(refused);
      }
      read += s.records;
      report += runFileLines(in, s);
      if (plain) report += runUnwritableTags(s);
    }
    if (tab) tab->end(buffer_);
    if (plain) plain->end(buffer_);
    if (!sink.put(buffer_, true) || !commit(sink)) {
      runReport(report);
      return runFail(outputName() + ": cannot be written: " + sink.reason());
    }
    const bool told = runReport(report + totals(read) + ", " + recordsCount(written) +
                                " written to " + outputName() + "\n");
    // A file in place shows the outcome; a stream's reader may not know it ended whole.
    if (!told && outputKindOf(req_.output) != OutputKind::kFile) return kRecordsFailed;
    return kRecordsDone;
  }

  // Once the output has its name the run has succeeded: a signal from then on ends it
  // with the success it is, not as if nothing had been written.
  static bool commit(RunSink& sink) {
    const ProcEndingHold hold;
    if (!sink.commit()) return false;
    procSettleExit(kRecordsDone);
    return true;
  }

  const RecordsRequest& req_;
  const std::int64_t startedAt_;
  InputSpool spool_;  // the inputs that cannot be read twice
  TagCollector tags_;
  DuplicateFilter keys_;
  std::uint64_t dropped_ = 0;
  std::string buffer_;
};

}  // namespace

std::string recordsCount(std::uint64_t n) {
  std::string digits = std::to_string(n);
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, 1, ',');
  return digits;
}

int recordsRun(const RecordsRequest& request) {
  try {
    return RecordsJob(request).run();
  } catch (const std::bad_alloc&) {
    // Reading a file catches its own; what is left is the output's buffer. The job is
    // gone by now, and with it any unfinished output.
    return runFail("not enough memory to write the records; nothing written");
  }
}

}  // namespace tav
