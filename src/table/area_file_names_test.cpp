// Tests of the names a table file gives its area.
#include "table/area_file_names.h"

#include <gtest/gtest.h>

#include <string>

namespace tav {
namespace {

TEST(AreaFileNames, BaseNameAndDefaultAlias) {
  const std::string longName(kAliasMax + 7, 'q');
  struct Case {
    std::string file;
    std::string base;
    std::string alias;
  } cases[] = {
      {"tavrin.dbf", "tavrin", "TAVRIN"},
      {"temp", "temp", "TEMP"},
      {"dir/sub.x/tab", "tab", "TAB"},  // a point in a folder starts no extension
      {"a\\b\\Data2.txt", "Data2", "DATA2"},
      {"C:temp.dbf", "temp", "TEMP"},
      {"a.b.c", "a.b", "A.B"},  // only the last point starts the extension
      {".hidden", ".hidden", ".HIDDEN"},
      {"my tab  .dbf", "my tab  ", "MY TAB"},  // trailing blanks leave the alias only
      {"  lead.dbf", "  lead", "  LEAD"},
      {"\xe4z.dbf", "\xe4z", "\xe4Z"},  // bytes above 127 keep their case
      {longName + ".dbf", longName, std::string(kAliasMax, 'Q')},
      {"dir/", "", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(areaBaseName(c.file), c.base) << c.file;
    EXPECT_EQ(areaDefaultAlias(c.file), c.alias) << c.file;
  }
}

}  // namespace
}  // namespace tav
