// The start and the end of a run: the order in which the run-time comes up and goes down.
#pragma once

#include <string>

namespace tav {

// Start, in order: the console binding starts and sizes the screen (a console that
// cannot be had ends the run, code 10001), and the default error handler is installed.
// Also installs the unrecoverable-error path. REQUIRES: the layers' records made fresh
// for the run (the settings then hold their defaults).
void runStart();

// A table store above this layer registers how every table is closed; the end
// sequence calls it first. Returns the one it replaces (nullptr when none).
using RunCloser = void (*)();
RunCloser runOnCloseTables(RunCloser closer);

// The normal end, from the close of all tables on: tables, working values, the
// console, the alternate file (closed with its 0x1A byte). The layers' records stay
// for the caller to drop once the run is over. Returns
// the error level, which is the exit code, or 128 + the signal when a termination signal
// ended the run (endSignal). Quit and cancel take this road too.
int runEnd();

// A line for the user once the run is over (empty: none): runEnd writes it below the
// screen, after every table is closed, before the console is given back.
void runLastLine(std::string line);

}  // namespace tav
