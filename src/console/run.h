// The start and the end of a run: the order in which the run-time comes up and goes down.
#pragma once

#include <string>

namespace tav {

// Start, in order: the settings take their defaults, the console binding starts and
// sizes the screen (a console that cannot be had ends the run, code 10001), and the
// default error handler is installed. Also installs the unrecoverable-error path.
void runStart();

// A table store above this layer registers how every table is closed; the end
// sequence calls it first. Returns the one it replaces (nullptr when none).
using RunCloser = void (*)();
RunCloser runOnCloseTables(RunCloser closer);

// The normal end, from the close of all tables on: tables, working values, the
// console, the settings (which closes an alternate file with its 0x1A byte). Returns
// the error level, which is the exit code, or 128 + the signal when a termination signal
// ended the run (endSignal). Quit and cancel take this road too.
int runEnd();

// A line for the user once the run is over (empty: none): runEnd writes it below the
// screen, after every table is closed, before the console is given back.
void runLastLine(std::string line);

}  // namespace tav
