// Process helpers: the local date and time, the program's own path, the removal of an
// unfinished file when the run is ended from outside, and the console the process sits in.
#pragma once

#include <string>
#include <string_view>

namespace tav {

// A moment of local time, as the system's clock and time zone give it.
struct LocalTime {
  int year = 0;    // e.g. 2024
  int month = 0;   // 1..12
  int day = 0;     // 1..31
  int hour = 0;    // 0..23
  int minute = 0;  // 0..59
  int second = 0;  // 0..59 (60 for a leap second where the system has one)
  int millisecond = 0;
};

// The current local date and time.
LocalTime procLocalTime();

// The full path of the running program as a byte string (UTF-8 on Windows); empty
// when the system cannot tell.
std::string procProgramPath();

// How many files an end removes at most: a run's output and the list that goes with it.
inline constexpr int kProcEndRemovals = 2;

// From now until procForgetOnEnd, a run ended from outside removes the named file
// (and the others so named, nothing else) and ends the process at once: SIGINT, SIGTERM
// and SIGHUP with 130, 143 and 129 on POSIX; on Windows Ctrl+C and Ctrl+Break with 130
// and closing the console with 129. A signal the process ignored when it started (a
// background job's SIGINT) stays ignored. Returns the slot that keeps the name, or -1,
// with nothing armed, when the name is too long to be kept for the handler (it must not
// need the run-time) or kProcEndRemovals names are kept already.
int procRemoveOnEnd(std::string_view name);
// Stops removing the file of the slot procRemoveOnEnd gave (-1: none); the ways of
// ending stay as above.
void procForgetOnEnd(int slot);

// From now on a run ended from outside ends with `code` instead of the signal's: the
// outcome is settled, such as an output that has taken its name. Call it while the ends
// are held (ProcEndingHold) around the step that settled it, so that no end comes
// between the two. A negative code gives the signals their own codes again.
void procSettleExit(int code) noexcept;

// Holds back the ends of procRemoveOnEnd while the caller changes the file they remove
// (creates it, gives it its final name), so that an end never finds it half done: one
// that comes meanwhile takes effect at the release. Holds nest; main thread only.
void procHoldEnding();
void procReleaseEnding();

// A hold of the ends for the life of a scope.
class ProcEndingHold {
 public:
  ProcEndingHold() { procHoldEnding(); }
  ~ProcEndingHold() { procReleaseEnding(); }
  ProcEndingHold(const ProcEndingHold&) = delete;
  ProcEndingHold& operator=(const ProcEndingHold&) = delete;
};

// True when the process's console was made for it alone (Windows started it by a
// double-click or a drop on its icon, and no shell shares the console), so that its
// window closes the moment the program ends. False when a shell shares the console, when
// the program has no console or its console no window (one drawn on a terminal), and
// always on POSIX systems, where a terminal outlives its programs.
bool procOwnsConsole();
// True where the shell hands * and ? in arguments to the program unexpanded (Windows);
// false where the shell has expanded them already (POSIX).
bool procExpandsWildcards();

// Says "Press any key to close this window." on the console and waits for a key typed
// from now on (Shift, Ctrl and the like alone do not count), so that a window that
// would close at the end stays readable. Returns at once when standard input is not the
// console or there is no console to read; the console's input mode is given back.
void procWaitForKey();

}  // namespace tav
