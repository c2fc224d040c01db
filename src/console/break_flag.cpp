// The break flag and the end signal, the data another thread (a signal or console control
// handler) writes, and the hand-over with a control handler that must outlive the run's
// close-down.
#include "console/break_flag.h"

#include "base/handler_flags.h"

namespace tav {

std::atomic<bool>& breakFlag() { return handlerFlags.breakRaised; }

std::atomic<int>& endSignal() { return handlerFlags.endSignal; }

void breakReset() {
  breakFlag().store(false);
  endSignal().store(0);
  handlerFlags.closeDownAwaited.store(false);
  handlerFlags.closeDownDone.store(false);
}

void breakCloseDownDone() { handlerFlags.closeDownDone.store(true); }

bool breakCloseDownAwaited() { return handlerFlags.closeDownAwaited.load(); }

bool breakAwaitCloseDown(int limitMs, int pauseMs, void (*pause)(int ms)) noexcept {
  handlerFlags.closeDownAwaited.store(true);
  breakFlag().store(true);
  for (int waited = 0; !handlerFlags.closeDownDone.load(); waited += pauseMs) {
    if (waited >= limitMs) return false;
    pause(pauseMs);
  }
  return true;
}

}  // namespace tav
