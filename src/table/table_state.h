// The start state of the whole process: the table layer's records and every one below.
#pragma once

namespace tav {

// Puts every process-wide record back to its start state, the one call that makes a
// process start over (between tests, between runs of a fuzz target): every area freed
// without writing anything, today's date from the local clock, then
// consoleStateReset(). The conversion procedure above keeps no state of its own.
// REQUIRES what consoleStateReset() requires.
void tableStateReset();

}  // namespace tav
