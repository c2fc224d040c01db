// Run-time errors: the error record, launching it to the one installed handler, and the run's end.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "base/scoped_hook.h"
#include "base/value.h"

namespace tav {

// Which answers a raiser accepts.
enum ErrorFlag : unsigned {
  kCanRetry = 1,
  kCanSubstitute = 2,
  kCanDefault = 4,
};

enum ErrorSeverity : int {
  kSeverityWhatever = 0,
  kSeverityWarning = 1,
  kSeverityError = 2,
  kSeverityCatastrophic = 3
};

// Generic codes that raisers of this system use (the description table has them all).
enum GenCode : int {
  kGenArgument = 1,
  kGenStringOverflow = 3,
  kGenZeroDivisor = 5,
  kGenNoVariable = 14,
  kGenNoAlias = 15,
  kGenAliasChars = 17,
  kGenAliasInUse = 18,
  kGenCreate = 20,
  kGenOpen = 21,
  kGenClose = 22,
  kGenRead = 23,
  kGenWrite = 24,
  kGenCorruption = 32,
  kGenDataType = 33,
  kGenDataWidth = 34,
  kGenNoWorkarea = 35,
  kGenReadonly = 39,
  kGenAppendLock = 40,
  kGenLock = 41,
};

// The description of one run-time error, filled by the raiser and decided by the handler.
struct ErrorRecord {
  int severity = kSeverityError;
  Value subsystem;  // text, e.g. "DBFNTX"; anything else shows as "???"
  int genCode = 0;
  Value subCode;      // number; anything else shows as "/???"
  Value description;  // text; by default the generic code's text
  std::string fileName;
  std::string operation;
  int osCode = 0;
  Array args;
  Value cargo;
  int tries = 0;
  unsigned flags = 0;

  bool canRetry() const { return (flags & kCanRetry) != 0; }
  bool canSubstitute() const { return (flags & kCanSubstitute) != 0; }
  bool canDefault() const { return (flags & kCanDefault) != 0; }
};

// A record with the common fields set; the description is the generic code's text.
ErrorRecord errNew(std::string_view subsystem, int genCode, int subCode, unsigned flags = 0);

// The text of a generic code; empty for codes without one.
std::string_view errDescription(int genCode);

// What the plain launch tells the raiser. Ending the run is not an answer: a handler
// that ends the run unwinds with RunEnd, which passes through the raiser.
enum class ErrorAnswer { kRetry, kDefault };

// The handler returns a logical (true retry, false default) or, for the substitute
// launch, the value to use. It may throw RunEnd to end the run.
using ErrorHandler = std::function<Value(ErrorRecord&)>;

// Launches the record to the installed handler. Raises TRIES when CANRETRY is set.
// An answer the flags do not allow, no handler, or a ninth nested handler ends the
// run through the unrecoverable-error path (9001, 9002, 9003).
ErrorAnswer errLaunch(ErrorRecord& rec);
// The substitute variant: the handler's value, accepted only with CANSUBSTITUTE.
Value errLaunchSubst(ErrorRecord& rec);

// The Retry loop every raiser shares: runs attempt() until it returns true, calling
// raise() after each failed try (it launches the failure and returns the answer) and
// trying again only while that answer is Retry. True when a try succeeded.
template <typename Attempt, typename Raise>
bool errRetryWith(Attempt&& attempt, Raise&& raise) {
  while (!attempt()) {
    if (raise() != ErrorAnswer::kRetry) return false;
  }
  return true;
}
// The same with one record, which the attempt may fill, launched after each failure.
template <typename Attempt>
bool errRetry(ErrorRecord& rec, Attempt&& attempt) {
  return errRetryWith(attempt, [&rec] { return errLaunch(rec); });
}

// Installs a handler and returns the one it replaces (an empty one when none was set).
ErrorHandler ERRORBLOCK(ErrorHandler handler);

// Installs a handler for its lifetime and puts the one it replaced back when it ends.
class ErrorHandlerScope : public ScopedHook<ErrorHandler> {
 public:
  explicit ErrorHandlerScope(ErrorHandler handler)
      : ScopedHook<ErrorHandler>(ERRORBLOCK, std::move(handler)) {}
};

// The error level, which becomes the exit code; a number argument sets it.
int ERRORLEVEL();
int ERRORLEVEL(int level);

// The network-error flag; a logical argument sets it.
bool NETERR();
bool NETERR(bool flag);

// Thrown once to end every active level (Quit, cancel); caught once where the run began.
struct RunEnd {};

// Ends the run at once, all levels returning (throws RunEnd).
[[noreturn]] void __QUIT();

// The unrecoverable-error path. The console layer installs the routine that writes the
// report and the log and gives the console back; the fallback writes a line to the
// standard error stream. Either way the process exits with code 1 and closes nothing.
using FatalHandler = void (*)(int code, std::string_view text);
FatalHandler errSetFatal(FatalHandler handler);
[[noreturn]] void errFatal(int code, std::string_view text = {});

// The text of the run-time's own unrecoverable codes (9001 ... 9003); empty otherwise.
std::string_view errFatalText(int code);

}  // namespace tav
