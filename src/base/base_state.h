// The base layer's one record of state, made by the start of a run and dropped by its end.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/call_stack.h"
#include "base/error.h"
#include "base/settings.h"
#include "base/value.h"

namespace tav {

// The error path: what errLaunch and errFatal reach.
struct ErrorState {
  ErrorHandler handler;          // ERRORBLOCK; empty: a launch ends the run with 9002
  int depth = 0;                 // handlers running, one inside the other
  int level = 0;                 // ERRORLEVEL, the exit code
  bool netErr = false;           // NETERR
  FatalHandler fatal = nullptr;  // the unrecoverable-error routine; none: the fallback
};

// The active call levels, innermost last: levels nest strictly, so a stack suffices.
// Room for the deepest nesting is taken once, so that a call never allocates; the
// levels themselves are made only as calls reach them.
struct CallStack {
  static constexpr std::size_t kMaxLevels = 256;
  CallStack() { levels.reserve(kMaxLevels); }
  std::vector<CallLevel> levels;
};

// The file layer's outcome of its last call, and its choices for the run.
struct FileLayerState {
  int error = 0;                  // the Windows-numbered code (fsError)
  int osError = 0;                // the raw native number (fsOsError)
  bool regularFilesOnly = false;  // set by fsSetRegularFilesOnly
  // Whether the process has a file-size limit, as the last open that may write found
  // it (POSIX backend).
  bool sizeLimited = false;
  int ferror = 0;  // FERROR: the last user-level file operation's code
};

// What only tests, fuzz targets and benchmarks set (file_io_testing.h); the program
// never does, and a fresh record has nothing armed.
struct BaseTesting {
  int failNextCall = 0;         // the file layer's next call fails so (fsFailNextCall)
  bool commitsSkipped = false;  // fsCommit asks the system nothing (fsSetCommitsSkipped)
};

// Everything the base layer keeps for a run. The values signal handlers touch are not
// here: they must outlive the record and be reachable without it (handler_flags.h).
struct BaseState {
  Settings settings;
  ErrorState errors;
  CallStack calls;
  // Working values by upper-case name; std::less<> finds by a view without a copy.
  std::map<std::string, Value, std::less<>> memvars;
  FileLayerState files;
  BaseTesting testing;
};

// Makes a fresh record with every start value, dropping any record before it: the
// settings get their defaults, no error handler or unrecoverable-error routine, no call
// level, no working value, both file-layer codes and FERROR 0 with nothing armed. The
// file layer's flags that handlers touch are put back too (waits allowed, no write
// given up). Closes nothing: an alternate file still named in the settings is the
// caller's to close first. REQUIRES: no CallFrame alive and no handler running, so at a
// run's start, between two tests or two inputs of a fuzz target, never inside one.
void baseStateStart();
// Drops the record; REQUIRES what baseStateStart() requires.
void baseStateEnd();

// Ends the process because a layer's record was used outside a run: the layer's name
// and the fault go to the standard error stream, then abort (a core shows the caller).
[[noreturn]] void stateMissing(std::string_view layer);

// The one pointer to a layer's record, kept by the layer's state file at namespace scope
// and initialised as a constant, so that no first-use guard runs on the way to it.
template <typename State>
class LayerRecord {
 public:
  explicit constexpr LayerRecord(std::string_view layer) : layer_(layer) {}
  LayerRecord(const LayerRecord&) = delete;
  LayerRecord& operator=(const LayerRecord&) = delete;

  // The record; there is none outside a run, and that ends the process (stateMissing).
  State& get() const {
    if (!state_) stateMissing(layer_);
    return *state_;
  }
  bool alive() const { return state_ != nullptr; }
  // A fresh record in place of any before it.
  void make() { state_ = std::make_unique<State>(); }
  void drop() { state_.reset(); }

 private:
  std::unique_ptr<State> state_;
  std::string_view layer_;
};

// The base layer's record, defined in its state file. Declared here so that baseState()
// is inlined: every statement, call level, piece of output and file call reaches it.
extern LayerRecord<BaseState> baseRecord;

// The record of the run. A call before baseStateStart() or after baseStateEnd() is a
// fault in the program: it ends the process with a line on the standard error stream.
inline BaseState& baseState() { return baseRecord.get(); }

}  // namespace tav
