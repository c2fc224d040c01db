// The complete-records mode: inputs read, duplicates dropped, the output written, the
// report given.
#include "records/records_run.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "base/file_io.h"
#include "base/staged_output.h"
#include "base/text.h"
#include "records/export_file.h"
#include "records/export_writer.h"
#include "records/record_merge.h"
#include "records/record.h"

namespace tav {
namespace {

// The output is handed to the system in pieces of about this size: large enough that
// the calls cost nothing, small enough that memory stays flat.
constexpr std::size_t kFlushBytes = 1 << 20;

constexpr FileHandle kStdoutHandle = 1;
constexpr FileHandle kStderrHandle = 2;

// ===== The report =====

// A report nobody can read changes nothing of the outcome: the exit code says it.
void runReport(std::string_view text) { fsWriteAll(kStderrHandle, text); }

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
std::string runFileLines(std::string_view name, const ExportFileSummary& s,
                         bool withReferences) {
  std::string out(name);
  out += ": ";
  out += exportFormatName(s.format);
  out += ", ";
  out += textEncodingName(s.encoding);
  out += ", " + runCounted(s.records, "record", "records");
  if (withReferences) out += ", " + recordsCount(s.recordsWithCr) + " with references";
  out += "\n";
  for (const ReadWarning& w : s.warnings) {
    out += w.line != 0 ? "  line " + recordsCount(w.line) + ": " : std::string("  ");
    out += w.message + "\n";
  }
  if (s.warningCount > s.warnings.size()) {
    out += "  and " +
           runCounted(s.warningCount - s.warnings.size(), "more warning", "more warnings") + "\n";
  }
  if (s.records > 0 && s.recordsWithCr == 0 && s.format != ExportFormat::kScopusCsv) {
    out +=
        "  no record has CR: citation analysis will find no references: export with Full "
        "Record and Cited References\n";
  }
  if (s.records > 0 && s.recordsWithCr == 0 && s.format == ExportFormat::kScopusCsv) {
    out += "  no record has References: export CSV with all information\n";
  }
  if (s.recordsWithoutUt > 0) {
    out += "  " + runCounted(s.recordsWithoutUt, "record", "records") +
           " without UT: duplicates among them are found by DI alone\n";
  }
  return out;
}

// The one line of an input that was not read; its exit code.
int runInputFailure(std::string_view name, const ExportFileSummary& s) {
  if (s.status == ExportFileStatus::kNotExport) {
    runReport("tavrin: " + std::string(name) + ": not an export (" + std::string(s.looks) + ")\n");
    return kRecordsRefused;
  }
  return runFail(std::string(name) + ": cannot be read: " + runReason(s.fsCode, s.fsOsCode));
}

// ===== Per-tag counts of --check =====

// How many records of one file fill each tag, in the order the tags were first met.
class TagFill {
 public:
  void record(const Record& r) {
    ++stamp_;
    for (std::size_t i = 0; i < r.size(); ++i) {
      const RecordField f = r.field(i);
      if (textTrimBoth(f.text).empty()) continue;
      auto [at, added] = index_.try_emplace(std::string(f.tag), counts_.size());
      if (added) counts_.push_back({std::string(f.tag), 0, 0});
      Count& c = counts_[at->second];
      // A tag that stands twice in a record fills it once.
      if (c.stamp != stamp_) {
        c.stamp = stamp_;
        ++c.records;
      }
    }
  }
  std::string lines() const {
    std::string out;
    for (const Count& c : counts_) {
      std::string line = "  " + c.tag;
      line.resize(std::max<std::size_t>(line.size() + 1, 7), ' ');
      out += line + recordsCount(c.records) + "\n";
    }
    return out;
  }

 private:
  struct Count {
    std::string tag;
    std::uint64_t records;
    std::uint64_t stamp;
  };
  std::vector<Count> counts_;
  std::unordered_map<std::string, std::size_t> index_;
  std::uint64_t stamp_ = 0;
};

// ===== The output =====

// Where the records go: a new file that replaces the target at the end, or the standard
// output stream. The failure's code is kept for the report.
class RunSink {
 public:
  bool open(const std::string& target) {
    toStdout_ = target == kRecordsStdout;
    return toStdout_ || keep(file_.open(target));
  }
  // Hands the buffer to the system once it is large (or when told to) and empties it.
  bool put(std::string& buffer, bool now) {
    if (failed_ || (!now && buffer.size() < kFlushBytes)) return !failed_;
    const bool ok = toStdout_ ? fsWriteAll(kStdoutHandle, buffer) : file_.write(buffer);
    buffer.clear();
    return keep(ok);
  }
  bool commit() { return toStdout_ || keep(file_.commit()); }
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

  StagedOutput file_;
  bool toStdout_ = false;
  bool failed_ = false;
  int code_ = 0;
  int osCode_ = 0;
};

// ===== The run =====

class RecordsJob {
 public:
  explicit RecordsJob(const RecordsRequest& request) : req_(request) {}

  int run() {
    findScopus();
    if (req_.mode == RecordsMode::kCheck) return check();
    if (const int refused = refuseOutput(); refused != kRecordsDone) return refused;
    // The inputs are read once before anything is written when the output needs their
    // tags, when it is a stream that cannot be taken back, or when Scopus's records are
    // merged: the service's record is kept and filled from a later Scopus copy.
    if (req_.mode == RecordsMode::kTab || toStdout() || merge_) {
      if (const int failed = survey(); failed != kRecordsDone) return failed;
    }
    if (merge_ && merge_->fillsNeeded()) {
      if (const int failed = collectFills(); failed != kRecordsDone) return failed;
    }
    return write();
  }

 private:
  bool toStdout() const { return req_.output == kRecordsStdout; }
  std::string outputName() const { return toStdout() ? "standard output" : req_.output; }

  // An output that is one of the inputs would be emptied before it is read; an output
  // that is a link would write elsewhere than named.
  int refuseOutput() const {
    if (toStdout()) return kRecordsDone;
    if (const std::optional<FsFileId> out = fsFileId(req_.output)) {
      for (const std::string& in : req_.inputs) {
        if (fsFileId(in) == out) {
          runReport("tavrin: the output " + req_.output + " is the input " + in +
                    "; nothing written\n");
          return kRecordsRefused;
        }
      }
    }
    if (fsIsLink(req_.output)) {
      return runFail(req_.output + ": is a symbolic link; nothing written");
    }
    return kRecordsDone;
  }

  // A run with a Scopus export merges; a run of the service's exports alone streams.
  void findScopus() {
    bool service = false;
    for (const std::string& in : req_.inputs) {
      scopus_.push_back(exportFileFormat(in) == ExportFormat::kScopusCsv);
      service = service || !scopus_.back();
    }
    if (std::find(scopus_.begin(), scopus_.end(), true) != scopus_.end()) {
      merge_.emplace(req_.keepDuplicates, service);
    }
  }

  // Passes every record of every input to `each` (merge_ told where each file starts);
  // the first failure's exit code, else kRecordsDone.
  template <typename Each>
  int pass(Each&& each, bool scopusOnly = false) {
    for (std::size_t i = 0; i < req_.inputs.size(); ++i) {
      if (scopusOnly && !scopus_[i]) continue;
      if (merge_) merge_->startFile(i, scopus_[i]);
      const ExportFileSummary s = readExportFile(req_.inputs[i], each);
      if (s.status != ExportFileStatus::kRead) return runInputFailure(req_.inputs[i], s);
      tags_.add(s.tags);
    }
    return kRecordsDone;
  }

  int survey() {
    const int result =
        merge_ ? pass([&](const Record& r) { merge_->learn(r); }) : pass(RecordCallback{});
    if (merge_ && result == kRecordsDone) merge_->decide();
    return result;
  }

  int collectFills() {
    return pass([&](const Record& r) { merge_->collect(r); }, true);
  }

  int check() {
    std::uint64_t read = 0;
    std::string report;
    for (std::size_t i = 0; i < req_.inputs.size(); ++i) {
      const std::string& in = req_.inputs[i];
      TagFill fill;
      if (merge_) merge_->startFile(i, scopus_[i]);
      const ExportFileSummary s = readExportFile(in, [&](const Record& r) {
        fill.record(r);
        if (merge_) {
          merge_->learn(r);
        } else if (isDropped(r)) {
          ++dropped_;
        }
      });
      if (s.status != ExportFileStatus::kRead) return runInputFailure(in, s);
      read += s.records;
      report += runFileLines(in, s, merge_.has_value()) + fill.lines();
    }
    if (merge_) merge_->decide();
    report += totals(read) + ", nothing written (check)\n";
    runReport(report);
    return kRecordsDone;
  }

  bool isDropped(const Record& r) { return !req_.keepDuplicates && keys_.isDuplicate(r); }

  std::string totals(std::uint64_t read) const {
    std::string line = runCounted(read, "record", "records") + " read from " +
                       runCounted(req_.inputs.size(), "file", "files");
    if (merge_) return line + mergeTotals(merge_->counts());
    if (req_.keepDuplicates) return line + ", duplicates kept";
    return line + ", " + runCounted(dropped_, "duplicate", "duplicates") + " dropped";
  }

  // ", 141 duplicates dropped (127 by DOI, 14 by title), 120 records filled, 9,000
  // references converted".
  std::string mergeTotals(const MergeCounts& c) const {
    std::string out = req_.keepDuplicates
                          ? std::string(", duplicates kept")
                          : ", " + runCounted(c.dropped(), "duplicate", "duplicates") + " dropped";
    if (!req_.keepDuplicates && c.dropped() > 0) {
      std::string parts;
      const auto part = [&](std::uint64_t n, std::string_view by) {
        if (n == 0) return;
        parts += (parts.empty() ? "" : ", ") + recordsCount(n) + " by " + std::string(by);
      };
      part(c.byId, "accession number");
      part(c.byDoi, "DOI");
      part(c.byTitle, "title");
      out += " (" + parts + ")";
    }
    if (req_.mode == RecordsMode::kCheck) return out;
    return out + ", " + runCounted(c.filled, "record", "records") + " filled, " +
           runCounted(c.referencesConverted, "reference", "references") + " converted";
  }

  int write() {
    RunSink sink;
    if (!sink.open(req_.output)) {
      return runFail(req_.output + ": cannot be written: " + sink.reason());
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
    std::string report;
    for (std::size_t i = 0; i < req_.inputs.size(); ++i) {
      const std::string& in = req_.inputs[i];
      if (merge_) merge_->startFile(i, scopus_[i]);
      const ExportFileSummary s = readExportFile(in, [&](const Record& given) {
        const Record* r = &given;
        if (merge_) {
          r = merge_->next(given);
          if (r == nullptr) return;
        } else if (isDropped(given)) {
          ++dropped_;
          return;
        }
        ++written;
        if (tab) tab->record(*r, buffer_);
        if (plain) plain->record(*r, buffer_);
        sink.put(buffer_, false);
      });
      if (s.status != ExportFileStatus::kRead) {
        runReport(report);
        return runInputFailure(in, s);
      }
      read += s.records;
      report += runFileLines(in, s, merge_.has_value());
    }
    if (tab) tab->end(buffer_);
    if (plain) plain->end(buffer_);
    if (!sink.put(buffer_, true) || !sink.commit()) {
      runReport(report);
      return runFail(outputName() + ": cannot be written: " + sink.reason());
    }
    runReport(report + totals(read) + ", " + recordsCount(written) + " written to " + outputName() +
              "\n");
    return kRecordsDone;
  }

  const RecordsRequest& req_;
  std::vector<bool> scopus_;          // per input: a Scopus CSV export
  std::optional<RecordMerge> merge_;  // when any input is one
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

int recordsRun(const RecordsRequest& request) { return RecordsJob(request).run(); }

}  // namespace tav
