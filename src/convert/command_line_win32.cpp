// The usage text's parts for Windows: keys at the console and from a batch file's input.
// No code of its own: the system ends a program without asking it for one.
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
    "file), keys are read from it (Enter, ESC c is Alt+C) and the end of the input\n"
    "fails a wait for a key and answers an error alert with Quit; Ctrl+C then\n"
    "cancels the run too. With standard output not the console, what the screen\n"
    "shows also goes to standard output as plain text. Started by a double-click,\n"
    "the program waits for a key before its window closes.\n";

}  // namespace

std::string_view cmdSystemKeys() { return kKeys; }

std::span<const ExitCodeUse> cmdSystemExitCodes() { return {}; }

}  // namespace tav
