// The file layer: the system's only road to the operating system's files.
//
// Every operation makes at most one operating-system call for its transfer, buffers
// nothing and passes bytes unchanged. Each call leaves its outcome in the calling
// run's error state: fsError() is 0 after success, otherwise a code of the Windows
// error numbering (2 file not found, 3 path not found, 4 too many open files, 5 access
// denied, 6 invalid handle, 25 seek error, 32 sharing violation, 80 file exists (a
// creation that must make a new file), 112 disk full, 223 file too large, 995 operation
// aborted (a wait given up after fsStopWaits); other native errors keep their number),
// and fsOsError() the raw native number. Handles 0, 1 and 2 are the standard streams; an
// open or create never returns them. Names are byte strings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tav {

struct ErrorRecord;

using FileHandle = std::int32_t;
constexpr FileHandle kNoFile = -1;

// Mode word of fsOpen: access | sharing | creation. Plain constants rather than
// enumerations, so that mode bits and extended-open flags combine without casts.
constexpr std::uint16_t OPEN_READ = 0x0000;
constexpr std::uint16_t OPEN_WRITE = 0x0001;
constexpr std::uint16_t OPEN_READWRITE = 0x0002;
constexpr std::uint16_t SHARE_COMPAT = 0x0000;
constexpr std::uint16_t SHARE_EXCLUSIVE = 0x0010;
constexpr std::uint16_t SHARE_DENYWRITE = 0x0020;
constexpr std::uint16_t SHARE_DENYREAD = 0x0030;
constexpr std::uint16_t SHARE_DENYNONE = 0x0040;
constexpr std::uint16_t OPEN_CREATE = 0x0100;
constexpr std::uint16_t OPEN_TRUNCATE = 0x0200;
constexpr std::uint16_t OPEN_NEW = 0x0400;
constexpr std::uint16_t kAccessMask = 0x0003;
constexpr std::uint16_t kShareMask = 0x0070;

// Create attributes of fsCreate.
constexpr std::uint32_t ATTR_NORMAL = 0;
constexpr std::uint32_t ATTR_READONLY = 1;
constexpr std::uint32_t ATTR_HIDDEN = 2;
constexpr std::uint32_t ATTR_SYSTEM = 4;

// Extended-open flags of fsExtOpen; the low 8 bits are access and sharing as above.
constexpr std::uint16_t EXT_TRUNCATE = 0x0100;
constexpr std::uint16_t EXT_APPEND = 0x0200;
constexpr std::uint16_t EXT_UNIQUE = 0x0400;
constexpr std::uint16_t EXT_FORCE_EXTENSION = 0x0800;
constexpr std::uint16_t EXT_DEFAULTS = 0x1000;
constexpr std::uint16_t EXT_SHARED_LOCKS = 0x4000;
constexpr std::uint16_t EXT_COPY_NAME = 0x8000;

// Windows-numbered codes the layer leaves.
enum FsCode : int {
  kFsOk = 0,
  kFsNotFound = 2,
  kFsPathNotFound = 3,
  kFsTooManyOpen = 4,
  kFsAccessDenied = 5,
  kFsInvalidHandle = 6,
  kFsSeekError = 25,
  kFsSharing = 32,
  kFsFileExists = 80,
  kFsDiskFull = 112,
  kFsFileTooLarge = 223,
  kFsAborted = 995,
};

// Opens an existing file (or creates it, per the creation field) with the access and
// sharing of the mode word. Returns the handle, or kNoFile. The open itself never waits
// (a FIFO without a writer, a device). An open that may create or empty the file does
// not follow a symbolic link in the last component of the name, nor empty or write a
// regular file that has another name too (a hard link): either fails with 5. In a folder
// others may write, both would aim the output at a file of someone else's choosing.
FileHandle fsOpen(std::string_view name, std::uint16_t mode);
// Creates the file, or empties an existing one, open for reading and writing, unshared.
// A symbolic link in the last component is refused with 5, as in fsOpen, and so is a
// regular file with more than one name (a hard link).
FileHandle fsCreate(std::string_view name, std::uint32_t attr);
// Reads up to count bytes at the current position. Returns the count read: 0 at end of
// file or on failure. A short count is data, not an error.
std::uint32_t fsRead(FileHandle h, void* buf, std::uint32_t count);
// Writes count bytes at the current position; returns the count written, 0 on failure.
// A count of 0 sets the end of the file at the current position and returns 0. A write
// that falls short returns the count written and leaves the code of the condition that
// stopped it (112 a full disk, 223 a file-size limit), never 0. A file-size limit never
// ends the process: it is this error.
std::uint32_t fsWrite(FileHandle h, const void* buf, std::uint32_t count);
// Writes every byte to the handle (a file or a standard stream), in as many calls as the
// layer needs. False, with the layer's code (112 when the system named none), when not
// all could be written.
bool fsWriteAll(FileHandle h, std::string_view bytes);
// Positioned transfers: one call each, at a 64-bit offset from the start of the file.
// The file position they leave is unspecified; callers that use them do not mix in
// fsRead/fsWrite on the same handle.
std::uint32_t fsReadAt(FileHandle h, void* buf, std::uint32_t count, std::uint64_t offset);
std::uint32_t fsWriteAt(FileHandle h, const void* buf, std::uint32_t count, std::uint64_t offset);
// Cuts or extends the file to end at offset. True on success.
bool fsTruncAt(FileHandle h, std::uint64_t offset);
// Asks the system to write the file's buffered data to the device.
void fsCommit(FileHandle h);
// Sets aside room on the disk for the count bytes from offset on, the file's size
// unchanged, so that the writes that fill it need not find room a block at a time; a
// truncation to the size (fsTruncAt) gives back what they did not fill. A hint: true when
// the room was set aside; false, no code set, where the system has no such call or
// refused it, and then no room is left aside past the file's end (a refusal may have set
// some aside: it is given back).
bool fsReserve(FileHandle h, std::uint64_t offset, std::uint64_t count);
// Origins of fsSeek.
constexpr int kSeekStart = 0;
constexpr int kSeekCurrent = 1;
constexpr int kSeekEnd = 2;
// Moves the position from the origin and returns the new one; with offset 0 and origin
// kSeekEnd this is the file size. kSeekStart with a negative offset leaves the position
// and sets 25.
std::uint64_t fsSeek(FileHandle h, std::int64_t offset, int origin);
void fsClose(FileHandle h);
bool fsDelete(std::string_view name);
// True when the name exists and is neither a directory nor a device (nor, where the
// host has them, a FIFO or a socket). A link counts as what it points to.
bool fsFileExists(std::string_view name);

// Creates a new file open for writing, unshared, that may be deleted while open (so that
// the end of a run by a signal or a console event can remove it). Fails with 80 when the
// name exists, a symbolic link or a dangling one included: nothing is ever created or
// written through a link.
FileHandle fsCreateNew(std::string_view name);
// Gives the file `from` the name `to` in one step, replacing a file that has that name:
// a reader of `to` sees the old file or the new one, never a part. Both names must lie
// on one volume. True on success.
bool fsReplace(std::string_view from, std::string_view to);
// True when the name itself is a symbolic link (a reparse point on Windows), whatever
// it points to, dangling included. False when it is none or does not exist.
bool fsIsLink(std::string_view name);
// What tells one file from every other on the host: the device and inode on POSIX, the
// volume serial number and file index on Windows. Two names of one file (a hard link,
// a symbolic link, another spelling of the path) have one identity.
struct FsFileId {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  bool operator==(const FsFileId&) const = default;
};
// The identity of the file the name reaches (links followed); nothing, with the code,
// when it cannot be found.
std::optional<FsFileId> fsFileId(std::string_view name);

// The system's own words for a native error number (fsOsError), one line without a
// final point; "error N" when the system has none.
std::string fsOsErrorText(int osCode);

// Completes the name (default extension, default directory and search path), derives
// the mode word from the flags and opens or creates. With an error record its file
// name becomes the completed name; on failure it also gets the native error number as
// its OS code and generic code 20 (EXT_TRUNCATE) or 21. With EXT_COPY_NAME and a
// nameOut, the completed name is stored there on success.
FileHandle fsExtOpen(std::string_view name, std::optional<std::string_view> defExt,
                     std::uint16_t flags, std::optional<std::string_view> paths, ErrorRecord* err,
                     std::string* nameOut = nullptr);

int fsError();
int fsOsError();
// Puts the file layer's flags that signal handlers touch back to their start: waits
// allowed again, no write given up. The codes and the test hooks are members of the base
// layer's record, which a run's start makes fresh (base_state.h).
void fsResetState();

// Called once the run must end (a termination signal; async-signal-safe): from then on
// no transfer waits for a pipe or terminal that does not move, so that the end's own
// writes (the trace, the report) cannot keep the process alive. A call a signal
// interrupts is not started again, and a write to a descriptor that takes no byte
// within a second is not made; both fail with 995. Files on a disk are written as before.
void fsStopWaits() noexcept;
bool fsWaitsStopped() noexcept;

// With true, every later open refuses with 5 whatever is not a regular file on a disk
// (a FIFO, a socket, a device, a folder), judged on the file the open reached, so that
// nothing swapped in under the name after a check can make a read wait. For the whole
// run; returns the previous choice. The program sets it at its start; a fresh record
// of the base layer starts with false.
bool fsSetRegularFilesOnly(bool only);

// Completed names (fsExtOpen, FILE) are cut to this many bytes.
constexpr std::size_t kFsMaxCompletedName = 262;
// True when the name has a directory part: a backslash, a slash or a colon.
bool fsHasDirPart(std::string_view name);
// The last component of a name: what follows its last backslash, slash or colon.
std::string_view fsLastComponent(std::string_view name);
// The position in name of the point that starts its extension: the last point of the
// last component, when it is not that component's first byte (a leading point names a
// hidden file, not an extension). npos when the name has no extension.
std::size_t fsExtensionDot(std::string_view name);
// True when the last component has a point after its first character.
bool fsHasExtension(std::string_view name);
// The directory joined with the name, a separator put between them only when the
// directory is not empty and does not already end in one; cut to kFsMaxCompletedName.
std::string fsJoinDir(std::string_view dir, std::string_view name);
// Walks a ';'-separated list of directories (empty entries skipped) and returns the first
// directory joined with the name for which found() holds; nothing when none does.
std::optional<std::string> fsSearchPathList(std::string_view list, std::string_view name,
                                            bool (*found)(std::string_view));

}  // namespace tav
