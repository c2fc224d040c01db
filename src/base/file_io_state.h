// The file layer's error state, shared by the platform-free part and the backends.
#pragma once

#include "base/file_io.h"

namespace tav {

// Records the outcome of the system call just made: the Windows-numbered code and the
// raw native number (both 0 on success). The one place the error state is written.
void fsSetError(int code, int osCode);

// Consumes a failure armed by fsFailNextCall: when one is armed, records it as the
// outcome and returns true, and the caller fails without reaching the system.
bool fsTakeInjectedFailure();

// Whether a test or fuzz target asked fsCommit to skip the system call
// (fsSetCommitsSkipped).
bool fsCommitsSkipped();

// Whether opens refuse anything but a regular file (fsSetRegularFilesOnly).
bool fsRegularFilesOnly();

// Writes to a handle that were given up once the run must end: after the first one,
// every later write to the same handle is given up at once instead of waiting its own
// time. fsClose forgets the handle (its number may come back for another file), and so
// does fsResetState for all of them. Async-signal-safe.
void fsGiveUpWrites(FileHandle h) noexcept;
bool fsWritesGivenUp(FileHandle h) noexcept;
void fsForgetGivenUp(FileHandle h) noexcept;

// Refuses a handle that no open or create can have handed out (a negative one: -1 is
// the failed open) with the invalid-handle code before the system sees it, and returns
// true then. The system might take it for something else: on Windows -1 and -2 are the
// process's and the thread's own pseudo-handles, which CloseHandle accepts.
bool fsRefuseUnissued(FileHandle h);

// The host's directory separator, used when a directory is put in front of a name.
char fsDirSeparator();

// The mode word of fsOpen taken apart, as every backend reads it.
struct FsOpenMode {
  std::uint16_t access = OPEN_READ;  // OPEN_READ, OPEN_WRITE or OPEN_READWRITE
  bool create = false;
  bool mustBeNew = false;  // creation that fails when the file exists
  bool truncate = false;   // empties a file that exists (never with mustBeNew)
  bool unshared = false;   // SHARE_EXCLUSIVE
};
// The access field's fourth value, which asks for no access at all, is taken as reading:
// no host opens a file for nothing.
FsOpenMode fsDecodeMode(std::uint16_t mode);
// The mode word of the open that fsCreate makes: it creates or empties, for reading and
// writing, unshared.
constexpr std::uint16_t kFsCreateMode =
    OPEN_READWRITE | SHARE_EXCLUSIVE | OPEN_CREATE | OPEN_TRUNCATE;

}  // namespace tav
