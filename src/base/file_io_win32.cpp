// The file layer on Windows: KERNEL32 file calls on handles, names in UTF-16.
//
// Sections, in order: handles and names; error mapping; opening; transfers;
// positioning, size and commit; closing and names. Every function records its outcome
// through fsSetError right after its system call; every success records 0.
//
// Positioned transfers pass their offset in an OVERLAPPED. On a handle opened for
// synchronous use this also moves the file pointer to the end of the transfer (unlike
// pread/pwrite on POSIX), which is why the contract leaves the position after
// fsReadAt/fsWriteAt unspecified.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "base/file_io.h"
#include "base/file_io_state.h"
#include "base/file_io_win32.h"
#include "base/system_text.h"

namespace tav {
namespace {

// ===== Handles and names =====

// Handles 0, 1 and 2 stand for the standard streams; every other value is the
// system's handle itself. Kernel handles keep their meaning in 32 bits, and -1 is
// INVALID_HANDLE_VALUE, so a failed open passed back in fails as an invalid handle.
HANDLE win32Handle(FileHandle h) {
  switch (h) {
    case 0:
      return ::GetStdHandle(STD_INPUT_HANDLE);
    case 1:
      return ::GetStdHandle(STD_OUTPUT_HANDLE);
    case 2:
      return ::GetStdHandle(STD_ERROR_HANDLE);
    default:
      return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(h));
  }
}

FileHandle win32FileHandle(HANDLE h) {
  return static_cast<FileHandle>(reinterpret_cast<std::intptr_t>(h));
}

// ===== Error mapping =====

constexpr DWORD kErrorAlreadyExists = 183;
constexpr DWORD kErrorPrivilegeNotHeld = 1314;

// The one place a system error number becomes the layer's code: the numbering is the
// system's own, with "already exists" and "privilege not held" read as access denied.
void win32Fail(DWORD e) {
  const int raw = static_cast<int>(e);
  const bool denied = e == kErrorAlreadyExists || e == kErrorPrivilegeNotHeld;
  fsSetError(denied ? kFsAccessDenied : raw, raw);
}

void win32FailLast() { win32Fail(::GetLastError()); }
void win32Ok() { fsSetError(kFsOk, 0); }

// A name that is not UTF-8 (see sysNameUtf16) reaches no file at all.
FileHandle win32FailName() {
  win32Fail(ERROR_INVALID_NAME);
  return kNoFile;
}

// ===== Opening =====

DWORD win32ShareMode(std::uint16_t share) {
  switch (share) {
    case SHARE_EXCLUSIVE:
      return 0;
    case SHARE_DENYWRITE:
      return FILE_SHARE_READ;
    case SHARE_DENYREAD:
      return FILE_SHARE_WRITE;
    default:
      return FILE_SHARE_READ | FILE_SHARE_WRITE;
  }
}

DWORD win32Disposition(std::uint16_t mode) {
  if ((mode & OPEN_CREATE) != 0) {
    if ((mode & OPEN_NEW) != 0) return CREATE_NEW;
    if ((mode & OPEN_TRUNCATE) != 0) return CREATE_ALWAYS;
    return OPEN_ALWAYS;
  }
  return (mode & OPEN_TRUNCATE) != 0 ? TRUNCATE_EXISTING : OPEN_EXISTING;
}

// An open that may create or empty the file.
bool win32MayWrite(DWORD disposition) {
  return disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING ||
         disposition == OPEN_ALWAYS;
}

// A file with a second name (a hard link): any user who may write a shared folder can
// link a file of theirs, or of someone else's, under an output name.
bool win32HasSecondName(HANDLE h) {
  BY_HANDLE_FILE_INFORMATION info{};
  return ::GetFileInformationByHandle(h, &info) &&
         (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && info.nNumberOfLinks > 1;
}

// Asked before the open, which may empty the file at once; an open that asks for no
// access changes nothing and is refused by no sharing mode.
bool win32NameHasSecondName(const std::wstring& wide) {
  const HANDLE h =
      ::CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  const bool second = win32HasSecondName(h);
  ::CloseHandle(h);
  return second;
}

FileHandle win32Refuse(HANDLE h) {
  if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
  fsSetError(kFsAccessDenied, ERROR_ACCESS_DENIED);
  return kNoFile;
}

FileHandle win32Open(std::string_view name, DWORD access, DWORD share, DWORD disposition,
                     DWORD attributes) {
  if (fsTakeInjectedFailure()) return kNoFile;
  const std::wstring wide = win32WideName(name);
  if (wide.empty()) return win32FailName();
  const bool mayWrite = win32MayWrite(disposition);
  if (mayWrite && win32NameHasSecondName(wide)) return win32Refuse(INVALID_HANDLE_VALUE);
  const HANDLE h =
      ::CreateFileW(wide.c_str(), access, share, nullptr, disposition, attributes, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    win32FailLast();
    return kNoFile;
  }
  // A console, a pipe or a device under the name is judged on the handle the open got;
  // so is a second name linked in after the look above, before anything is written.
  if (fsRegularFilesOnly() && ::GetFileType(h) != FILE_TYPE_DISK) return win32Refuse(h);
  if (mayWrite && win32HasSecondName(h)) return win32Refuse(h);
  win32Ok();
  return win32FileHandle(h);
}

// The full path resolves "." and "..", turns "/" into "\\" and makes a device name
// ("NUL", "CON") its "\\.\" form, as every call would; only then can the long form take
// the path as written. Empty when the system cannot make one.
std::wstring win32FullPath(const std::wstring& wide) {
  DWORD size = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (size == 0) return {};
  std::wstring full(size, L'\0');
  size = ::GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
  if (size == 0 || size >= full.size()) return {};
  full.resize(size);
  return full;
}

bool win32IsDevicePath(const std::wstring& full) {
  return full.size() > 4 && full.compare(0, 4, L"\\\\.\\") == 0;
}

}  // namespace

std::wstring win32WideName(std::string_view name) {
  const std::optional<std::u16string> utf16 = sysNameUtf16(name);
  if (!utf16 || utf16->empty()) return {};
  const std::wstring wide(utf16->begin(), utf16->end());
  const std::wstring full = win32FullPath(wide);
  // A device goes as written: the system reads "CON" by the access asked for, as the
  // console's input or its output, which its full path would not tell.
  if (full.empty() || win32IsDevicePath(full)) return wide;
  const std::u16string longForm = sysLongPath(std::u16string(full.begin(), full.end()));
  return std::wstring(longForm.begin(), longForm.end());
}

std::string win32NarrowName(std::wstring_view name) {
  return sysNameUtf8(std::u16string(name.begin(), name.end()));
}

bool win32WriteConsole(HANDLE console, std::string_view text) {
  const std::u16string wide = sysTextUtf16(text);
  // Old consoles refuse long writes: the text goes in pieces, never between the two
  // halves of a pair.
  constexpr std::size_t kPiece = 8192;
  for (std::size_t at = 0; at < wide.size();) {
    std::size_t n = std::min(kPiece, wide.size() - at);
    if (at + n < wide.size() && wide[at + n - 1] >= 0xD800 && wide[at + n - 1] <= 0xDBFF) --n;
    DWORD written = 0;
    const auto* units = reinterpret_cast<const wchar_t*>(wide.data() + at);
    if (!::WriteConsoleW(console, units, static_cast<DWORD>(n), &written, nullptr)) return false;
    at += n;
  }
  return true;
}

FileHandle fsOpen(std::string_view name, std::uint16_t mode) {
  DWORD access = 0;
  switch (mode & kAccessMask) {
    case OPEN_READ:
      access = GENERIC_READ;
      break;
    case OPEN_WRITE:
      access = GENERIC_WRITE;
      break;
    case OPEN_READWRITE:
      access = GENERIC_READ | GENERIC_WRITE;
      break;
    default:
      access = 0;
      break;
  }
  return win32Open(name, access, win32ShareMode(mode & kShareMask), win32Disposition(mode),
                   FILE_ATTRIBUTE_NORMAL);
}

FileHandle fsCreate(std::string_view name, std::uint32_t attr) {
  DWORD attributes = FILE_ATTRIBUTE_NORMAL;
  if (attr != ATTR_NORMAL) {
    attributes = FILE_ATTRIBUTE_ARCHIVE;
    if ((attr & ATTR_READONLY) != 0) attributes |= FILE_ATTRIBUTE_READONLY;
    if ((attr & ATTR_HIDDEN) != 0) attributes |= FILE_ATTRIBUTE_HIDDEN;
    if ((attr & ATTR_SYSTEM) != 0) attributes |= FILE_ATTRIBUTE_SYSTEM;
  }
  return win32Open(name, GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS, attributes);
}

FileHandle fsCreateNew(std::string_view name) {
  // CREATE_NEW fails on any existing name, a link included. Deleting is shared so that
  // the console control handler can remove the file while the run still holds it.
  return win32Open(name, GENERIC_WRITE, FILE_SHARE_DELETE, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
}

// ===== Transfers =====

std::uint32_t fsRead(FileHandle h, void* buf, std::uint32_t count) {
  if (fsTakeInjectedFailure()) return 0;
  DWORD n = 0;
  if (!::ReadFile(win32Handle(h), buf, count, &n, nullptr)) {
    win32FailLast();
    return 0;
  }
  win32Ok();
  return n;
}

std::uint32_t fsWrite(FileHandle h, const void* buf, std::uint32_t count) {
  if (fsTakeInjectedFailure()) return 0;
  if (count == 0) {
    // A write of nothing sets the end of the file at the current position.
    if (!::SetEndOfFile(win32Handle(h))) {
      win32FailLast();
    } else {
      win32Ok();
    }
    return 0;
  }
  const HANDLE handle = win32Handle(h);
  // Text for a console (a standard stream, or "CON" as an output): the console shows
  // UTF-16, so every character of the UTF-8 text shows as it is, whatever its code page.
  DWORD mode = 0;
  if (::GetConsoleMode(handle, &mode)) {
    if (!win32WriteConsole(handle, std::string_view(static_cast<const char*>(buf), count))) {
      win32FailLast();
      return 0;
    }
    win32Ok();
    return count;
  }
  DWORD n = 0;
  if (!::WriteFile(handle, buf, count, &n, nullptr)) {
    win32FailLast();
    return 0;
  }
  win32Ok();
  return n;
}

namespace {

OVERLAPPED win32At(std::uint64_t offset) {
  OVERLAPPED ov{};
  ov.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  ov.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return ov;
}

}  // namespace

std::uint32_t fsReadAt(FileHandle h, void* buf, std::uint32_t count, std::uint64_t offset) {
  if (fsTakeInjectedFailure()) return 0;
  OVERLAPPED ov = win32At(offset);
  DWORD n = 0;
  if (!::ReadFile(win32Handle(h), buf, count, &n, &ov)) {
    // With an offset, a read at or past the end reports ERROR_HANDLE_EOF: that is data.
    const DWORD e = ::GetLastError();
    if (e != ERROR_HANDLE_EOF) {
      win32Fail(e);
      return 0;
    }
    n = 0;
  }
  win32Ok();
  return n;
}

std::uint32_t fsWriteAt(FileHandle h, const void* buf, std::uint32_t count, std::uint64_t offset) {
  if (fsTakeInjectedFailure()) return 0;
  OVERLAPPED ov = win32At(offset);
  DWORD n = 0;
  if (!::WriteFile(win32Handle(h), buf, count, &n, &ov)) {
    win32FailLast();
    return 0;
  }
  win32Ok();
  return n;
}

// ===== Positioning, size and commit =====

bool fsTruncAt(FileHandle h, std::uint64_t offset) {
  if (fsTakeInjectedFailure()) return false;
  const HANDLE handle = win32Handle(h);
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(offset);
  if (!::SetFilePointerEx(handle, at, nullptr, FILE_BEGIN) || !::SetEndOfFile(handle)) {
    win32FailLast();
    return false;
  }
  win32Ok();
  return true;
}

// Room is not set aside ahead here.
bool fsReserve(FileHandle, std::uint64_t, std::uint64_t) { return false; }

void fsCommit(FileHandle h) {
  if (fsTakeInjectedFailure()) return;
  if (fsCommitsSkipped()) {
    win32Ok();
    return;
  }
  if (!::FlushFileBuffers(win32Handle(h))) {
    win32FailLast();
    return;
  }
  win32Ok();
}

std::uint64_t fsSeek(FileHandle h, std::int64_t offset, int origin) {
  if (fsTakeInjectedFailure()) return 0;
  const HANDLE handle = win32Handle(h);
  LARGE_INTEGER pos{};
  if (origin == kSeekStart && offset < 0) {
    // The position stays where it was; report it, with the seek error.
    LARGE_INTEGER none{};
    if (!::SetFilePointerEx(handle, none, &pos, FILE_CURRENT)) {
      win32FailLast();
      return 0;
    }
    fsSetError(kFsSeekError, kFsSeekError);
    return static_cast<std::uint64_t>(pos.QuadPart);
  }
  const DWORD method = origin == kSeekCurrent ? FILE_CURRENT
                       : origin == kSeekEnd   ? FILE_END
                                              : FILE_BEGIN;
  LARGE_INTEGER move{};
  move.QuadPart = offset;
  if (!::SetFilePointerEx(handle, move, &pos, method)) {
    win32FailLast();
    return 0;
  }
  win32Ok();
  return static_cast<std::uint64_t>(pos.QuadPart);
}

// ===== Closing and names =====

void fsClose(FileHandle h) {
  if (fsRefuseUnissued(h)) return;
  // Even an injected failure releases the handle, so tests leave no file held open.
  const bool injected = fsTakeInjectedFailure();
  const BOOL closed = ::CloseHandle(win32Handle(h));
  if (injected) return;
  if (!closed) {
    win32FailLast();
    return;
  }
  win32Ok();
}

bool fsDelete(std::string_view name) {
  if (fsTakeInjectedFailure()) return false;
  const std::wstring wide = win32WideName(name);
  if (wide.empty()) {
    win32FailName();
    return false;
  }
  if (!::DeleteFileW(wide.c_str())) {
    win32FailLast();
    return false;
  }
  win32Ok();
  return true;
}

bool fsFileExists(std::string_view name) {
  if (fsTakeInjectedFailure()) return false;
  const std::wstring wide = win32WideName(name);
  if (wide.empty()) {
    win32FailName();
    return false;
  }
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    win32FailLast();
    return false;
  }
  win32Ok();
  return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

bool fsReplace(std::string_view from, std::string_view to) {
  if (fsTakeInjectedFailure()) return false;
  const std::wstring wideFrom = win32WideName(from);
  const std::wstring wideTo = win32WideName(to);
  if (wideFrom.empty() || wideTo.empty()) {
    win32FailName();
    return false;
  }
  // WRITE_THROUGH: the call returns once the new name is on the disk, as a rename is.
  if (!::MoveFileExW(wideFrom.c_str(), wideTo.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    win32FailLast();
    return false;
  }
  win32Ok();
  return true;
}

bool fsIsLink(std::string_view name) {
  const std::wstring wide = win32WideName(name);
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool win32IsDeviceName(std::string_view name) {
  // The full path of a device name ("NUL", "con", "COM1") is its "\\.\" form.
  const std::optional<std::u16string> utf16 = sysNameUtf16(name);
  return utf16 && !utf16->empty() &&
         win32IsDevicePath(win32FullPath(std::wstring(utf16->begin(), utf16->end())));
}

std::optional<FsFileId> fsFileId(std::string_view name) {
  if (fsTakeInjectedFailure()) return std::nullopt;
  const std::wstring wide = win32WideName(name);
  if (wide.empty()) {
    win32FailName();
    return std::nullopt;
  }
  // No access is asked: reading the identity must work on a file another program holds.
  const HANDLE h =
      ::CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    win32FailLast();
    return std::nullopt;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  const BOOL known = ::GetFileInformationByHandle(h, &info);
  const DWORD e = ::GetLastError();
  ::CloseHandle(h);
  if (!known) {
    win32Fail(e);
    return std::nullopt;
  }
  win32Ok();
  return FsFileId{info.dwVolumeSerialNumber,
                  (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

std::string fsOsErrorText(int osCode) {
  wchar_t* buffer = nullptr;
  const DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(osCode), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  // In the system's language, which the ANSI code page may not spell: UTF-8, as names.
  std::string text = buffer != nullptr ? win32NarrowName(std::wstring_view(buffer, n)) : "";
  if (buffer != nullptr) ::LocalFree(buffer);
  // The system's text ends with a point and CR LF.
  while (!text.empty() &&
         (text.back() == '\n' || text.back() == '\r' || text.back() == '.' || text.back() == ' ')) {
    text.pop_back();
  }
  if (text.empty()) text = "error " + std::to_string(osCode);
  return text;
}

char fsDirSeparator() { return '\\'; }

}  // namespace tav
