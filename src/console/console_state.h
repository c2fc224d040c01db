// The start state of the console layer's process-wide records, and those below it.
#pragma once

namespace tav {

// Puts every record of this layer and of the base layer back to its start state: no
// table closer registered, the alternate file closed (with its end byte, as a close
// always writes it), the console given back, no screen and no keyboard record (the
// next use makes them with their defaults), the error stream on handle 2, the break
// flag down, no end signal and no close-down awaited or done; then baseStateReset().
// REQUIRES what baseStateReset() requires.
void consoleStateReset();

}  // namespace tav
