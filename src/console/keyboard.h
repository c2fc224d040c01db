// Key codes, the keyboard queue, the key wait and the key poll.
#pragma once

namespace tav {

// Called regularly while the conversion runs: one non-blocking key-reader step, so that
// the cancel key ends the run between waits (throws RunEnd after the cancel trace).
void keyPoll();

}  // namespace tav
