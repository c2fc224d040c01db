// The directory search on Windows (the system matches the wildcards), and the folders
// the file layer's tests make.
#include <windows.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "base/file_find.h"
#include "base/file_io_testing.h"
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

bool fsMakeFolder(std::string_view name) {
  const std::filesystem::path path{win32WideName(name)};
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  return std::filesystem::is_directory(path, ec);
}

}  // namespace tav
