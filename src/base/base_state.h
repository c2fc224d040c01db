// The start state of the base layer's process-wide records, restored by one call.
#pragma once

namespace tav {

// Puts every record of this layer back to its start state: the settings get their
// defaults, no error handler or unrecoverable-error routine is installed, no call
// level, no working value, and the calling thread's file-layer and FERROR codes are 0
// with nothing armed. Closes nothing: an alternate file still named in the settings is
// the caller's to close first. REQUIRES: no CallFrame alive and no handler running,
// so between two tests or two runs of a fuzz target, never inside one.
void baseStateReset();

}  // namespace tav
