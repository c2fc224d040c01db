// The kinds of files on Windows: the attributes of a name, the type of a handle.
#include <windows.h>

#include <cstdint>

#include "base/file_io_win32.h"
#include "base/file_kind.h"

namespace tav {
namespace {

// FILETIME counts 100 ns steps from 1601; 11,644,473,600 seconds lie before 1970.
std::int64_t win32Seconds(const FILETIME& t) {
  const std::uint64_t ticks = (std::uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime;
  return static_cast<std::int64_t>(ticks / 10000000u) - 11644473600;
}

}  // namespace

FsKind fsKindOf(std::string_view name) {
  // "NUL" and "CON" have no attributes on every system: known by their names.
  if (win32IsDeviceName(name)) return FsKind::kStream;
  const DWORD attr = ::GetFileAttributesW(win32WideName(name).c_str());
  if (attr == INVALID_FILE_ATTRIBUTES) return FsKind::kNone;
  if ((attr & FILE_ATTRIBUTE_DIRECTORY) != 0) return FsKind::kFolder;
  if ((attr & FILE_ATTRIBUTE_DEVICE) != 0) return FsKind::kStream;
  return FsKind::kRegular;
}

FsKind fsHandleKind(FileHandle h) {
  // Handles 0, 1 and 2 stand for the standard streams; any other is the system's own.
  HANDLE native = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(h));
  if (h >= 0 && h <= 2) {
    native = ::GetStdHandle(h == 0   ? STD_INPUT_HANDLE
                            : h == 1 ? STD_OUTPUT_HANDLE
                                     : STD_ERROR_HANDLE);
  }
  switch (::GetFileType(native)) {
    case FILE_TYPE_DISK:
      return FsKind::kRegular;
    case FILE_TYPE_CHAR:
    case FILE_TYPE_PIPE:
      return FsKind::kStream;
    default:
      return FsKind::kNone;
  }
}

// A file's read-only attribute is the one bit here, and the file layer refuses to
// replace a read-only file anyway.
bool fsCopyPermissions(std::string_view, FileHandle) { return true; }

std::optional<std::int64_t> fsModifiedAt(std::string_view name) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW(win32WideName(name).c_str(), GetFileExInfoStandard, &data)) {
    return std::nullopt;
  }
  return win32Seconds(data.ftLastWriteTime);
}

std::int64_t fsNowSeconds() {
  FILETIME now{};
  ::GetSystemTimeAsFileTime(&now);
  return win32Seconds(now);
}

}  // namespace tav
