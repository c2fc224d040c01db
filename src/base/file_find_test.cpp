// Tests of the existence test FILE, its directory search and the wildcard matcher.
#include "base/file_find.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/file_ops.h"
#include "base/scoped_hook.h"
#include "base/settings.h"
#include "base/test_temp_dir.h"

namespace tav {
namespace {

// Checks the wildcard matcher on plain strings, then FILE and fsFindFiles on real files in a
// temporary directory. FILE takes the default directory and the search path from the shared
// settings, so tests that need them set them first and the fixture clears both afterwards. Without
// that, a later test would search the folders of an earlier one.
TEST(WildMatchTest, WildcardsMatchByteForByte) {
  struct Case {
    const char* pattern;
    const char* name;
    // In "a*b*c" on "aXbYbZc" the first star takes X and the second YbZ. "*a" on "bbb" fails
    // because the name ends with the a still unmatched, and "*.*" needs a real dot.
    bool match;
  } cases[] = {
      {"*.txt", "data.txt", true},
      {"*.txt", "data.txt.bak", false},
      {"*.txt", ".txt", true},
      {"d?ta.txt", "data.txt", true},
      {"d?ta.txt", "dta.txt", false},
      {"*", "", true},
      {"?", "", false},
      {"a*b*c", "aXbYbZc", true},
      {"a*b*c", "aXbYc.", false},
      {"*a", "bbb", false},
      {"DATA.TXT", "data.txt", false},
      {"**x", "abx", true},
      {"a*", "a", true},
      {"\xff*", "\xff\x01", true},
      {"*.*", "noext", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fsWildMatch(c.pattern, c.name), c.match) << c.pattern << " ~ " << c.name;
  }
}

class FileFindTest : public ::testing::Test {
 protected:
  // GoogleTest runs this after a failed assertion too, so the settings are cleared either way.
  void TearDown() override {
    settings().defaultDirectory.clear();
    settings().searchPath.clear();
  }
  bool found(std::string_view name) { return FILE(Value(name)).logical(); }
  TestTempDir dir_;
};

TEST_F(FileFindTest, FindsFilesNeverFolders) {
  // The folders have names like files, so "*.txt" matches only folders until x.txt is written
  // below.
  std::filesystem::create_directory(dir_.path() / "data.txt");
  std::filesystem::create_directory(dir_.path() / "sub.txt");
  // A file of no bytes still counts as found.
  dir_.write("empty.dat", "");
  // Whether case counts in names is the host file system's affair.
  const bool caseBlind = std::filesystem::exists(dir_.path() / "EMPTY.DAT");
  struct Case {
    std::string name;
    bool found;
  } cases[] = {
      {dir_.file("data.txt"), false},    {dir_.file("*.txt"), false},
      {dir_.file("empty.dat"), true},    {dir_.file("*.dat"), true},
      {dir_.file("e?pty.*"), true},      {dir_.file("EMPTY.DAT"), caseBlind},
      {dir_.file("missing.dat"), false}, {dir_.file("nodir/*.dat"), false},
      {dir_.file("empty.dat/"), false},
  };
  for (const Case& c : cases) EXPECT_EQ(found(c.name), c.found) << c.name;
  dir_.write("x.txt", "x");
  EXPECT_TRUE(found(dir_.file("*.txt"))) << "one file among folders is enough";
}

TEST_F(FileFindTest, ListsMatchingFilesInNameOrder) {
  std::filesystem::create_directory(dir_.path() / "folder.txt");
  for (const char* name : {"savedrecs(1).txt", "savedrecs.txt", "b.txt", "a.dat", "A.txt"}) {
    dir_.write(name, "x");
  }
  // Names are appended directly, so this has to end with a directory separator.
  const std::string d = dir_.file("");
  struct Case {
    std::string pattern;
    // Byte order puts "A" before "b", and "(" (0x28) before "." (0x2E), hence savedrecs(1).txt
    // before savedrecs.txt.
    std::vector<std::string> files;
  } cases[] = {
      {d + "*.txt", {d + "A.txt", d + "b.txt", d + "savedrecs(1).txt", d + "savedrecs.txt"}},
      {d + "savedrecs*", {d + "savedrecs(1).txt", d + "savedrecs.txt"}},
      {d + "?.dat", {d + "a.dat"}},
      {d + "b.txt", {d + "b.txt"}},
      {d + "folder.txt", {}},
      {d + "none*", {}},
      {d + "missing/*.txt", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(fsFindFiles(c.pattern), c.files) << c.pattern;
}

TEST_F(FileFindTest, BareNamesUseDefaultDirectoryThenSearchPath) {
  for (const char* sub : {"def", "p1", "p2", "other"}) {
    std::filesystem::create_directory(dir_.path() / sub);
  }
  dir_.write("p2/data.txt", "x");
  dir_.write("def/own.txt", "x");
  dir_.write("other/data.txt", "x");
  settings().defaultDirectory = dir_.file("def");
  EXPECT_TRUE(found("own.txt"));
  // The search path is still empty, so the copy in p2 is out of reach.
  EXPECT_FALSE(found("data.txt"));
  // The doubled semicolon makes an empty entry, which has to be skipped; p1 holds no such file, so
  // the hit comes from p2.
  settings().searchPath = dir_.file("p1") + ";;" + dir_.file("p2");
  EXPECT_TRUE(found("data.txt"));
  EXPECT_TRUE(found("*.txt"));
  // A name with a directory part is searched only there.
  EXPECT_FALSE(found(dir_.file("p1/data.txt")));
  EXPECT_TRUE(found(dir_.file("other/data.txt")));
  // The slash gives the name a directory part, so neither the default directory nor the search
  // path is tried.
  EXPECT_FALSE(found("./data.txt"));
}

TEST_F(FileFindTest, EmptyDefaultDirectoryMeansTheCurrentOne) {
  dir_.write("data.txt", "");
  // Each starts as the opposite of what is expected, so a value never assigned fails the test.
  bool bare = false, wild = false, missing = true;
  {
    const ScopedHook<std::filesystem::path> inDir(testEnterFolder, dir_.path());
    bare = found("data.txt");
    wild = found("*.txt");
    missing = found("other.txt");
  }
  EXPECT_TRUE(bare);
  EXPECT_TRUE(wild);
  EXPECT_FALSE(missing);
}

TEST_F(FileFindTest, NonTextIsFalseAndFerrorStays) {
  // Closing an invalid handle leaves a known code, 6, which the FILE calls below must not change.
  FCLOSE(-1);
  ASSERT_EQ(FERROR().integer(), 6);
  EXPECT_FALSE(FILE(Value()).logical());
  EXPECT_FALSE(FILE(Value(1)).logical());
  EXPECT_FALSE(found(dir_.file("missing")));
  EXPECT_EQ(FERROR().integer(), 6);
}

}  // namespace
}  // namespace tav
