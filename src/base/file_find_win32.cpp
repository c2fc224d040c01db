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

bool fsFindFile(std::string_view name) {
  const std::wstring wide = win32WideName(name);
  if (wide.empty()) return false;
  WIN32_FIND_DATAW entry{};
  const HANDLE search = ::FindFirstFileW(wide.c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return false;
  bool found = false;
  do {
    if ((entry.dwFileAttributes & kNotAFile) == 0) {
      found = true;
      break;
    }
  } while (::FindNextFileW(search, &entry));
  ::FindClose(search);
  return found;
}

}  // namespace tav
