// The existence test FILE and the wildcard matcher of hosts whose search has none.
#include "base/file_find.h"

#include "base/file_io.h"
#include "base/settings.h"

namespace tav {

bool fsWildMatch(std::string_view pattern, std::string_view name) {
  // Greedy match with one backtrack point: the last star and where it resumed.
  std::size_t p = 0;
  std::size_t n = 0;
  std::size_t star = std::string_view::npos;
  std::size_t resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

Value FILE(const Value& name) {
  if (!name.isText()) return Value(false);
  const std::string_view bare = name.text();
  if (fsHasDirPart(bare)) return Value(fsFindFile(bare));
  const Settings& set = settings();
  if (fsFindFile(fsJoinDir(set.defaultDirectory, bare))) return Value(true);
  return Value(fsSearchPathList(set.searchPath, bare, fsFindFile).has_value());
}

}  // namespace tav
