// The directory search on POSIX (the wildcards are matched here, byte for byte), and the
// folders the file layer's tests make.
//
// There are no hidden or system attributes. Only regular files are found (after
// following symbolic links): a directory is not a file, and a FIFO, socket or device
// that the program went on to read could wait for ever or never end.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "base/file_find.h"
#include "base/file_io_testing.h"

namespace tav {
namespace {

bool posixIsRegular(const std::string& path) {
  struct stat st {};
  // A dangling link is no file either.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// One entry's kind from the directory itself where the file system tells it.
bool posixEntryIsRegular(const dirent& entry, const std::string& dir) {
  switch (entry.d_type) {
    case DT_REG:
      return true;
    case DT_UNKNOWN:
    case DT_LNK:
      return posixIsRegular(dir + entry.d_name);
    default:
      return false;
  }
}

// Calls found(entry name) for each regular file that matches, until it returns false.
template <typename Found>
void posixSearchDirectory(const std::string& dir, std::string_view pattern, Found found) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return;
  while (const dirent* entry = ::readdir(d)) {
    if (fsWildMatch(pattern, entry->d_name) && posixEntryIsRegular(*entry, dir) &&
        !found(entry->d_name)) {
      break;
    }
  }
  ::closedir(d);
}

// The name split after its last slash: the directory part (with the slash) and the rest.
std::pair<std::string, std::string_view> posixSplitName(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  if (slash == std::string_view::npos) return {std::string(), name};
  return {std::string(name.substr(0, slash + 1)), name.substr(slash + 1)};
}

}  // namespace

bool fsFindFile(std::string_view name) {
  const auto [dir, pattern] = posixSplitName(name);
  if (pattern.empty()) return false;
  if (pattern.find_first_of("*?") == std::string_view::npos) {
    return posixIsRegular(std::string(name));
  }
  bool found = false;
  posixSearchDirectory(dir, pattern, [&](const char*) {
    found = true;
    return false;  // one is enough
  });
  return found;
}

std::vector<std::string> fsFindFiles(std::string_view name) {
  const auto [dir, pattern] = posixSplitName(name);
  std::vector<std::string> files;
  if (pattern.empty()) return files;
  if (pattern.find_first_of("*?") == std::string_view::npos) {
    if (posixIsRegular(std::string(name))) files.emplace_back(name);
    return files;
  }
  // A named copy: clang before 16 cannot capture a structured binding.
  const std::string& folder = dir;
  posixSearchDirectory(dir, pattern, [&](const char* entry) {
    files.push_back(folder + entry);
    return true;
  });
  std::sort(files.begin(), files.end());
  return files;
}

bool fsMakeFolder(std::string_view name) {
  const std::filesystem::path path{std::string(name)};
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  return std::filesystem::is_directory(path, ec);
}

}  // namespace tav
