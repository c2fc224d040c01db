// The default handler: its message, the silent answers, the alert's choices and the Quit report.
#include "console/error_report.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "base/call_stack.h"
#include "base/test_temp_dir.h"
#include "console/test_console.h"

namespace tav {
namespace {

TEST(ErrorMessage, FollowsTheRecord) {
  const struct {
    const char* label;
    ErrorRecord rec;
    std::string expected;
  } cases[] = {
      {"file name",
       [] {
         ErrorRecord r = errNew("DBFNTX", kGenCreate, 1004);
         r.fileName = "temp.dbf";
         r.operation = "DBCREATE";
         return r;
       }(),
       "Error DBFNTX/1004  Create error: temp.dbf"},
      {"operation only",
       [] {
         ErrorRecord r = errNew("DBCMD", kGenNoWorkarea, 2001);
         r.operation = "APPEND FROM";
         return r;
       }(),
       "Error DBCMD/2001  Workarea not in use: APPEND FROM"},
      {"neither", errNew("BASE", kGenArgument, 1110), "Error BASE/1110  Argument error"},
      {"OS code is not part of the message",
       [] {
         ErrorRecord r = errNew("TERM", kGenCreate, 2013);
         r.fileName = "ti.txt";
         r.osCode = kFsSharing;
         return r;
       }(),
       "Error TERM/2013  Create error: ti.txt"},
      {"no text subsystem or sub code",
       [] {
         ErrorRecord r;
         r.description = Value("Unknown error");
         return r;
       }(),
       "Error ??"
       "?/??"
       "?  Unknown error"},
      {"warning, no description",
       [] {
         ErrorRecord r = errNew("BASE", 9, 7);
         r.severity = kSeverityWarning;
         r.description = Value();
         return r;
       }(),
       "Warning BASE/7"},
  };
  for (const auto& c : cases) EXPECT_EQ(ERRORMESSAGE(c.rec), c.expected) << c.label;
}

using DefaultHandler = testing::ConsoleTest;

// No key is given: an alert shown would fail the test at its first key read.
TEST_F(DefaultHandler, SettlesSomeErrorsSilently) {
  const struct {
    const char* label;
    int genCode;
    int osCode;
    unsigned flags;
    Value answer;
    bool netErr;
  } cases[] = {
      {"zero divisor", kGenZeroDivisor, 0, kCanSubstitute, Value(0), false},
      {"lock failure", kGenLock, 0, kCanRetry, Value(true), false},
      {"append lock", kGenAppendLock, 0, kCanDefault, Value(false), true},
  };
  for (const auto& c : cases) {
    NETERR(false);
    ErrorRecord rec = errNew("DELIM", c.genCode, 1001, c.flags);
    rec.osCode = c.osCode;
    EXPECT_EQ(DEFERROR(rec), c.answer) << c.label;
    EXPECT_EQ(NETERR(), c.netErr) << c.label;
  }
  EXPECT_EQ(keyReads, 0);
}

// Sends the error stream (descriptor 2) into a file for the life of the object.
class StderrCapture {
 public:
  StderrCapture() : saved_(dup(2)), file_(dir_.file("stderr")) {
    const int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 2);
    ::close(fd);
  }
  ~StderrCapture() { restore(); }
  // Everything written so far; the stream goes back to where it was.
  std::string text() {
    restore();
    std::stringstream got;
    got << std::ifstream(file_, std::ios::binary).rdbuf();
    return got.str();
  }

 private:
  void restore() {
    if (saved_ < 0) return;
    dup2(saved_, 2);
    ::close(saved_);
    saved_ = -1;
  }

  TestTempDir dir_;
  int saved_;
  std::string file_;
};

// A screen of 80 x 25 and the alert's keys; an alert that waits past them fails the test
// (KeysRanOut) instead of waiting for ever. The Quit report goes to handle 2 itself.
class AlertAnswers : public testing::ConsoleTest {
 protected:
  ScopedHook<ErrStreamSink> toHandle2_{errStreamSetSink, ErrStreamSink()};
};

TEST_F(AlertAnswers, RetryAndDefaultAreTheUsersChoice) {
  ErrorRecord rec = errNew("DBFNTX", kGenCreate, 1004, kCanRetry | kCanDefault);
  rec.fileName = "temp.dbf";
  rec.osCode = 5;
  keys = {'r'};
  EXPECT_EQ(DEFERROR(rec), Value(true));
  // Esc shows the alert again; only a choice ends it.
  keys = {27, 27, 'd'};
  EXPECT_EQ(DEFERROR(rec), Value(false));
  EXPECT_TRUE(keys.empty());
}

// A file another program holds is asked about like any other open error: settled in
// silence, the stage that needed it would do nothing.
TEST_F(AlertAnswers, OpenErrorsAreAskedAboutWhateverTheirCode) {
  for (const int osCode : {kFsNotFound, kFsAccessDenied, kFsSharing}) {
    ErrorRecord rec = errNew("DELIM", kGenOpen, 1001, kCanRetry | kCanDefault);
    rec.fileName = "data2.txt";
    rec.osCode = osCode;
    NETERR(false);
    keys = {'d'};
    EXPECT_EQ(DEFERROR(rec), Value(false)) << osCode;
    EXPECT_TRUE(keys.empty()) << osCode << ": the alert took the key";
    EXPECT_FALSE(NETERR()) << osCode;
  }
}

TEST_F(AlertAnswers, OnlyQuitWhenTheRecordAllowsNothingElse) {
  ErrorRecord rec = errNew("DBCMD", kGenNoWorkarea, 2001);
  rec.operation = "DBAPPEND";
  // Letters of absent choices are ignored; Enter takes the selected (only) one.
  keys = {'r', 'd', 13};
  CallFrame level("TAVRIN");
  StderrCapture captured;
  EXPECT_THROW(DEFERROR(rec), RunEnd);
  EXPECT_EQ(captured.text(), "\r\nError DBCMD/2001  Workarea not in use: DBAPPEND");
  EXPECT_EQ(ERRORLEVEL(0), 1);
}

TEST_F(AlertAnswers, QuitReportNamesEveryLevelFromTheRaiserOut) {
  ErrorHandlerScope handler(DEFERROR);
  ErrorRecord rec = errNew("DBFNTX", kGenCreate, 1004, kCanRetry | kCanDefault);
  rec.fileName = "temp.dbf";
  rec.osCode = 5;
  keys = {'Q'};
  StderrCapture captured;
  {
    CallFrame procedure("TAVRIN");
    procedure.setLine(59);
    CallFrame outer("__DBCREATE");
    CallFrame inner("DBCREATE");
    EXPECT_THROW(errLaunch(rec), RunEnd);
  }
  EXPECT_EQ(captured.text(),
            "\r\nError DBFNTX/1004  Create error: temp.dbf (DOS Error 5)"
            "\r\nCalled from DBCREATE(0)  "
            "\r\nCalled from __DBCREATE(0)  "
            "\r\nCalled from TAVRIN(59)  ");
  EXPECT_EQ(ERRORLEVEL(0), 1);
}

TEST_F(AlertAnswers, EndedInputAnswersQuitAtEveryAlert) {
  ErrorRecord rec = errNew("DBFNTX", kGenWrite, 1011, kCanRetry | kCanDefault);
  rec.fileName = "tavrin.dbf";
  CallFrame level("TAVRIN");
  StderrCapture captured;
  // Esc asks again; then nothing can come any more. A second alert after the first one
  // (the end of the run closing the same table) ends the same way instead of waiting.
  keys = {27, kKeyInputEnded};
  EXPECT_THROW(DEFERROR(rec), RunEnd);
  keys = {kKeyInputEnded};
  EXPECT_THROW(DEFERROR(rec), RunEnd);
  EXPECT_EQ(captured.text(),
            "\r\nError DBFNTX/1011  Write error: tavrin.dbf"
            "\r\nError DBFNTX/1011  Write error: tavrin.dbf");
  EXPECT_EQ(ERRORLEVEL(0), 1);
}

}  // namespace
}  // namespace tav
