// The complete-records mode: inputs read, duplicates dropped, the output written, the
// report given.
#include "records/records_run.h"

#include <algorithm>
#include <new>
#include <optional>
#include <string_view>
#include <utility>

#include "base/file_find.h"
#include "base/file_io.h"
#include "base/file_kind.h"
#include "base/input_spool.h"
#include "base/output_target.h"
#include "base/process.h"
#include "base/staged_output.h"
#include "base/text.h"
#include "records/dropped_list.h"
#include "records/export_file.h"
#include "records/export_writer.h"
#include "records/record.h"
#include "records/record_merge.h"
#include "records/records_output.h"
#include "records/records_report.h"

namespace tav {
namespace {

// What write() returns when a record held a tag that the output's tag line lacks: nothing
// was written, and the tags are all known now.
constexpr int kWriteAgain = -1;

// ===== The run =====

class RecordsJob {
 public:
  explicit RecordsJob(const RecordsRequest& request)
      : req_(request), inputs_(request.inputs), startedAt_(fsNowSeconds()) {}

  int run() {
    if (req_.mode == RecordsMode::kCheck) {
      lookAtStarts();
      return check();
    }
    if (const int refused = refuseOutput(); refused != kRecordsDone) return refused;
    lookAtStarts();
    // The inputs are read once before anything is written when the output is a stream
    // that cannot be taken back (a filter's names, and the tab-delimited output's tags,
    // must be known before its first byte), or when Scopus's records are merged: the
    // service's record is kept and filled from a later Scopus copy. Otherwise a filter's
    // names are checked once the output is written, before it takes its name: a file not
    // yet renamed is not written either.
    if (outputKindOf(req_.output) != OutputKind::kFile || merge_) {
      if (const int failed = survey(); failed != kRecordsDone) return failed;
      if (refusesFilterNames()) return kRecordsRefused;
      surveyed_ = true;
    }
    if (merge_ && merge_->fillsNeeded()) {
      if (const int failed = collectFills(); failed != kRecordsDone) return failed;
    }
    std::string report = removeAbandoned(req_.output);
    if (listsDropped()) report += removeAbandoned(req_.dropped);
    const int written = write(report);
    if (written != kWriteAgain) return written;
    // That writing read every input to its end: it was the survey.
    surveyed_ = true;
    forgetWrite();
    return write(report);
  }

 private:
  static std::string targetName(const std::string& target) {
    return target == kRecordsStdout ? "standard output" : textShownName(target);
  }
  std::string outputName() const { return targetName(req_.output); }
  bool listsDropped() const { return !req_.dropped.empty(); }

  int refuseOutput() {
    if (const int refused = refuseTarget(req_.output, "the output "); refused != kRecordsDone) {
      return refused;
    }
    if (!listsDropped()) return kRecordsDone;
    const std::optional<FsFileId> list = fsFileId(req_.dropped);
    if (req_.dropped == req_.output || (list && list == fsFileId(req_.output))) {
      recordsReport("tavrin: --dropped names the output " + outputName() + "; nothing written\n");
      return kRecordsRefused;
    }
    return refuseTarget(req_.dropped, "the list --dropped ");
  }

  // An output that is one of the inputs would be emptied before it is read; an output
  // that is a link would write elsewhere than named. The one exception: the default
  // output that an earlier run wrote, met again among the inputs (a wildcard such as
  // *.txt takes it in), is passed over, as it holds nothing the other inputs lack.
  int refuseTarget(const std::string& target, std::string_view role) {
    if (target == kRecordsStdout) return kRecordsDone;
    const std::string shown = targetName(target);
    if (const std::optional<FsFileId> out = fsFileId(target)) {
      for (auto in = inputs_.begin(); in != inputs_.end();) {
        if (*in == kStandardInputName || fsFileId(*in) != out) {
          ++in;
        } else if (target == req_.output && !req_.outputNamed && recordsWroteIt(*in)) {
          recordsReport(recordsName(*in) + ": this run's output, skipped\n");
          in = inputs_.erase(in);
        } else {
          recordsReport("tavrin: " + std::string(role) + shown + " is the input " +
                        recordsName(*in) + "; nothing written\n");
          return kRecordsRefused;
        }
      }
      if (inputs_.empty()) {
        recordsReport("tavrin: no export is left to read; nothing written\n");
        return kRecordsRefused;
      }
    }
    if (fsIsLink(target)) return recordsFail(shown + ": is a symbolic link; nothing written");
    if (outputKindOf(target) == OutputKind::kRefused) {
      return recordsFail(shown + ": " + std::string(outputRefusal(target)) + "; nothing written");
    }
    return kRecordsDone;
  }

  // A run with a Scopus export merges; a run of the service's exports alone streams,
  // unless it lists what it drops: only the merge knows which record was kept in a
  // duplicate's place. The tag lines give the tab-delimited output the columns that
  // the layout lacks.
  void lookAtStarts() {
    for (const std::string& in : inputs_) {
      const ExportFileStart start = exportFileStart(in, spool_);
      scopus_.push_back(start.format == ExportFormat::kScopusCsv);
      tags_.add(start.tags);
    }
    const auto scopusFiles = std::count(scopus_.begin(), scopus_.end(), true);
    scopusRun_ = scopusFiles > 0;
    if (scopusRun_ || listsDropped()) {
      const bool service = static_cast<std::size_t>(scopusFiles) < scopus_.size();
      merge_.emplace(req_.keepDuplicates, scopusRun_ && service);
    }
  }

  // Passes every record of every input to `each` (merge_ told where each file starts);
  // every input that was not read is named, and the run ends with nothing written.
  int pass(const RecordCallback& each, bool scopusOnly = false) {
    Refusal refused;
    for (std::size_t i = 0; i < inputs_.size(); ++i) {
      if (scopusOnly && !scopus_[i]) continue;
      if (merge_) merge_->startFile(i, scopus_[i]);
      const ExportFileSummary s = readExportFile(inputs_[i], each, spool_);
      refused.add(refusalOf(inputs_[i], s));
      tags_.add(s.tags);
    }
    return refuse(refused);
  }

  // Names every input that was not read and ends the run with nothing written.
  static int refuse(const Refusal& refused) {
    if (refused.code == kRecordsDone) return kRecordsDone;
    recordsReport(refused.lines + "tavrin: nothing written\n");
    return refused.code;
  }

  // After a failure at input `failedAt`: the inputs after it looked at too, so that one
  // run names every file to mend.
  Refusal refuseRest(std::size_t failedAt) {
    Refusal rest;
    for (std::size_t i = failedAt + 1; i < inputs_.size(); ++i) {
      rest.add(refusalOf(inputs_[i], readExportFile(inputs_[i], {}, spool_)));
    }
    return rest;
  }

  int survey() {
    const bool learn = merge_ || needsVocabulary();
    const int result = learn ? pass([&](const Record& r) {
      if (merge_) merge_->learn(r);
      if (needsVocabulary()) vocabulary_.add(r);
    })
                             : pass(RecordCallback{});
    if (merge_ && result == kRecordsDone) merge_->decide();
    return result;
  }

  // A type or language that no input holds is a typing error more often than a choice:
  // refused, with the names the inputs do hold.
  bool needsVocabulary() const {
    return !req_.filters.types.empty() || !req_.filters.languages.empty();
  }
  // Reports the names of a filter that no input holds; true when there are any.
  bool refusesFilterNames() const {
    const std::string unknown = unknownFilterNames();
    if (unknown.empty()) return false;
    recordsReport(unknown + "tavrin: nothing written\n");
    return true;
  }

  // The refusal's lines; empty when every name is held.
  std::string unknownFilterNames() const {
    std::string lines;
    const auto refuse = [&](std::string_view option, const std::vector<std::string>& unknown,
                            std::string_view what, const std::string& met) {
      if (unknown.empty()) return;
      std::string names;
      for (const std::string& name : unknown) names += (names.empty() ? "" : ",") + name;
      lines += "tavrin: " + std::string(option) + " " + textShownName(names) + ": no record has " +
               std::string(unknown.size() == 1 ? "this " : "these ") + std::string(what) +
               "; the inputs hold: " + textShownName(met) + "\n";
    };
    refuse("--type", vocabulary_.unknownTypes(req_.filters), "type", vocabulary_.typesMet());
    refuse("--language", vocabulary_.unknownLanguages(req_.filters), "language",
           vocabulary_.languagesMet());
    return lines;
  }

  // Applies the filters to a record that is to be written, counting the verdict.
  FilterVerdict applyFilters(const Record& r) {
    if (!req_.filters.any()) return {};
    const FilterVerdict v = filterRecord(req_.filters, r);
    filtered_.take(v);
    return v;
  }

  int collectFills() {
    return pass([&](const Record& r) { merge_->collect(r); }, true);
  }

  int check() {
    std::uint64_t read = 0;
    std::string report;
    Refusal refused;
    for (std::size_t i = 0; i < inputs_.size(); ++i) {
      const std::string& in = inputs_[i];
      TagFillCounter fill;
      if (merge_) merge_->startFile(i, scopus_[i]);
      const ExportFileSummary s = readExportFile(
          in,
          [&](const Record& r) {
            fill.add(r);
            if (needsVocabulary()) vocabulary_.add(r);
            if (merge_) {
              merge_->learn(r);
            } else if (!isDropped(r)) {
              applyFilters(r);
            }
          },
          spool_);
      if (s.status != ExportFileStatus::kRead) {
        const Refusal r = refusalOf(in, s);
        refused.add(r);
        report += r.lines;
        continue;
      }
      read += s.records;
      if (merge_) (scopus_[i] ? scopusRead_ : serviceRead_) += s.records;
      report += recordsFileLines(in, s, scopusRun_) + recordsTagLines(fill);
    }
    if (merge_) merge_->decide();
    if (refused.code == kRecordsDone) {
      if (const std::string unknown = unknownFilterNames(); !unknown.empty()) {
        recordsReport(report + unknown);
        return kRecordsRefused;
      }
      // The duplicates across the databases are known only now: the kept records are
      // filtered in a pass of their own.
      if (merge_ && req_.filters.any()) {
        if (merge_->fillsNeeded() && collectFills() != kRecordsDone) return kRecordsFailed;
        const int again = pass([&](const Record& given) {
          if (const Record* r = merge_->next(given)) applyFilters(*r);
        });
        if (again != kRecordsDone) return again;
      }
    }
    if (req_.filters.any()) report += filtered_.lines(req_.filters);
    report += totals(read);
    if (req_.filters.any()) report += ", " + textThousands(filtered_.kept) + " would be written";
    report += ", nothing written (check)\n";
    const bool told = recordsReport(report);
    if (refused.code != kRecordsDone) return refused.code;
    return told ? kRecordsDone : kRecordsFailed;
  }

  // Why an input was not read; when the default data.txt is missing in a folder of
  // exports as the service names them, what reads those instead.
  Refusal refusalOf(std::string_view name, const ExportFileSummary& s) const {
    Refusal r = recordsInputRefusal(name, s);
    if (!req_.inputsNamed && s.status == ExportFileStatus::kFileError && s.fsCode == kFsNotFound &&
        fsFindFile("savedrecs*.txt")) {
      r.lines +=
          "tavrin: the folder holds exports as saved (savedrecs*.txt): tavrin savedrecs*.txt "
          "reads them all\n";
    }
    return r;
  }

  // A streamed run's duplicate rule, counted by the key that found each.
  bool isDropped(const Record& r) {
    if (req_.keepDuplicates) return false;
    const std::optional<DuplicateFilter::Match> match = keys_.add(r);
    if (match) ++(match->by == DuplicateBy::kId ? streamed_.byId : streamed_.byDoi);
    return match.has_value();
  }

  // In the order of a review's flow diagram: the records from each database, the
  // duplicates removed and how they were found, what the filters removed.
  std::string totals(std::uint64_t read) const {
    std::string line = textCounted(read, "record", "records") + " read from " +
                       textCounted(inputs_.size(), "file", "files");
    if (scopusRun_) {
      line += " (" + textThousands(serviceRead_) + " from the service, " +
              textThousands(scopusRead_) + " from Scopus)";
    }
    line += duplicateTotals(merge_ ? merge_->counts() : streamed_);
    if (req_.filters.any()) line += ", " + textThousands(filtered_.removed()) + " filtered out";
    return line;
  }

  // ", 141 duplicates dropped (127 by DOI, 14 by title)", and for a merge of both
  // databases ", 120 records filled, 9,000 references converted".
  std::string duplicateTotals(const MergeCounts& c) const {
    std::string out = req_.keepDuplicates
                          ? std::string(", duplicates kept")
                          : ", " + textCounted(c.dropped(), "duplicate", "duplicates") + " dropped";
    if (!req_.keepDuplicates && c.dropped() > 0) {
      std::string parts;
      const auto part = [&](std::uint64_t n, std::string_view by) {
        if (n == 0) return;
        parts += (parts.empty() ? "" : ", ") + textThousands(n) + " by " + std::string(by);
      };
      part(c.byId, "accession number");
      part(c.byDoi, "DOI");
      part(c.byTitle, "title");
      out += " (" + parts + ")";
    }
    if (!scopusRun_ || req_.mode == RecordsMode::kCheck) return out;
    return out + ", " + textCounted(c.filled, "record", "records") + " filled, " +
           textCounted(c.referencesConverted, "reference", "references") + " converted";
  }

  // Writes the output; `report` holds the lines to give before the files' own. Without a
  // survey a tab-delimited output's tag line holds the layout and the inputs' tag lines
  // alone: a plain-text record with any other tag makes it kWriteAgain, the output
  // dropped before it takes its name, and the rest of that pass only learns the tags.
  int write(std::string report) {
    RecordsSink sink;
    if (!sink.open(req_.output)) {
      recordsReport(report);
      return recordsFail(outputName() + ": cannot be written: " + sink.reason());
    }
    RecordsSink listSink;
    if (listsDropped()) {
      if (!listSink.open(req_.dropped)) {
        recordsReport(report);
        return recordsFail(targetName(req_.dropped) + ": cannot be written: " + listSink.reason());
      }
      DroppedList::begin(listBuffer_);
    }
    // Room for a flush and the record that passes it, made once: grown by doubling, the
    // buffer would be copied a dozen times over.
    buffer_.reserve(2 * kRecordsFlushBytes);
    std::optional<PlainWriter> plain;
    std::optional<TabWriter> tab;
    // A value longer than a flush goes out as it is written, not held once more here.
    const auto drain = [&sink](std::string& out) { sink.put(out, true); };
    if (req_.mode == RecordsMode::kTab) {
      tab.emplace(tags_.ordered());
      tab->drain().set(kRecordsFlushBytes, drain);
      tab->begin(buffer_);
    } else {
      plain.emplace();
      plain->drain().set(kRecordsFlushBytes, drain);
      plain->begin(buffer_);
    }
    std::uint64_t read = 0;
    std::uint64_t written = 0;
    const bool learnNames = needsVocabulary() && !surveyed_;
    const auto writeAgain = [&] { return !surveyed_ && tab && tab->leftOut(); };
    for (std::size_t at = 0; at < inputs_.size(); ++at) {
      const std::string& in = inputs_[at];
      if (merge_) merge_->startFile(at, scopus_[at]);
      const ExportFileSummary s = readExportFile(
          in,
          [&](const Record& given) {
            if (learnNames) vocabulary_.add(given);
            if (writeAgain()) return;
            const Record* r = &given;
            if (merge_) {
              r = merge_->next(given);
              if (r == nullptr) {
                if (listsDropped()) listDuplicate(given, in, listSink);
                return;
              }
            } else if (isDropped(given)) {
              return;
            }
            if (const FilterVerdict v = applyFilters(*r); v.reason != FilterReason::kKept) {
              if (listsDropped()) listFiltered(given, in, v, listSink);
              return;
            }
            ++written;
            if (tab) tab->record(*r, buffer_);
            if (plain) plain->record(*r, buffer_);
            sink.put(buffer_, false);
          },
          spool_);
      if (s.status != ExportFileStatus::kRead) {
        recordsReport(report);
        Refusal refused = refusalOf(in, s);
        refused.add(refuseRest(at));
        return refuse(refused);
      }
      read += s.records;
      if (merge_) (scopus_[at] ? scopusRead_ : serviceRead_) += s.records;
      report += recordsFileLines(in, s, scopusRun_);
      if (plain) report += recordsUnwritableTags(s);
      tags_.add(s.tags);
    }
    if (tab) tab->end(buffer_);
    if (plain) plain->end(buffer_);
    if (learnNames && refusesFilterNames()) return kRecordsRefused;
    if (writeAgain()) return kWriteAgain;
    if (listsDropped() && !listSink.put(listBuffer_, true)) {
      recordsReport(report);
      return recordsFail(targetName(req_.dropped) + ": cannot be written: " + listSink.reason());
    }
    if (!sink.put(buffer_, true) || !commit(sink, listsDropped() ? &listSink : nullptr)) {
      recordsReport(report);
      const bool listFailed = listSink.failed();
      return recordsFail((listFailed ? targetName(req_.dropped) : outputName()) +
                         ": cannot be written: " + (listFailed ? listSink : sink).reason());
    }
    if (req_.filters.any()) {
      report += filtered_.lines(req_.filters);
      if (written == 0 && filtered_.removed() > 0) {
        report += "tavrin: the filters removed every record: " + outputName() + " holds none\n";
      }
    }
    report += totals(read) + ", " + textThousands(written) + " written to " + outputName();
    if (listsDropped()) {
      report += ", " + textThousands(listed_) + " listed in " + targetName(req_.dropped);
    }
    const bool told = recordsReport(report + "\n");
    // A file in place shows the outcome; a stream's reader may not know it ended whole.
    if (!told && outputKindOf(req_.output) != OutputKind::kFile) return kRecordsFailed;
    return kRecordsDone;
  }

  // Forgets what a write that is to be done again counted; the filters' names and the
  // tags it learned stay.
  void forgetWrite() {
    keys_ = DuplicateFilter();
    streamed_ = MergeCounts();
    filtered_ = FilterTally();
    listed_ = 0;
    listBuffer_.clear();
    buffer_.clear();
  }

  // The lines that name the unfinished outputs of earlier runs removed beside the target.
  std::string removeAbandoned(const std::string& target) const {
    std::string lines;
    if (outputKindOf(target) != OutputKind::kFile) return lines;
    for (const std::string& name : stagedRemoveAbandoned(target, startedAt_)) {
      lines +=
          "tavrin: " + textShownName(name) + ": removed, an unfinished output of an earlier run\n";
    }
    return lines;
  }

  // A record's input as the list names it.
  static std::string_view listedName(std::string_view input) {
    return input == kStandardInputName ? "standard input" : input;
  }

  void listDuplicate(const Record& given, std::string_view input, RecordsSink& listSink) {
    const RecordMerge::Drop drop = merge_->lastDrop();
    listRow(given,
            {listedName(input), droppedReason(drop.by), drop.keptId,
             listedName(inputs_[drop.keptFile]), drop.keptLine},
            listSink);
  }

  void listFiltered(const Record& given, std::string_view input, const FilterVerdict& v,
                    RecordsSink& listSink) {
    const std::string reason = filterReasonName(v);
    listRow(given, {listedName(input), reason, {}, {}, 0}, listSink);
  }

  void listRow(const Record& r, const DroppedRow& why, RecordsSink& listSink) {
    ++listed_;
    list_.row(r, why, listBuffer_);
    listSink.put(listBuffer_, false);
  }

  // Once the output has its name the run has succeeded: a signal from then on ends it
  // with the success it is, not as if nothing had been written. The list of records
  // not written takes its name first, so that a run that fails there leaves the old
  // output as it was.
  static bool commit(RecordsSink& sink, RecordsSink* list) {
    const ProcEndingHold hold;
    if (list != nullptr && !list->commit()) return false;
    if (!sink.commit()) return false;
    procSettleExit(kRecordsDone);
    return true;
  }

  const RecordsRequest& req_;
  std::vector<std::string> inputs_;  // the request's, less a skipped earlier output
  const std::int64_t startedAt_;
  InputSpool spool_;                           // the inputs that cannot be read twice
  std::vector<bool> scopus_;                   // per input: a Scopus CSV export
  std::optional<RecordMerge> merge_;           // when any input is one, or the dropped are listed
  FilterVocabulary vocabulary_{req_.filters};  // the types and languages met
  FilterTally filtered_;
  std::uint64_t serviceRead_ = 0;  // a merged run's records read, by database
  std::uint64_t scopusRead_ = 0;
  TagCollector tags_;  // the tab-delimited output's tags
  DuplicateFilter keys_;
  MergeCounts streamed_;    // the duplicates a run without a merge dropped
  bool scopusRun_ = false;  // a Scopus export is among the inputs
  bool surveyed_ = false;   // the inputs were read once before the output was written
  DroppedList list_;
  std::uint64_t listed_ = 0;
  std::string listBuffer_;
  std::string buffer_;
};

}  // namespace

int recordsRun(const RecordsRequest& request) {
  try {
    return RecordsJob(request).run();
  } catch (const std::bad_alloc&) {
    // Reading a file catches its own; what is left is the output's buffer. The job is
    // gone by now, and with it any unfinished output.
    return recordsFail("not enough memory to write the records; nothing written");
  }
}

}  // namespace tav
