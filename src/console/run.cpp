// Start and end of a run, and the unrecoverable-error path.
#include "console/run.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "base/call_stack.h"
#include "base/error.h"
#include "base/file_io.h"
#include "base/memvar.h"
#include "base/process.h"
#include "base/settings.h"
#include "console/alt_file.h"
#include "console/binding.h"
#include "console/break_flag.h"
#include "console/console_state.h"
#include "console/error_report.h"
#include "console/line_output.h"
#include "console/screen.h"

namespace tav {
namespace {

RunState& state() { return consoleState().run; }

constexpr std::string_view kLogFile = "qv_out.log";

std::string calledFromLines() { return callTrace(0, {"Called from ", false, true, "\n"}); }

void appendLog(const std::string& report) {
  const LocalTime t = procLocalTime();
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "Terminated at: %04d.%02d.%02d %02d:%02d:%02d\n", t.year,
                t.month, t.day, t.hour, t.minute, t.second);
  std::string entry = "Application Internal Error - " + procProgramPath() + "\n" + stamp + report +
                      std::string(72, '-') + "\n";
  const FileHandle h = fsOpen(kLogFile, OPEN_WRITE | OPEN_CREATE);
  if (h == kNoFile) return;
  fsSeek(h, 0, kSeekEnd);
  fsWrite(h, entry.data(), static_cast<std::uint32_t>(entry.size()));
  fsClose(h);
}

// No table is closed and no alternate file gets its end byte: the run-time itself
// has failed, so nothing more is trusted than the report, the log and the console.
[[noreturn]] void unrecoverable(int code, std::string_view text) {
  const std::string head = "Unrecoverable error " + std::to_string(code) + ": " + std::string(text);
  const std::string levels = calledFromLines();
  const std::string toStream = "\r\n" + head + "\r\n" + levels;
  // What was drawn last is shown before the report lands after it.
  scrFlush();
  fsWrite(2, toStream.data(), static_cast<std::uint32_t>(toStream.size()));
  appendLog(head + "\n" + levels);
  scrClose();
  bindHoldWindow();
  std::_Exit(1);
}

// Each step of the end runs even when an error inside an earlier one was answered
// with Quit: the run is ending anyway.
template <typename Step>
void endStep(Step step) {
  try {
    step();
  } catch (const RunEnd&) {
  }
}

}  // namespace

void runLastLine(std::string line) { state().lastLine = std::move(line); }

void runStart() {
  errSetFatal(unrecoverable);
  std::string failText;
  if (!scrOpen(failText)) errFatal(10001, failText);
  ERRORSYS();
}

RunCloser runOnCloseTables(RunCloser closer) { return std::exchange(state().closeTables, closer); }

int runEnd() {
  if (RunCloser close = state().closeTables) endStep(close);
  memvarClear();
  endStep([] {
    if (state().lastLine.empty()) return scrClose();
    // No refresh may follow the line: it would take the cursor back onto the screen.
    scrFlush();
    bindLastLine(state().lastLine);
    bindEnd();
    scrEnd();
  });
  endStep([] { altClose(); });
  breakCloseDownDone();
  bindHoldWindow();
  // A run a signal ended is cancelled like any other, but a script must not take it for
  // one that ran to its end.
  if (const int number = endSignal().load()) return 128 + number;
  return ERRORLEVEL();
}

}  // namespace tav
