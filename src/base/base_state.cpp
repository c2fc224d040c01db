// The start state of the base layer's process-wide records.
#include "base/base_state.h"

#include "base/call_stack.h"
#include "base/error.h"
#include "base/file_io.h"
#include "base/file_ops.h"
#include "base/memvar.h"
#include "base/settings.h"

namespace tav {

void baseStateReset() {
  memvarClear();
  callStackReset();
  errReset();
  settingsInit();
  fsResetState();
  ferrorReset();
}

}  // namespace tav
