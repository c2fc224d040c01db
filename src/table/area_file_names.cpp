// The names a table file gives its area: base name and default alias.
#include "table/area_file_names.h"

#include "base/file_io.h"
#include "base/text.h"

namespace tav {

std::string_view areaBaseName(std::string_view file) {
  file = fsLastComponent(file);
  return file.substr(0, fsExtensionDot(file));
}

std::string areaDefaultAlias(std::string_view file) {
  return textUpper(textTrim(areaBaseName(file)).substr(0, kAliasMax));
}

}  // namespace tav
