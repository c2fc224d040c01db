// Launching error records to the installed handler, and the process state of errors.
#include "base/error.h"

#include <array>
#include <cstdlib>
#include <utility>

#include "base/base_state.h"
#include "base/call_stack.h"
#include "base/file_io.h"

namespace tav {
namespace {

// The check against this comes before the depth is raised, so depths 0 to 7 pass and a launch from
// inside the eighth handler ends with 9003.
constexpr int kMaxNesting = 8;

// Part of the shared base state, so baseStateStart() resets the handler, the level and the flag
// along with the rest.
ErrorState& state() { return baseState().errors; }

// Indexed by generic code, so the position is the code: the empty entries hold the later ones in
// place, as the one at 19 keeps "Create error" at 20. Taking an entry out still compiles, because
// the array pads its end, but shifts every later text by one.
constexpr std::array<std::string_view, 51> kDescriptions = {"Unknown error",
                                                            "Argument error",
                                                            "Bound error",
                                                            "String overflow",
                                                            "Numeric overflow",
                                                            "Zero divisor",
                                                            "Numeric error",
                                                            "Syntax error",
                                                            "Operation too complex",
                                                            "",
                                                            "",
                                                            "Memory low",
                                                            "Undefined function",
                                                            "No exported method",
                                                            "Variable does not exist",
                                                            "Alias does not exist",
                                                            "No exported variable",
                                                            "Illegal characters in alias",
                                                            "Alias already in use",
                                                            "",
                                                            "Create error",
                                                            "Open error",
                                                            "Close error",
                                                            "Read error",
                                                            "Write error",
                                                            "Print error",
                                                            "",
                                                            "",
                                                            "",
                                                            "",
                                                            "Operation not supported",
                                                            "Limit exceeded",
                                                            "Corruption detected",
                                                            "Data type error",
                                                            "Data width error",
                                                            "Workarea not in use",
                                                            "Workarea not indexed",
                                                            "Exclusive required",
                                                            "Lock required",
                                                            "Write not allowed",
                                                            "Append lock failed",
                                                            "Lock failure",
                                                            "",
                                                            "",
                                                            "",
                                                            "Object destructor failure",
                                                            "array access",
                                                            "array assign",
                                                            "array dimension",
                                                            "not an array",
                                                            "conditional"};

// Runs the handler one nesting level deeper; the level named like a handler block
// makes the raiser stand at level 2 as the handler sees it.
Value callHandler(ErrorRecord& rec) {
  ErrorState& s = state();
  // Calling an empty std::function would throw std::bad_function_call; this ends the run with a
  // code of its own instead.
  if (!s.handler) errFatal(9002);
  if (s.depth >= kMaxNesting) errFatal(9003);
  // Raised before the call, so the handler sees 1 on the first failure. The count lives in the
  // record and goes on only if the raiser launches the same record again.
  if (rec.canRetry()) ++rec.tries;
  struct Nesting {
    Nesting() { ++state().depth; }
    // Runs also when the handler throws RunEnd. A plain decrement after the call would be skipped
    // then, and later launches would reach the limit too early.
    ~Nesting() { --state().depth; }
  } nesting;
  CallFrame frame("(b)ERRORSYS");
  // The record goes by reference: the launch functions test its flags after this returns, as the
  // handler left them.
  return s.handler(rec);
}

// Last step of errFatal, taken when no fatal routine is set or when the set one returns. The line
// goes straight through fsWrite, and its result is not looked at, since the exit follows either
// way.
[[noreturn]] void fallbackFatal(int code, std::string_view text) {
  std::string line = "\r\nUnrecoverable error " + std::to_string(code) + ": ";
  line += text;
  line += "\r\n";
  fsWrite(2, line.data(), static_cast<std::uint32_t>(line.size()));
  // Runs no destructors and no atexit functions, unlike the unwinding that RunEnd causes.
  std::_Exit(1);
}

}  // namespace

// Fields not set here keep the defaults of ErrorRecord, such as severity kSeverityError and no
// tries; the raiser fills in file name, operation or arguments before the launch.
ErrorRecord errNew(std::string_view subsystem, int genCode, int subCode, unsigned flags) {
  ErrorRecord rec;
  rec.subsystem = Value(subsystem);
  rec.genCode = genCode;
  rec.subCode = Value(subCode);
  rec.description = Value(errDescription(genCode));
  rec.flags = flags;
  return rec;
}

std::string_view errDescription(int genCode) {
  // Tested before the cast, which would turn a negative code into a huge index. The views point at
  // literals, so callers may keep them.
  if (genCode < 0 || genCode >= static_cast<int>(kDescriptions.size())) return {};
  return kDescriptions[static_cast<std::size_t>(genCode)];
}

// Takes true only with kCanRetry and false only with kCanDefault. With kCanRetry alone, an answer
// of false ends the run with 9001, and so does an answer that is not a logical.
ErrorAnswer errLaunch(ErrorRecord& rec) {
  const Value answer = callHandler(rec);
  // A record that allows a substitute must go through errLaunchSubst; here even a logical answer
  // to it is refused.
  if (answer.isLogical() && !rec.canSubstitute()) {
    if (answer.logical() && rec.canRetry()) return ErrorAnswer::kRetry;
    if (!answer.logical() && rec.canDefault()) return ErrorAnswer::kDefault;
  }
  errFatal(9001);
}

Value errLaunchSubst(ErrorRecord& rec) {
  Value answer = callHandler(rec);
  // Checked after the handler has run, so a handler that throws RunEnd still ends the run that
  // way, whatever the flags. The type of the value is not checked here; that is left to the
  // raiser.
  if (!rec.canSubstitute()) errFatal(9001);
  return answer;
}

// Moves the old handler out to the caller, who can put it back later. An empty handler uninstalls,
// and the next launch then ends with 9002.
ErrorHandler ERRORBLOCK(ErrorHandler handler) {
  return std::exchange(state().handler, std::move(handler));
}

int ERRORLEVEL() { return state().level; }
// Returns the level it replaces, not the new one: ERRORLEVEL(4) over 0 gives 0.
int ERRORLEVEL(int level) { return std::exchange(state().level, level); }

bool NETERR() { return state().netErr; }
bool NETERR(bool flag) { return std::exchange(state().netErr, flag); }

// Unwinding runs the destructors on the way out, so call levels, handler nesting and handler
// scopes are put back before the catch.
void __QUIT() { throw RunEnd{}; }

FatalHandler errSetFatal(FatalHandler handler) { return std::exchange(state().fatal, handler); }

void errFatal(int code, std::string_view text) {
  // A text from the caller wins over the table. A code outside the table with no text is reported
  // by its number alone.
  if (text.empty()) text = errFatalText(code);
  // If the routine returns, control goes on to the fallback, which keeps the [[noreturn]] promise.
  if (FatalHandler h = state().fatal) h(code, text);
  fallbackFatal(code, text);
}

// Covers the codes raised by the launch functions and callHandler; a caller of errFatal with
// another code has to bring its own text.
std::string_view errFatalText(int code) {
  switch (code) {
    case 9001:
      return "Error recovery failure";
    case 9002:
      return "No ERRORBLOCK() for error";
    case 9003:
      return "Too many recursive error handler calls";
    default:
      return {};
  }
}

}  // namespace tav
