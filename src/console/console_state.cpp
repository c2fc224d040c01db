// The console layer's record of state and its lifetime.
#include "console/console_state.h"

#include "base/base_state.h"
#include "console/alt_file.h"
#include "console/break_flag.h"

namespace tav {
namespace {

// While it is alive, the base layer's record is too.
constinit LayerRecord<ConsoleState> record("console");

}  // namespace

ConsoleState& consoleState() { return record.get(); }

void consoleStateStart() {
  // A run or test that ended without its end sequence may have left the file open; its
  // name and handle are in the record about to be dropped.
  if (record.alive()) altClose();
  consoleStateEnd();
  baseStateStart();
  breakReset();
  record.make();
}

void consoleStateEnd() {
  bindEnd();
  record.drop();
  baseStateEnd();
}

}  // namespace tav
