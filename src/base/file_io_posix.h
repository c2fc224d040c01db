// What the POSIX backend files share: writes that give way once the run must end.
#pragma once

namespace tav {

// True when a write to the descriptor may be made: always, until fsStopWaits; after it,
// only when the descriptor takes bytes within a second (a regular file always does; a
// pipe nobody reads and a stopped terminal do not). Once one write to the descriptor was
// given up, later ones are at once. Defined in write_wait_posix.cpp, apart from the file
// backend, so that the console binding has it whichever backend keeps the files.
bool posixReadyToWrite(int fd);
// Notes a write that a signal cut short after fsStopWaits as given up (e is its errno).
void posixGiveUpIfInterrupted(int fd, int e);

}  // namespace tav
