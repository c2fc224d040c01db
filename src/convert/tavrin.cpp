// The conversion procedure's driver: intro, key wait, input check, the stages, close-down.
#include "convert/tavrin.h"

#include "base/file_find.h"
#include "base/memvar.h"
#include "console/alt_file.h"
#include "console/keyboard.h"
#include "console/line_output.h"
#include "console/screen.h"
#include "convert/stages.h"
#include "table/area_registry.h"

namespace tav {
namespace {

// Statement numbers of the driver's own statements.
constexpr int kLineClear = 1;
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

void closeDown(CallFrame& proc) {
  proc.setLine(kLineCloseDown);
  DBCLOSEALL();
  SET(18, Value("OFF"));
  SET(19, Value(""));
  memvarClear();
}

}  // namespace

void TAVRIN() {
  CallFrame proc("TAVRIN");
  keyPoll();
  showIntro(proc);
  proc.setLine(kLineCheck);
  if (!FILE(Value("data.txt")).logical()) {
    proc.setLine(kLineMissing);
    QOUT(Value("The file data.txt is missing."));
    proc.setLine(kLineMissingWait);
    __WAIT();
    proc.setLine(kLineReturn);
    return;
  }
  const ExportLayout layout = rewriteExport(proc);
  defineWorkingTable(proc, layout);
  writeOutputs(proc);
  closeDown(proc);
  proc.setLine(kLineEnd);
}

}  // namespace tav
