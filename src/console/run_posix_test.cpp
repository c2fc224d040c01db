// The start and end of a run: the normal end's order and the unrecoverable-error path.
#include "console/run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <regex>

#include "base/call_stack.h"
#include "base/error.h"
#include "base/settings.h"
#include "base/test_temp_dir.h"
#include "console/alt_file.h"
#include "console/line_output.h"

namespace tav {
namespace {

int tablesClosed = 0;
void countClose() { ++tablesClosed; }

// Standard input from /dev/null for the object's life, so that a started run takes the
// piped console and never the developer's terminal.
class NoConsole {
 public:
  NoConsole() : saved_(dup(0)) {
    const int null = ::open("/dev/null", O_RDONLY);
    dup2(null, 0);
    ::close(null);
  }
  ~NoConsole() {
    dup2(saved_, 0);
    ::close(saved_);
  }
  NoConsole(const NoConsole&) = delete;
  NoConsole& operator=(const NoConsole&) = delete;

 private:
  int saved_;
};

TEST(RunEnd, ClosesTablesAndTheAlternateFileAndReturnsTheErrorLevel) {
  TestTempDir dir;
  NoConsole noConsole;
  runStart();
  runOnCloseTables(countClose);
  SET(kSetConsole, Value(false));
  SET(kSetAlternate, Value("on"));
  SET(kSetAlternateFile, Value(dir.file("open.txt")), Value(false));
  QQOUT(Value("last words"));
  ERRORLEVEL(3);
  tablesClosed = 0;
  EXPECT_EQ(runEnd(), 3);
  runOnCloseTables(nullptr);
  EXPECT_EQ(tablesClosed, 1);
  EXPECT_EQ(dir.read("open.txt"), "last words\x1A");
}

using RunEndDeathTest = ::testing::Test;

// The report goes to the error stream and the log, the process ends with 1 at once:
// no alternate file gets its end byte.
TEST_F(RunEndDeathTest, UnrecoverableErrorWritesTheReportAndTheLog) {
  TestTempDir dir;
  EXPECT_EXIT(
      {
        if (chdir(dir.path().c_str()) != 0) _exit(3);
        NoConsole noConsole;
        runStart();
        SET(kSetConsole, Value(false));
        SET(kSetAlternate, Value("on"));
        SET(kSetAlternateFile, Value("left.txt"), Value(false));
        QQOUT(Value("open"));
        CallFrame outer("TAVRIN");
        outer.setLine(59);
        CallFrame inner("DBCREATE");
        errFatal(9001);
      },
      ::testing::ExitedWithCode(1),
      "\r\nUnrecoverable error 9001: Error recovery failure\r\n"
      "Called from DBCREATE\\(0\\)\nCalled from TAVRIN\\(59\\)\n$");
  EXPECT_EQ(dir.read("left.txt"), "open");
  const std::string log = dir.read("qv_out.log");
  const std::regex expected(
      "Application Internal Error - [^\n]*tavrin_tests\n"
      "Terminated at: [0-9]{4}\\.[0-9]{2}\\.[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\n"
      "Unrecoverable error 9001: Error recovery failure\n"
      "Called from DBCREATE\\(0\\)\nCalled from TAVRIN\\(59\\)\n-{72}\n");
  EXPECT_TRUE(std::regex_match(log, expected)) << log;
}

}  // namespace
}  // namespace tav
