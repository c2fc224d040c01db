// The default error handler and the Quit report.
#include "console/error_report.h"

#include <optional>
#include <string>

#include "base/call_stack.h"
#include "console/alert.h"
#include "console/err_stream.h"

namespace tav {
namespace {

constexpr std::string_view kQuit = "Quit";
constexpr std::string_view kRetry = "Retry";
constexpr std::string_view kDefault = "Default";

// Errors the handler decides without asking. A file that cannot be opened is never one
// of them, held by another program or not: passed over in silence, it would make a
// stage do nothing while the run ends as a success.
std::optional<Value> silentAnswer(const ErrorRecord& rec) {
  if (rec.genCode == kGenZeroDivisor && rec.canSubstitute()) return Value(0);
  if (rec.genCode == kGenLock && rec.canRetry()) return Value(true);
  if (rec.genCode == kGenAppendLock && rec.canDefault()) {
    NETERR(true);
    return Value(false);
  }
  return std::nullopt;
}

// The levels from the raiser outward: the handler is level 0 and the launch level 1
// as seen from here.
constexpr int kRaiserLevel = 2;

[[noreturn]] void quitWithReport(std::string message) {
  static constexpr TraceStyle kCalledFrom{"\r\nCalled from ", false, false, "  "};
  errStreamWrite("\r\n" + message + callTrace(kRaiserLevel, kCalledFrom));
  ERRORLEVEL(1);
  __QUIT();
}

}  // namespace

std::string ERRORMESSAGE(const ErrorRecord& rec) {
  std::string m = rec.severity > kSeverityWarning ? "Error " : "Warning ";
  m += rec.subsystem.isText() ? rec.subsystem.text() : "???";
  m += '/';
  m += rec.subCode.isNumber() ? std::to_string(rec.subCode.integer()) : "???";
  if (rec.description.isText()) m += "  " + rec.description.text();
  if (!rec.fileName.empty()) {
    m += ": " + rec.fileName;
  } else if (!rec.operation.empty()) {
    m += ": " + rec.operation;
  }
  return m;
}

Value DEFERROR(ErrorRecord& rec) {
  CallFrame frame("DEFERROR");
  if (std::optional<Value> answer = silentAnswer(rec)) return *answer;

  std::string message = ERRORMESSAGE(rec);
  const std::string osText =
      rec.osCode != 0 ? "(DOS Error " + std::to_string(rec.osCode) + ")" : std::string();
  Array options{Value(kQuit)};
  if (rec.canRetry()) options.emplace_back(kRetry);
  if (rec.canDefault()) options.emplace_back(kDefault);
  const Value shown(osText.empty() ? message : message + ";" + osText);

  // Esc gives 0 and shows the alert again: the user must choose.
  std::int64_t choice = 0;
  while (choice == 0) {
    const Value answer = ALERT(shown, Value(options));
    choice = answer.isNumber() ? answer.integer() : 0;
  }
  const std::string_view chosen = options[static_cast<std::size_t>(choice - 1)].text();
  if (chosen == kRetry) return Value(true);
  if (chosen == kDefault) return Value(false);
  if (!osText.empty()) message += " " + osText;
  quitWithReport(std::move(message));
}

void ERRORSYS() { ERRORBLOCK(DEFERROR); }

}  // namespace tav
