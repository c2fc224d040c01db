// The start state of the console layer's process-wide records.
#include "console/console_state.h"

#include "base/base_state.h"
#include "console/alt_file.h"
#include "console/binding.h"
#include "console/err_stream.h"
#include "console/keyboard.h"
#include "console/run.h"
#include "console/screen.h"

namespace tav {

void consoleStateReset() {
  runOnCloseTables(nullptr);
  altClose();
  bindEnd();
  scrEnd();
  keyReset();
  errStreamReset();
  breakReset();
  baseStateReset();
}

}  // namespace tav
