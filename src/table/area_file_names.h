// The names a table file gives its area: base name and default alias.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tav {

// The base name of a file: after the last slash, backslash or colon, without extension.
std::string_view areaBaseName(std::string_view file);
// Aliases are at most this long.
constexpr std::size_t kAliasMax = 63;
// The alias a table file gives its area when none is named: its base name without
// trailing blanks, cut to kAliasMax bytes, a-z upper case.
std::string areaDefaultAlias(std::string_view file);

}  // namespace tav
