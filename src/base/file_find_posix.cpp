// The directory search on POSIX (the wildcards are matched here, byte for byte), and the
// folders the file layer's tests make.
//
// There are no hidden or system attributes. Only regular files are found (after
// following symbolic links): a directory is not a file, and a FIFO, socket or device
// that the program went on to read could wait for ever or never end.
#include <dirent.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <system_error>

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

std::optional<std::string> posixSearchDirectory(const std::string& dir, std::string_view pattern) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return std::nullopt;
  std::optional<std::string> found;
  while (const dirent* entry = ::readdir(d)) {
    if (fsWildMatch(pattern, entry->d_name) && posixEntryIsRegular(*entry, dir)) {
      found = entry->d_name;
      break;
    }
  }
  ::closedir(d);
  return found;
}

}  // namespace

bool fsFindFile(std::string_view name) { return fsFindFirst(name).has_value(); }

std::optional<std::string> fsFindFirst(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  const std::string dir(slash == std::string_view::npos ? std::string_view{}
                                                        : name.substr(0, slash + 1));
  const std::string_view pattern = slash == std::string_view::npos ? name : name.substr(slash + 1);
  if (pattern.empty()) return std::nullopt;
  if (pattern.find_first_of("*?") == std::string_view::npos) {
    if (!posixIsRegular(std::string(name))) return std::nullopt;
    return std::string(pattern);
  }
  return posixSearchDirectory(dir, pattern);
}

bool fsMakeFolder(std::string_view name) {
  const std::filesystem::path path{std::string(name)};
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  return std::filesystem::is_directory(path, ec);
}

}  // namespace tav
