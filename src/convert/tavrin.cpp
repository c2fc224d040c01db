// The conversion procedure's driver: intro, key wait, input check, the stages, close-down.
#include "convert/tavrin.h"

#include <algorithm>

#include "base/export_format.h"
#include "base/file_find.h"
#include "base/file_io.h"
#include "base/memvar.h"
#include "base/owned_file.h"
#include "base/text.h"
#include "console/alt_file.h"
#include "console/keyboard.h"
#include "console/line_output.h"
#include "console/run.h"
#include "console/screen.h"
#include "convert/data_file_rewrite.h"
#include "convert/record_output.h"
#include "convert/working_table.h"
#include "records/export_text.h"
#include "table/area_registry.h"
#include "table/delim_area.h"
#include "table/work_area.h"

namespace tav {
namespace {

// Statement numbers of the driver's own statements.
constexpr int kLineClear = 1;
// The first of eight consecutive numbers: showIntro reports intro line i as 3 + i, so the eight
// texts take 3 to 10 and kLineNoValues follows at 11. Another text in kIntroLines would run into
// that number.
constexpr int kLineIntro = 3;
constexpr int kLineNoValues = 11;
constexpr int kLineWait = 12;
constexpr int kLineCheck = 14;
constexpr int kLineMissing = 15;
constexpr int kLineMissingWait = 16;
constexpr int kLineReturn = 17;
constexpr int kLineCloseDown = 205;
constexpr int kLineEnd = 206;

void showIntro(CallFrame& proc) {
  proc.setLine(kLineClear);
  SCROLL();
  SETPOS(Value(0), Value(0));
  for (std::size_t i = 0; i < kIntroLines.size(); ++i) {
    proc.setLine(kLineIntro + static_cast<int>(i));
    QOUT(Value(kIntroLines[i]));
  }
  proc.setLine(kLineNoValues);
  QQOUT();
  proc.setLine(kLineWait);
  __WAIT();
}

// "a", "a and b", "a, b and c".
std::string listed(const std::vector<std::string>& names) {
  // The last name is joined with " and ", earlier ones with a comma: of three names, i = 1 adds ",
  // " and i = 2 adds " and ", since 2 + 1 is the size. An empty list gives an empty text.
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
    text += names[i];
  }
  return text;
}

// The count comes from the current work area, so it must be asked before closeDown closes the
// tables; with no area current it is 0.
std::uint32_t workingRecords() {
  const WorkArea* area = areaCurrent();
  return area != nullptr ? area->recCount() : 0;
}

// Needs summary.files filled first, since a name absent from it counts as not written. Walking
// kOutputFiles keeps both lists in output order.
void noteNotWritten(ConversionSummary& summary) {
  for (const std::string_view name : kOutputFiles) {
    if (std::find(summary.files.begin(), summary.files.end(), name) != summary.files.end()) {
      continue;
    }
    summary.notWritten.emplace_back(name);
    // This run did not create the file, so one found under the name now was left from earlier.
    if (fsFileExists(name)) summary.oldKept.emplace_back(name);
  }
}

void closeDown(CallFrame& proc) {
  proc.setLine(kLineCloseDown);
  DBCLOSEALL();
  SET(kSetAlternate, Value("OFF"));
  SET(kSetAlternateFile, Value(""));
  // A WorkingValue points straight at its slot, so the variables are cleared only after the stages
  // holding such pointers have returned.
  memvarClear();
}

}  // namespace

// Quit or cancel passes through here as a RunEnd exception that main catches; closeDown is then
// skipped, and the tables are left to the closer main registered with runOnCloseTables.
void TAVRIN() {
  CallFrame proc("TAVRIN");
  keyPoll();
  showIntro(proc);
  proc.setLine(kLineCheck);
  if (!FILE(Value("data.txt")).logical()) {
    proc.setLine(kLineMissing);
    QOUT(Value("The file data.txt is missing."));
    if (const std::optional<std::string> hint = missingDataFileHint()) QOUT(Value(*hint));
    proc.setLine(kLineMissingWait);
    {
      // Nothing was done and nothing more will be: a run without keys ends as cancelled.
      const InputEndCancels nothingDone;
      __WAIT();
    }
    proc.setLine(kLineReturn);
    return;
  }
  // Tested ahead of rewriteDataFile, because the line shown to the user says that nothing was
  // written.
  if (std::optional<std::string> other = otherLayoutLine()) {
    // Converted, it would give a record per line of empty fields, reported as success.
    ERRORLEVEL(kExitOtherLayout);
    runLastLine(std::move(*other));
    return;
  }
  const DataFileLayout layout = rewriteDataFile(proc);
  defineWorkingTable(proc, layout);
  ConversionSummary summary;
  summary.files = writeOutputs(proc);
  noteNotWritten(summary);
  // The record and cut counts are copied into the summary while the tables are still open; the
  // last line can then be built after closeDown.
  summary.records = workingRecords();
  summary.titlesCut = delimCutCount("TI");
  summary.sourcesCut = delimCutCount("SO");
  summary.authorsCut = delimCutCount("AU");
  closeDown(proc);
  proc.setLine(kLineEnd);
  runLastLine(summaryLine(summary));
}

// With two records, ti.txt and so.txt written and an earlier au.txt in the folder, the line reads
// "Converted 2 records into ti.txt and so.txt; not written this run: au.txt and wos.txt; the old
// au.txt remains."
std::string summaryLine(const ConversionSummary& summary) {
  std::string line = "Converted " + textCounted(summary.records, "record", "records");
  line += summary.files.empty() ? "; no output file could be written"
                                : " into " + listed(summary.files);
  // An old file left in place looks like this run's output unless the line says it.
  if (!summary.files.empty() && !summary.notWritten.empty()) {
    // Skipped when no file was written, as the opening words already say so; old files are still
    // named below.
    line += "; not written this run: " + listed(summary.notWritten);
  }
  if (!summary.oldKept.empty()) {
    line += "; the old " + listed(summary.oldKept) +
            (summary.oldKept.size() == 1 ? " remains" : " remain");
  }
  std::vector<std::string> cuts;
  if (summary.titlesCut > 0) cuts.push_back(textCounted(summary.titlesCut, "title", "titles"));
  if (summary.sourcesCut > 0) cuts.push_back(textCounted(summary.sourcesCut, "source", "sources"));
  if (summary.authorsCut > 0) {
    cuts.push_back(textCounted(summary.authorsCut, "author string", "author strings"));
  }
  if (cuts.empty()) return line + ".";
  return line + "; cut to fit their columns: " + listed(cuts) +
         " (tavrin --plain keeps complete records).";
}

std::optional<std::string> otherLayoutLine() {
  const OwnedFile file(fsOpen("data.txt", OPEN_READ | SHARE_DENYNONE));
  if (!file.isOpen()) return std::nullopt;
  std::string start(4096, '\0');
  // Shrunk to the bytes read, so that a short file's unused zero bytes are not decoded as text.
  start.resize(fsRead(file.get(), start.data(), static_cast<std::uint32_t>(start.size())));
  TextEncoding encoding = TextEncoding::kUtf8;
  exportEncodingFromStart(start, encoding);
  LineDecoder lines(encoding);
  lines.feed(start);
  lines.finish();
  std::string_view first;
  // An empty data.txt yields no first line and so counts as no other layout.
  if (!lines.nextLine(first) || sniffExport(first).format != ExportFormat::kPlainText) {
    return std::nullopt;
  }
  return "data.txt is an export in the service's plain-text layout (it begins with FN), "
         "which this conversion does not read; nothing was written: run tavrin --plain "
         "data.txt";
}

std::optional<std::string> missingDataFileHint() {
  // Windows hides known extensions: a file renamed to "data.txt" there is data.txt.txt.
  if (fsFindFile("data.txt.txt")) {
    return std::string(
        "The folder holds data.txt.txt: rename it to data.txt (its .txt was hidden).");
  }
  const std::vector<std::string> saved = fsFindFiles("savedrecs*.txt");
  // One match can be named for renaming; with several, renaming one would leave the others out, so
  // only their number is given. No match gives no hint.
  if (saved.size() == 1) {
    return "The folder holds " + textShownName(saved.front()) +
           ", an export as saved: rename it to data.txt.";
  }
  // Batches of one study: the complete-records mode takes them all at once.
  if (saved.size() > 1) {
    return "The folder holds " + std::to_string(saved.size()) +
           " exports as saved (savedrecs*.txt): tavrin savedrecs*.txt merges them all.";
  }
  return std::nullopt;
}

}  // namespace tav
