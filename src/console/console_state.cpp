// The console layer's record of state and its lifetime.
#include "console/console_state.h"

#include <memory>

#include "base/base_state.h"
#include "console/alt_file.h"
#include "console/break_flag.h"

namespace tav {
namespace {

// The one pointer to the record: at namespace scope, so that no first-use guard runs on
// the way to it. While it is set, the base layer's record is too.
std::unique_ptr<ConsoleState> record;

}  // namespace

ConsoleState& consoleState() {
  if (!record) stateMissing("console");
  return *record;
}

void consoleStateStart() {
  // A run or test that ended without its end sequence may have left the file open; its
  // name and handle are in the record about to be dropped.
  if (record) altClose();
  consoleStateEnd();
  baseStateStart();
  breakReset();
  record = std::make_unique<ConsoleState>();
}

void consoleStateEnd() {
  bindEnd();
  record.reset();
  baseStateEnd();
}

}  // namespace tav
