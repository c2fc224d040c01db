// The usage text's parts for POSIX systems: keys on a terminal and through a pipe, and
// the exit codes of the termination signals.
#include <array>

#include "convert/command_line_platform.h"

namespace tav {
namespace {

// The last line ends in a newline as well: cmdUsage adds one more to get the blank line before
// "Exit codes:".
constexpr std::string_view kKeys =
    "Keys:\n"
    "  any key        at the first prompt: start the conversion\n"
    "  Alt+C, Ctrl+C  cancel the run in a terminal (Alt+C or Ctrl+Break on\n"
    "                 Windows); files written so far are kept\n"
    "  q, r, d        answer an error alert: Quit, Retry, Default\n"
    "With standard input not a terminal, keys are read from it (ESC c is Alt+C,\n"
    "and so is a line that reads cancel), what the screen would show goes to\n"
    "standard output as plain text, and the end of the input fails a wait for a\n"
    "key and answers an error alert with Quit.\n";

// Each code is 128 plus the signal's number, as shells report it: SIGHUP is 1 and gives 129,
// SIGPIPE is 13 and gives 141. The SIGTERM entry stays last, because the POSIX test expects the
// usage text to end with it.
constexpr std::array kSignalCodes = {
    ExitCodeUse{129,
                "ended by SIGHUP: cancelled, tables closed, files kept; records:\n"
                "nothing written (0 once the output has its name)"},
    ExitCodeUse{130, "ended by SIGINT sent as a signal: likewise"},
    ExitCodeUse{141,
                "ended by SIGPIPE: standard output was a pipe whose reader went\n"
                "away (tavrin --plain -o - | head)"},
    ExitCodeUse{143, "ended by SIGTERM: likewise"},
};

}  // namespace

std::string_view cmdSystemKeys() { return kKeys; }

// The span points into a constant with static lifetime, so it stays valid after the return.
std::span<const ExitCodeUse> cmdSystemExitCodes() { return kSignalCodes; }

}  // namespace tav
