// End to end: the default run (no arguments) tells a user what to run when data.txt is
// not what it converts, or when the folder holds exports under other names, and shows
// those names as text.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/test_temp_dir.h"
#include "program_runner.h"
#include "records_test_support.h"

namespace tav {
namespace {

namespace fs = std::filesystem;

class DefaultRunHints : public ::testing::Test {
 protected:
  TestTempDir aside_;
};

// A plain-text export saved as data.txt would become records of empty fields: the run
// says what the file is and what to run, writes nothing and ends with 2.
TEST_F(DefaultRunHints, PlainTextDataIsNamedAndNotConverted) {
  const std::string line =
      "data.txt is an export in the service's plain-text layout (it begins with FN), which "
      "this conversion does not read; nothing was written: run tavrin --plain data.txt\n";
  const struct {
    const char* what;
    std::string bytes;
    int exitCode;
  } cases[] = {
      {"UTF-8 with its mark",
       "\xEF\xBB\xBF"
       "FN Clarivate Analytics Web of Science\nVR 1.0\n"
       "PT J\nTI T\nER\nEF\n",
       2},
      {"UTF-16",
       std::string("\xFF\xFE"
                   "F\0N\0 \0x\0\r\0\n\0V\0R\0 \0"
                   "1\0.\0"
                   "0\0",
                   26),
       2},
      {"no mark, CR LF", "FN x\r\nVR 1.0\r\nEF\r\n", 2},
      {"tab-delimited converts", "PT\tAU\tTI\tSO\r\nJ\tDoe, A\tT\tS\r\n", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestTempDir folder;
    folder.write("data.txt", c.bytes);
    const ProgramResult r = runProgram(folder.path(), aside_.file("stderr"), " ");
    EXPECT_EQ(r.exitCode, c.exitCode) << r.output << r.errors;
    if (c.exitCode == 0) {
      EXPECT_TRUE(fs::exists(folder.path() / "wos.txt"));
      EXPECT_EQ(r.output.find(line), std::string::npos);
      continue;
    }
    EXPECT_TRUE(r.output.ends_with(line)) << r.output;
    EXPECT_EQ(recordsSnapshot(folder.path()),
              (std::map<std::string, std::string>{{"data.txt", c.bytes}}));
  }
  // A real plain-text export, which once became 5,423 records of empty fields.
  TestTempDir folder;
  fs::copy_file(kRecordsRealData / "wosfile_wos_plaintext.txt", folder.path() / "data.txt");
  const ProgramResult r = runProgram(folder.path(), aside_.file("stderr"), " ");
  EXPECT_EQ(r.exitCode, 2) << r.output;
  EXPECT_TRUE(r.output.ends_with(line)) << r.output;
  EXPECT_EQ(recordsSnapshot(folder.path()).size(), 1u);
}

// Several exports as the service names them: the mode that takes them all. Names are
// shown escaped.
TEST_F(DefaultRunHints, MissingDataNamesTheWayToReadEveryExport) {
  const struct {
    const char* what;
    std::vector<std::string> files;
    std::string hint;
  } cases[] = {
      {"several",
       {"savedrecs.txt", "savedrecs(1).txt", "savedrecs(2).txt"},
       "The folder holds 3 exports as saved (savedrecs*.txt): tavrin savedrecs*.txt merges "
       "them all.\n"},
      {"one with a hostile name",
       {"savedrecs\x1b]2;PWNED\a.txt"},
       "The folder holds savedrecs\\e]2;PWNED\\x07.txt, an export as saved: rename it to "
       "data.txt.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestTempDir folder;
    for (const std::string& f : c.files) folder.write(f, "PT\tAU\r\n");
    const ProgramResult r = runProgram(folder.path(), aside_.file("stderr"), "  ");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.output.ends_with("The file data.txt is missing.\n" + c.hint +
                                   "Press any key to continue... \n"))
        << r.output;
  }
}

}  // namespace
}  // namespace tav
