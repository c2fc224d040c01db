// The process's values that signal and console-control handlers touch.
//
// A handler may run between any two instructions of the run (a POSIX signal) or on a
// thread of its own (a Windows console-control event), also while a run's records are
// being made or dropped. So it touches nothing a record holds, takes no lock and
// allocates nothing; what it writes or reads lives here, for the whole life of the
// process, in lock-free atomics (a lock a handler waits for could be held by the very
// code it interrupted) with constant initialisation (no first-use guard runs in a
// handler). Everything else the layers keep is in their records (base_state.h,
// console_state.h, table_state.h), but for what the backends keep for the process, each
// with its reason beside it. The values sit in the lowest layer so that every
// layer and binding reaches them; a run's start puts them down again
// (consoleStateStart, baseStateStart).
#pragma once

#include <atomic>
#include <cstdint>

namespace tav {

struct HandlerFlags {
  // The break flag: raised by the bindings' handlers (Ctrl+Break, Ctrl+C sent as a
  // signal, the console closed, a termination signal), read and cleared by the key
  // reader, which turns it into the break key (break_flag.h).
  std::atomic<bool> breakRaised{false};
  // The termination signal (hang-up, terminate, interrupt) that asked the run to end, 0
  // for none; set by the POSIX binding's handler, read by the run's end for the exit
  // code (break_flag.h).
  std::atomic<int> endSignal{0};
  // The close-down hand-over with the Windows control handler that must outlive the
  // run's end: the handler waits (awaited) until the run's end reports it over (done).
  std::atomic<bool> closeDownAwaited{false};
  std::atomic<bool> closeDownDone{false};
  // Raised by the POSIX binding's end handler (fsStopWaits): no file-layer transfer waits
  // for a pipe or terminal that does not move any more.
  std::atomic<bool> waitsStopped{false};
  // One bit per handle below kGivenUpHandles whose writes were given up once the run must
  // end: the first given-up write marks it, later ones skip their wait (fsGiveUpWrites).
  // Async-signal-safe by contract (file_io_state.h), so atomic too.
  static constexpr int kGivenUpHandles = 1024;
  std::atomic<std::uint64_t> givenUp[kGivenUpHandles / 64] = {};
  // Raised by the POSIX binding's handler for a changed terminal size; the key reader
  // takes it and sizes the screen anew.
  std::atomic<bool> terminalResized{false};
  // Whether the POSIX binding's fault handler may give the terminal back: set once the
  // bytes and modes it needs are prepared, taken by the handler so it acts once.
  std::atomic<bool> faultArmed{false};
  // The files a termination signal removes (staged outputs' temporary files: a run's
  // output and its list), read by the POSIX process handler; an empty slot removes
  // nothing. Plain bytes: a slot is written only while the ending signals are held
  // back, so the handler never sees half a name.
  static constexpr int kEndRemovals = 2;
  char removedOnEnd[kEndRemovals][4096] = {};
  // The exit code a termination signal ends the process with once the run's outcome is
  // settled (its output is in place, so the run has succeeded whatever comes after), -1
  // while it is not: then the signal's own code. Set by procSettleExit.
  std::atomic<int> settledExit{-1};
  // The hand-over between the Windows control handler, which runs on a thread of its
  // own, and the main thread's hold of the ends (procHoldEnding), without a lock: the
  // handler stores its exit code in endPending, then ends the process only if
  // endingHeld is down; the main thread raises endingHeld, then ends the process itself
  // if endPending is set, and does the same when it lowers endingHeld. Either one sees
  // the other's store (both are sequentially consistent), so an end is never lost and
  // the handler never reads the name while the main thread changes it.
  std::atomic<bool> endingHeld{false};
  std::atomic<unsigned> endPending{0};
};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free &&
              std::atomic<unsigned>::is_always_lock_free &&
              std::atomic<std::uint64_t>::is_always_lock_free);

extern HandlerFlags handlerFlags;

}  // namespace tav
