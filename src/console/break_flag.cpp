// The break flag and the end signal, the data another thread (a signal or console control
// handler) writes, and the hand-over with a control handler that must outlive the run's
// close-down.
#include "console/binding.h"

namespace tav {
namespace {

struct CloseDown {
  std::atomic<bool> awaited{false};  // a control handler waits for the close-down
  std::atomic<bool> done{false};     // the run's end is over
};

CloseDown& closeDown() {
  static CloseDown c;
  return c;
}

}  // namespace

std::atomic<bool>& breakFlag() {
  static std::atomic<bool> flag{false};
  return flag;
}

std::atomic<int>& endSignal() {
  static std::atomic<int> number{0};
  return number;
}

void breakReset() {
  breakFlag().store(false);
  endSignal().store(0);
  closeDown().awaited.store(false);
  closeDown().done.store(false);
}

void breakCloseDownDone() { closeDown().done.store(true); }

bool breakCloseDownAwaited() { return closeDown().awaited.load(); }

bool breakAwaitCloseDown(int limitMs, int pauseMs, void (*pause)(int ms)) noexcept {
  CloseDown& c = closeDown();
  c.awaited.store(true);
  breakFlag().store(true);
  for (int waited = 0; !c.done.load(); waited += pauseMs) {
    if (waited >= limitMs) return false;
    pause(pauseMs);
  }
  return true;
}

}  // namespace tav
