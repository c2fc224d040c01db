// The directory search on Windows (the system matches the wildcards), and the folders
// the file layer's tests make.
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "base/file_find.h"
#include "base/file_io.h"
#include "base/file_io_testing.h"
#include "base/file_io_win32.h"
#include "base/system_text.h"

namespace tav {
namespace {

// The volume-label bit of the old attribute byte; current headers no longer name it.
constexpr DWORD kAttributeVolumeLabel = 0x8;

constexpr DWORD kNotAFile = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN |
                            FILE_ATTRIBUTE_SYSTEM | kAttributeVolumeLabel;

// Calls found(entry) for each file the system's search finds, until it returns false.
template <typename Found>
void win32Search(std::string_view name, Found found) {
  const std::wstring wide = win32WideName(name);
  if (wide.empty()) return;
  WIN32_FIND_DATAW entry{};
  const HANDLE search = ::FindFirstFileW(wide.c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if ((entry.dwFileAttributes & kNotAFile) == 0 && !found(entry)) break;
  } while (::FindNextFileW(search, &entry));
  ::FindClose(search);
}

}  // namespace

bool fsFindFile(std::string_view name) {
  bool found = false;
  win32Search(name, [&](const WIN32_FIND_DATAW&) {
    found = true;
    return false;  // one is enough
  });
  return found;
}

std::vector<std::string> fsFindFiles(std::string_view name) {
  const std::string_view last = fsLastComponent(name);
  const std::string dir(name.substr(0, name.size() - last.size()));
  std::vector<std::string> files;
  win32Search(name, [&](const WIN32_FIND_DATAW& entry) {
    files.push_back(dir + win32NarrowName(entry.cFileName));
    return true;
  });
  std::sort(files.begin(), files.end());
  return files;
}

bool fsMakeFolder(std::string_view name) {
  // The folder's own path, not the long form, whose prefix the library does not take
  // apart into folders to make.
  const std::optional<std::u16string> wide = sysNameUtf16(name);
  if (!wide) return false;
  const std::filesystem::path path{std::wstring(wide->begin(), wide->end())};
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  return std::filesystem::is_directory(path, ec);
}

}  // namespace tav
