// The break flag, the end signal and the close-down hand-over: what the binding's signal
// and control handlers tell the run. The values live with the other handler-touched
// ones (base/handler_flags.h).
#pragma once

#include <atomic>

namespace tav {

// Set by the binding's signal or control handlers (Ctrl+Break, Ctrl+C on a terminal, the
// console closed, a termination signal); read and cleared by the key reader.
std::atomic<bool>& breakFlag();
// The number of the termination signal (hang-up, terminate) that asked the run to end,
// 0 for none: such a run ends with exit code 128 + it, so that a script never takes a
// killed run for a complete one. Set by the binding's signal handler.
std::atomic<int>& endSignal();

// Puts the break flag, the end signal and the close-down hand-over below back to their
// start state.
void breakReset();
// For a control event after which the system ends the process as soon as the handler
// returns (the console being closed): raises the break flag, then waits in pauses of
// pauseMs (made by the given function) until the run reports its close-down over, or
// limitMs have passed. True when the close-down was reported. Touches only atomics.
bool breakAwaitCloseDown(int limitMs, int pauseMs, void (*pause)(int ms)) noexcept;
// True once a control handler waits in breakAwaitCloseDown: the binding must not remove
// the handler then, since the system may hold its handler list while the handler runs.
bool breakCloseDownAwaited();
// The run's end reports its close-down over: tables, console and alternate file closed.
void breakCloseDownDone();

}  // namespace tav
