// The existence test FILE and the directory search behind it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/value.h"

namespace tav {

// True when a directory search for the name (which may hold the wildcards * and ?)
// finds at least one entry that is not a directory, not hidden, not a system file and
// not a volume label. Hosts without hidden and system attributes count every entry
// that is not a directory. Touches no error state; a name that cannot be searched
// gives false.
bool fsFindFile(std::string_view name);
// The files such a search finds, each as the name's directory part joined with the
// entry's name, sorted byte-wise by name. Empty when none is found.
std::vector<std::string> fsFindFiles(std::string_view name);

// Byte-wise wildcard match of a whole name: * matches any run of bytes (none
// included), ? exactly one byte; every other byte matches only itself.
bool fsWildMatch(std::string_view pattern, std::string_view name);

// True when a file of the name is found: a name with a directory part only there,
// otherwise in the default directory and then in each directory of the search path.
// False for a name that is not text. Leaves the FERROR code as it was.
Value FILE(const Value& name);

}  // namespace tav
