// Whether a write to a descriptor may go, once the run must end: shared by the POSIX file
// backend and the console binding, whichever backend keeps the files.
#include <poll.h>

#include <cerrno>

#include "base/file_io.h"
#include "base/file_io_posix.h"
#include "base/file_io_state.h"

namespace tav {

bool posixReadyToWrite(int fd) {
  if (!fsWaitsStopped()) return true;
  if (fsWritesGivenUp(fd)) return false;
  pollfd p{fd, POLLOUT, 0};
  // An error or hang-up counts as ready: the write then fails with its own reason.
  if (::poll(&p, 1, 1000) > 0) return true;
  fsGiveUpWrites(fd);
  return false;
}

void posixGiveUpIfInterrupted(int fd, int e) {
  if (e == EINTR && fsWaitsStopped()) fsGiveUpWrites(fd);
}

}  // namespace tav
