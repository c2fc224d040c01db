// Tests of line output on the screen and into the alternate file, and of the error stream.
#include "console/line_output.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "base/settings.h"
#include "console/alt_file.h"
#include "console/test_console.h"

namespace tav {
namespace {

using testing::ConsoleTest;
using Rows = std::vector<std::string>;

class LineOutputTest : public ConsoleTest {};

TEST_F(LineOutputTest, ValuesAreSeparatedByOneBlank) {
  struct Case {
    const char* name;
    std::function<void()> write;
    std::string row0, row1;
    // The cursor shows what the row texts cannot: "a", "" compares as "a", but the cursor at
    // column 2 proves that the blank was written.
    int endRow, endCol;
  } const cases[] = {
      {"two texts", [] { QQOUT("a", "b"); }, "a b", "", 0, 3},
      {"text and empty text", [] { QQOUT("a", ""); }, "a", "", 0, 2},
      {"empty text writes nothing", [] { QQOUT(""); }, "", "", 0, 0},
      {"no values writes nothing", [] { QQOUT(); }, "", "", 0, 0},
      {"QOUT without values breaks only", [] { QOUT(); }, "", "", 1, 0},
      {"QOUT of an empty text breaks only", [] { QOUT(""); }, "", "", 1, 0},
      {"QOUT breaks first", [] { QOUT("x", "y"); }, "", "x y", 1, 3},
      {"other kinds", [] { QQOUT(1, 2.5, true, false, Value(), Value(Array{})); },
       "1 2.5 .T. .F. NIL {...}", "", 0, 23},
      {"empty values between", [] { QQOUT("", "", "c"); }, "  c", "", 0, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts a screen anew, so its rows and cursor count from row 0, column 0.
    start(5, 40);
    c.write();
    EXPECT_EQ(rows(0, 1), (Rows{c.row0, c.row1}));
    EXPECT_EQ(scrCursorRow(), c.endRow);
    EXPECT_EQ(scrCursorCol(), c.endCol);
  }
}

// Ten characters fill row 0 of a 10-column screen and already move the cursor to row 1. The CR LF
// of QOUT then goes on to row 2, which leaves row 1 empty.
TEST_F(LineOutputTest, TextOfExactlyColsLeavesAnEmptyRowBeforeTheNextQout) {
  start(5, 10);
  QQOUT("0123456789");
  EXPECT_EQ(scrCursorRow(), 1);
  EXPECT_EQ(scrCursorCol(), 0);
  QOUT("next");
  EXPECT_EQ(rows(0, 2), (Rows{"0123456789", "", "next"}));
}

// A folder of its own under the system's temp folder, removed afterwards.
class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() /
            ("tavrin-line-output-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor, which
    // would end the test program.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string file(const char* name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// Binary mode keeps CR LF and the byte 0x1A as they are in the file, so the test can compare them.
// A file that cannot be opened reads as an empty string.
std::string readAll(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(LineOutputTest, TargetsFollowTheConsoleAndAlternateSettings) {
  TempDir dir;
  const std::string name = dir.file("out.txt");
  SET(kSetAlternateFile, name);
  SET(kSetAlternate, "ON");
  start(5, 20);
  QQOUT("a", "b");
  // From here output goes to the file only; the screen's cursor stays behind "a b" in row 0.
  SET(kSetConsole, "OFF");
  QOUT("c", "", 7);
  SET(kSetConsole, "ON");
  SET(kSetAlternate, "OFF");
  QOUT("d");
  SET(kSetAlternateFile, "");
  // The two blanks between "c" and "7" are the separators on both sides of the empty text. "d" is
  // missing because the alternate setting was off by then.
  EXPECT_EQ(readAll(name), "a b\r\nc  7\x1A");
  // "d" stands in row 1, directly below "a b", since the line break written with the console off
  // never moved the screen's cursor.
  EXPECT_EQ(rows(0, 2), (Rows{"a b", "d", ""}));
}

TEST_F(LineOutputTest, OuterrWritesValuesWithBlanksToTheErrorStream) {
  SET(kSetConsole, "OFF");
  OUTERR("Error", 42, "");
  // The last blank is the separator before the empty third value; the row comparison below does
  // not show it.
  EXPECT_EQ(errText, "Error 42 ");
  EXPECT_EQ(rows(0, 0), (Rows{"Error 42"}));  // the screen follows the stream whatever 17 says
}

}  // namespace
}  // namespace tav
