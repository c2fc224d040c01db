// Whether a write to a descriptor may go, once the run must end: shared by the POSIX file
// backend and the console binding, whichever backend keeps the files.
#include <poll.h>

#include "base/file_io.h"
#include "base/file_io_posix.h"

namespace tav {

bool posixReadyToWrite(int fd) {
  if (!fsWaitsStopped()) return true;
  pollfd p{fd, POLLOUT, 0};
  // An error or hang-up counts as ready: the write then fails with its own reason.
  return ::poll(&p, 1, 1000) > 0;
}

}  // namespace tav
