// The program's entry: answer the command line, run the complete-records mode, or start
// the run-time, run the conversion and end the run.
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "base/arguments.h"
#include "base/base_state.h"
#include "base/error.h"
#include "base/file_io.h"
#include "base/process.h"
#include "console/run.h"
#include "convert/command_line.h"
#include "convert/tavrin.h"
#include "table/area_registry.h"
#include "table/table_state.h"

namespace {

void closeAllTables() { tav::DBCLOSEALL(); }

// Whole text to the stream, flushed; false when any of it could not be written.
bool writeAll(std::FILE* stream, const std::string& text) {
  if (text.empty()) return true;
  const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
  return std::fflush(stream) == 0 && written;
}

// An option answers before anything starts: no screen is drawn, no file touched.
int answerCommandLine(const tav::CommandAnswer& answer) {
  writeAll(stderr, answer.err);
  if (!writeAll(stdout, answer.out)) {
    // A usage text lost to a full disk or a closed pipe must not look like success.
    writeAll(stderr, "tavrin: cannot write to standard output\n");
    return 1;
  }
  return answer.exitCode;
}

// The complete-records mode needs nothing of the console: no screen, no key, no alert.
int runRecords(tav::RecordsRequest request) {
  // The mode stands on the base layer alone, so the run has that layer's record only.
  tav::baseStateStart();
  if (tav::procExpandsWildcards()) tav::cmdExpandInputs(request.inputs);
  const int code = tav::recordsRun(request);
  tav::baseStateEnd();
  // A window made for this run alone (a double-click, a drop) would close with the
  // report unread.
  if (tav::procOwnsConsole()) tav::procWaitForKey();
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments = tav::procArguments(argc, argv);
  const std::vector<std::string_view> words(arguments.begin(), arguments.end());
  const tav::CommandAnswer answer = tav::cmdDecide(words);
  if (answer.records) return runRecords(*answer.records);
  if (!answer.convert) return answerCommandLine(answer);

  // Every layer's record lives as long as the run, and not a moment longer.
  tav::tableStateStart();
  // The program reads and writes files on a disk only: a FIFO or a device put under
  // one of its names could make a read wait for ever.
  tav::fsSetRegularFilesOnly(true);
  tav::runStart();
  tav::runOnCloseTables(closeAllTables);
  try {
    tav::TAVRIN();
  } catch (const tav::RunEnd&) {
    // Quit or cancel: every level has returned; the normal end follows.
  } catch (const std::exception& e) {
    tav::errFatal(9999, e.what());
  } catch (...) {
    tav::errFatal(9999, "unexpected failure");
  }
  const int code = tav::runEnd();
  tav::tableStateEnd();
  return code;
}
