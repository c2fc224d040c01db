// The directory search on Windows: the system matches the wildcards.
#include <windows.h>

#include <string>

#include "base/file_find.h"
#include "base/file_io_win32.h"

namespace tav {
namespace {

// The volume-label bit of the old attribute byte; current headers no longer name it.
constexpr DWORD kAttributeVolumeLabel = 0x8;

constexpr DWORD kNotAFile = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN |
                            FILE_ATTRIBUTE_SYSTEM | kAttributeVolumeLabel;

}  // namespace

bool fsFindFile(std::string_view name) { return fsFindFirst(name).has_value(); }

std::optional<std::string> fsFindFirst(std::string_view name) {
  const std::wstring wide = win32WideName(name);
  if (wide.empty()) return std::nullopt;
  WIN32_FIND_DATAW entry{};
  const HANDLE search = ::FindFirstFileW(wide.c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return std::nullopt;
  std::optional<std::string> found;
  do {
    if ((entry.dwFileAttributes & kNotAFile) == 0) {
      found = win32NarrowName(entry.cFileName);
      break;
    }
  } while (::FindNextFileW(search, &entry));
  ::FindClose(search);
  return found;
}

}  // namespace tav
