// The usage text's parts for Windows: keys at the console and from a batch file's input,
// and the codes of the complete records ended by a console event.
#include <array>

#include "convert/command_line_platform.h"

namespace tav {
namespace {

constexpr std::string_view kKeys =
    "Keys:\n"
    "  any key        at the first prompt: start the conversion\n"
    "  Alt+C          cancel the run (also Ctrl+Break); files written so far\n"
    "                 are kept\n"
    "  q, r, d        answer an error alert: Quit, Retry, Default\n"
    "With standard input not the console (a pipe, or \"< keys.txt\" in a batch\n"
    "file), keys are read from it: Enter; ESC c is Alt+C, and so is\n"
    "a line that reads cancel. The end of the input fails a wait for a key and\n"
    "answers an error alert with Quit; Ctrl+C then cancels the run too. With\n"
    "standard output not the console, what the screen shows also goes to\n"
    "standard output as plain text. With both, no console is needed. Started by\n"
    "a double-click, the program waits for a key before its window closes.\n"
    "File names may be in any script. The complete records' report shows them as\n"
    "they are on the console; redirected to a file or pipe it is UTF-8, as the\n"
    "outputs are.\n";

// The conversion takes Ctrl+C and Ctrl+Break for its cancel key (code 0). The complete
// records answer console events only once their output file is begun, so that the file
// goes with the run; until then the system ends the program with a code of its own.
constexpr std::array kConsoleEventCodes = {
    ExitCodeUse{129,
                "records: ended by closing the console once the output file was begun;\n"
                "nothing written (before that, with -o - or --check, Windows ends the\n"
                "program with a code of its own)"},
    ExitCodeUse{130, "records: ended by Ctrl+C or Ctrl+Break: likewise"},
    ExitCodeUse{143, "records: ended by log-off or shut-down: likewise"},
};

}  // namespace

std::string_view cmdSystemKeys() { return kKeys; }

std::span<const ExitCodeUse> cmdSystemExitCodes() { return kConsoleEventCodes; }

}  // namespace tav
