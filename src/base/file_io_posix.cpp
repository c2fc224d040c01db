// The file layer on POSIX: descriptors, unbuffered transfers and whole-file sharing locks.
//
// Sections, in order: error mapping; opening (no blocking, no following a link when
// creating or emptying, placement above the standard streams, the read-only and folder
// checks, sharing locks, truncation); transfers; positioning, size and commit; closing
// and names. Every function records its outcome through
// fsSetError right after its system call; every success records 0.
//
// Positioned transfers use pread/pwrite, which leave the file position alone; callers
// of fsReadAt/fsWriteAt must not rely on that (the Windows backend moves it).
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "base/base_state.h"
#include "base/file_io.h"
#include "base/file_io_posix.h"
#include "base/file_io_state.h"

namespace tav {
namespace {

// ===== Error mapping =====

// The one place a native errno becomes a Windows-numbered code.
int posixMapErrno(int e) {
  switch (e) {
    case 0:
      return kFsOk;
    case ENOENT:
      return kFsNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kFsPathNotFound;
    case EMFILE:
    case ENFILE:
      return kFsTooManyOpen;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:  // a folder where a file is expected is refused like on Windows
      return kFsAccessDenied;
    case EBADF:
      return kFsInvalidHandle;
    case EEXIST:  // what Windows reports for a new file that exists
      return kFsFileExists;
    case ETXTBSY:
      return kFsSharing;
    // A full disk and a used-up quota are the one condition "disk full"; their native
    // numbers mean other things in the Windows numbering.
    case ENOSPC:
    case EDQUOT:
      return kFsDiskFull;
    // A file-size limit (a resource limit of the process or the file system's largest
    // file) is the file-too-large condition there; 27 would mean a missing sector.
    case EFBIG:
      return kFsFileTooLarge;
    // A FIFO with no reader or a device that is not there, met by a non-blocking open.
    case ENXIO:
      return kFsAccessDenied;
    // A transfer given up once the run must end (fsStopWaits).
    case EINTR:
    case EAGAIN:
      return kFsAborted;
    default:
      return e;
  }
}

void posixFail(int e) { fsSetError(posixMapErrno(e), e); }
void posixOk() { fsSetError(kFsOk, 0); }

// ===== Opening =====

struct OpenRequest {
  int access = O_RDONLY;  // O_RDONLY, O_WRONLY or O_RDWR
  bool create = false;
  bool mustBeNew = false;
  bool truncate = false;
  bool exclusive = false;  // unshared: the lock others cannot share
  mode_t perm = 0666;      // for a file this open creates; the umask applies
};

// Closes a descriptor this layer gave up on; the errno of the failure is kept.
void posixDiscard(int fd) {
  const int saved = errno;
  ::close(fd);
  errno = saved;
}

// An open that may create or empty the file never follows a symbolic link in the last
// component: in a folder others may write, a link would aim the output at any file the
// user may write.
bool posixMayWrite(const OpenRequest& req) { return req.create || req.truncate; }

// Opens, telling whether this call made the file. Without O_EXCL a plain open is tried
// first, so that only a file that existed before is subject to the read-only check
// and to truncation. O_NONBLOCK keeps the open itself from waiting (a FIFO without a
// writer would block it for ever); posixOpen clears it at once.
int posixOpenDescriptor(const std::string& path, const OpenRequest& req, bool& created) {
  const int base = req.access | O_CLOEXEC | O_NONBLOCK | (posixMayWrite(req) ? O_NOFOLLOW : 0);
  created = false;
  if (req.create && req.mustBeNew) {
    const int fd = ::open(path.c_str(), base | O_CREAT | O_EXCL, req.perm);
    created = fd >= 0;
    return fd;
  }
  for (int attempt = 0; attempt < 8; ++attempt) {
    int fd = ::open(path.c_str(), base);
    if (fd >= 0 || (errno == EINTR && !fsWaitsStopped())) {
      if (fd >= 0) return fd;
      continue;
    }
    if (!req.create || errno != ENOENT) return -1;
    fd = ::open(path.c_str(), base | O_CREAT | O_EXCL, req.perm);
    if (fd >= 0) {
      created = true;
      return fd;
    }
    if (errno != EEXIST && errno != EINTR) return -1;
    // Someone made the file between the two calls: open it as existing.
  }
  return -1;
}

// Handles 0..2 mean the standard streams, so a descriptor the system hands out there
// (because a standard stream is closed) is moved above them.
int posixAboveStdStreams(int fd) {
  if (fd > 2) return fd;
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  posixDiscard(fd);
  return moved;
}

// A folder is not a file; and a file without any write permission stands for the
// read-only attribute, which refuses writers even where the process could override
// the permission (as root). A file with a second name is refused to an open that may
// create or empty it, as a symbolic link is: another user may have linked a file of
// theirs under an output name in a shared folder. Where the program asked for regular
// files only, the file the open reached is judged, not what the name was before.
int posixCheckOpened(int fd, const OpenRequest& req, bool created) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return errno;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  if (fsRegularFilesOnly() && !S_ISREG(st.st_mode)) return EACCES;
  const bool writes = req.access != O_RDONLY || req.truncate;
  if (!created && writes && S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0) return EACCES;
  if (!created && posixMayWrite(req) && S_ISREG(st.st_mode) && st.st_nlink > 1) return EACCES;
  return 0;
}

// Sharing is honoured only among processes that take these locks: a whole-file flock
// on the open file description, exclusive for an unshared open and shared otherwise.
// The finer sharing modes (deny write, deny read) have no flock equivalent and share.
// Programs that take no such locks are not seen.
bool posixLock(int fd, bool exclusive) {
  const int op = (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
  int r;
  do {
    r = ::flock(fd, op);
  } while (r != 0 && errno == EINTR);
  if (r == 0) return true;
  const int e = errno;
  if (e == EWOULDBLOCK) {
    fsSetError(kFsSharing, e);
  } else {
    posixFail(e);
  }
  return false;
}

// The errno of a failed open. O_NOFOLLOW reports a link in the last component as ELOOP
// (EMLINK on some systems), which also means a loop of links in the folders: only the
// refused link is access denied.
int posixOpenFailure(const std::string& path, const OpenRequest& req, int e) {
  if (!posixMayWrite(req) || (e != ELOOP && e != EMLINK)) return e;
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return EACCES;
  return e;
}

// Whether the process has a file-size limit, as the last open that may write found it.
// The limit comes from the shell and this program never changes it, so it is read per
// open rather than per write, where it would double the system calls of a run.
bool& fileSizeLimited() { return baseState().files.sizeLimited; }

void posixNoteFileSizeLimit() {
  rlimit limit{};
  fileSizeLimited() = ::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur != RLIM_INFINITY;
}

// Reads and writes wait as on any file; only the open was kept from blocking.
bool posixBlockingAgain(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

FileHandle posixOpen(std::string_view name, const OpenRequest& req) {
  if (fsTakeInjectedFailure()) return kNoFile;
  const std::string path(name);
  bool created = false;
  int fd = posixOpenDescriptor(path, req, created);
  if (fd < 0) {
    posixFail(posixOpenFailure(path, req, errno));
    return kNoFile;
  }
  fd = posixAboveStdStreams(fd);
  if (fd < 0 || !posixBlockingAgain(fd)) {
    if (fd >= 0) posixDiscard(fd);
    posixFail(errno);
    return kNoFile;
  }
  if (const int e = posixCheckOpened(fd, req, created); e != 0) {
    ::close(fd);
    posixFail(e);
    return kNoFile;
  }
  if (!posixLock(fd, req.exclusive)) {
    ::close(fd);
    return kNoFile;
  }
  if (req.access != O_RDONLY || req.truncate) posixNoteFileSizeLimit();
  // Only now that the lock is held may the content go.
  if (req.truncate && !created && ::ftruncate(fd, 0) != 0) {
    const int e = errno;
    ::close(fd);
    // A handle that may not write cannot empty the file.
    posixFail(e == EBADF || e == EINVAL ? EACCES : e);
    return kNoFile;
  }
  posixOk();
  return fd;
}

}  // namespace

FileHandle fsOpen(std::string_view name, std::uint16_t mode) {
  const FsOpenMode m = fsDecodeMode(mode);
  const int access = m.access == OPEN_WRITE       ? O_WRONLY
                     : m.access == OPEN_READWRITE ? O_RDWR
                                                  : O_RDONLY;
  return posixOpen(name, OpenRequest{access, m.create, m.mustBeNew, m.truncate, m.unshared, 0666});
}

FileHandle fsCreate(std::string_view name, std::uint32_t attr) {
  OpenRequest req;
  req.access = O_RDWR;
  req.create = true;
  req.truncate = true;
  req.exclusive = true;
  // Hidden and system attributes do not exist here.
  req.perm = (attr & ATTR_READONLY) != 0 ? 0444 : 0666;
  const FileHandle h = posixOpen(name, req);
  if (h != kNoFile && (attr & ATTR_READONLY) != 0) {
    // An emptied file takes the read-only attribute too, as a newly made one does.
    struct stat st {};
    if (::fstat(h, &st) == 0) ::fchmod(h, st.st_mode & 07555);
    posixOk();
  }
  return h;
}

FileHandle fsCreateNew(std::string_view name) {
  OpenRequest req;
  req.access = O_WRONLY;
  req.create = true;
  req.mustBeNew = true;  // O_EXCL: a link of that name, even a dangling one, is refused
  req.exclusive = true;
  return posixOpen(name, req);
}

// ===== Transfers =====

namespace {

// One read of the system: repeated only when a signal interrupted it before any byte
// moved; a short count is data and is returned as it is.
template <typename Call>
std::uint32_t posixRead(Call call) {
  ssize_t n;
  do {
    n = call();
  } while (n < 0 && errno == EINTR && !fsWaitsStopped());
  if (n < 0) {
    posixFail(errno);
    return 0;
  }
  posixOk();
  return static_cast<std::uint32_t>(n);
}

// Going past the process's file-size limit raises SIGXFSZ, whose default action ends the
// process before the call can fail with EFBIG: no report, no table closed. While a call
// may grow a file under such a limit the signal is held back, and when the call failed
// for it the signal is taken off again, so the limit reaches the caller as the call's
// error. Without a limit (the usual case) nothing is held and no system call is made;
// holding costs three. The mask is the calling thread's; a hold of the caller's stays.
class PosixFileSizeSignalHold {
 public:
  PosixFileSizeSignalHold() {
    if (!fileSizeLimited()) return;
    sigemptyset(&set_);
    sigaddset(&set_, SIGXFSZ);
    held_ = ::pthread_sigmask(SIG_BLOCK, &set_, &saved_) == 0 && !sigismember(&saved_, SIGXFSZ);
  }
  ~PosixFileSizeSignalHold() {
    if (!held_) return;
    const int e = errno;
    sigset_t pending;
    if (::sigpending(&pending) == 0 && sigismember(&pending, SIGXFSZ)) {
      const timespec now{};
      ::sigtimedwait(&set_, nullptr, &now);
    }
    ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
    errno = e;
  }
  PosixFileSizeSignalHold(const PosixFileSizeSignalHold&) = delete;
  PosixFileSizeSignalHold& operator=(const PosixFileSizeSignalHold&) = delete;

 private:
  // Left unset until a hold fills them: every write makes a hold, nearly always one
  // with nothing to hold, and two signal sets are 256 bytes to clear.
  sigset_t set_;
  sigset_t saved_;
  bool held_ = false;
};

// A write the system cut short says nothing of why (a full disk, a file-size limit), and
// the bytes it did write would pass for success. So the rest is offered again until
// everything is out or the system names the condition: the result is then the count
// written before it, with the condition's code. call(done) writes to fd from byte `done`
// on.
template <typename Call>
std::uint32_t posixWriteAll(int fd, std::uint32_t count, Call call) {
  const PosixFileSizeSignalHold hold;
  std::uint32_t done = 0;
  while (done < count) {
    if (!posixReadyToWrite(fd)) {
      posixFail(EAGAIN);
      return done;
    }
    const ssize_t n = call(done);
    if (n < 0 && errno == EINTR && !fsWaitsStopped()) continue;
    if (n < 0) {
      posixGiveUpIfInterrupted(fd, errno);
      posixFail(errno);
      return done;
    }
    // A regular file takes at least one byte or names its error; nothing else is known
    // to stop a write without a reason but a full device.
    if (n == 0) {
      posixFail(ENOSPC);
      return done;
    }
    done += static_cast<std::uint32_t>(n);
  }
  posixOk();
  return done;
}

}  // namespace

std::uint32_t fsRead(FileHandle h, void* buf, std::uint32_t count) {
  if (fsTakeInjectedFailure()) return 0;
  return posixRead([&] { return ::read(h, buf, count); });
}

std::uint32_t fsWrite(FileHandle h, const void* buf, std::uint32_t count) {
  if (fsTakeInjectedFailure()) return 0;
  if (count == 0) {
    // A write of nothing sets the end of the file at the current position.
    const PosixFileSizeSignalHold hold;
    const off_t pos = ::lseek(h, 0, SEEK_CUR);
    if (pos < 0 || ::ftruncate(h, pos) != 0) {
      posixFail(errno);
    } else {
      posixOk();
    }
    return 0;
  }
  const auto* bytes = static_cast<const char*>(buf);
  return posixWriteAll(h, count,
                       [&](std::uint32_t done) { return ::write(h, bytes + done, count - done); });
}

std::uint32_t fsReadAt(FileHandle h, void* buf, std::uint32_t count, std::uint64_t offset) {
  if (fsTakeInjectedFailure()) return 0;
  return posixRead([&] { return ::pread(h, buf, count, static_cast<off_t>(offset)); });
}

std::uint32_t fsWriteAt(FileHandle h, const void* buf, std::uint32_t count, std::uint64_t offset) {
  if (fsTakeInjectedFailure()) return 0;
  const auto* bytes = static_cast<const char*>(buf);
  return posixWriteAll(h, count, [&](std::uint32_t done) {
    return ::pwrite(h, bytes + done, count - done, static_cast<off_t>(offset + done));
  });
}

// ===== Positioning, size and commit =====

bool fsTruncAt(FileHandle h, std::uint64_t offset) {
  if (fsTakeInjectedFailure()) return false;
  const PosixFileSizeSignalHold hold;  // extending a file grows it too
  int r;
  do {
    r = ::ftruncate(h, static_cast<off_t>(offset));
  } while (r != 0 && errno == EINTR);
  if (r != 0) {
    posixFail(errno);
    return false;
  }
  posixOk();
  return true;
}

bool fsReserve(FileHandle h, std::uint64_t offset, std::uint64_t count) {
#if defined(__linux__)
  const PosixFileSizeSignalHold hold;  // as for a write: room past a limit is an error
  const int e = errno;
  const bool ok = ::fallocate(h, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset),
                              static_cast<off_t>(count)) == 0;
  // A full disk may stop the call halfway: what it set aside goes, with any room before.
  struct stat st {};
  if (!ok && ::fstat(h, &st) == 0 && S_ISREG(st.st_mode)) (void)::ftruncate(h, st.st_size);
  errno = e;
  return ok;
#else
  (void)h;
  (void)offset;
  (void)count;
  return false;
#endif
}

void fsCommit(FileHandle h) {
  if (fsTakeInjectedFailure()) return;
  if (fsCommitsSkipped()) {
    posixOk();
    return;
  }
  if (::fsync(h) != 0) {
    posixFail(errno);
    return;
  }
  posixOk();
}

std::uint64_t fsSeek(FileHandle h, std::int64_t offset, int origin) {
  if (fsTakeInjectedFailure()) return 0;
  if (origin == kSeekStart && offset < 0) {
    // The position stays where it was; report it, with the seek error.
    const off_t pos = ::lseek(h, 0, SEEK_CUR);
    if (pos < 0) {
      posixFail(errno);
      return 0;
    }
    fsSetError(kFsSeekError, EINVAL);
    return static_cast<std::uint64_t>(pos);
  }
  const int whence = origin == kSeekCurrent ? SEEK_CUR : origin == kSeekEnd ? SEEK_END : SEEK_SET;
  const off_t pos = ::lseek(h, static_cast<off_t>(offset), whence);
  if (pos < 0) {
    posixFail(errno);
    return 0;
  }
  posixOk();
  return static_cast<std::uint64_t>(pos);
}

// ===== Closing and names =====

void fsClose(FileHandle h) {
  if (fsRefuseUnissued(h)) return;
  // Even an injected failure releases the descriptor, as a failing close(2) does.
  const bool injected = fsTakeInjectedFailure();
  // close(2) is never retried: after EINTR the descriptor may already be reused.
  const int r = ::close(h);
  fsForgetGivenUp(h);
  if (injected) return;
  if (r != 0 && errno != EINTR) {
    posixFail(errno);
    return;
  }
  posixOk();
}

bool fsDelete(std::string_view name) {
  if (fsTakeInjectedFailure()) return false;
  const std::string path(name);
  // A file that is open cannot be deleted where sharing is enforced, since no open
  // here allows deletion: among processes taking our locks, any lock held on the file
  // refuses the delete. The exclusive lock is kept until the name is gone. A file that
  // cannot be opened to test this is left to unlink to judge.
  const int probe = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (probe >= 0 && !posixLock(probe, true)) {
    ::close(probe);
    return false;
  }
  const int r = ::unlink(path.c_str());
  const int e = errno;
  if (probe >= 0) ::close(probe);
  if (r != 0) {
    posixFail(e);
    return false;
  }
  posixOk();
  return true;
}

bool fsFileExists(std::string_view name) {
  if (fsTakeInjectedFailure()) return false;
  const std::string path(name);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    posixFail(errno);
    return false;
  }
  posixOk();
  // FIFOs and sockets count with the devices: reading one may wait for ever.
  return S_ISREG(st.st_mode);
}

bool fsReplace(std::string_view from, std::string_view to) {
  if (fsTakeInjectedFailure()) return false;
  if (::rename(std::string(from).c_str(), std::string(to).c_str()) != 0) {
    posixFail(errno);
    return false;
  }
  posixOk();
  return true;
}

bool fsIsLink(std::string_view name) {
  struct stat st {};
  return ::lstat(std::string(name).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::optional<FsFileId> fsFileId(std::string_view name) {
  if (fsTakeInjectedFailure()) return std::nullopt;
  struct stat st {};
  if (::stat(std::string(name).c_str(), &st) != 0) {
    posixFail(errno);
    return std::nullopt;
  }
  posixOk();
  return FsFileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

std::string fsOsErrorText(int osCode) {
  // The category asks the thread-safe form of strerror.
  std::string text = std::system_category().message(osCode);
  if (text.empty()) text = "error " + std::to_string(osCode);
  return text;
}

char fsDirSeparator() { return '/'; }

}  // namespace tav
