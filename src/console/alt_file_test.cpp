// Alternate-file output: reading logical settings, the bytes that reach the file, its errors.
#include "console/alt_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "base/error.h"
#include "base/file_io.h"
#include "base/file_io_testing.h"
#include "base/settings.h"
#include "base/test_temp_dir.h"
#include "console/line_output.h"

namespace tav {
namespace {

// Fresh settings with the screen off, so line output reaches only the alternate file,
// and a handler that records each error and answers as the test says.
class AltFile : public ::testing::Test {
 protected:
  void SetUp() override { SET(kSetConsole, Value(false)); }
  void TearDown() override { altClose(); }

  std::string read(std::string_view name) const { return dir_.read(name); }

  TestTempDir dir_;
  std::vector<ErrorRecord> raised_;
  std::vector<bool> answers_;  // true: retry; when empty: default
  ErrorHandlerScope handler_{[this](ErrorRecord& rec) {
    raised_.push_back(rec);
    if (answers_.empty()) return Value(false);
    const bool retry = answers_.front();
    answers_.erase(answers_.begin());
    return Value(retry);
  }};
};

TEST_F(AltFile, LogicalSettingsReadOnAndOffInAnyCase) {
  const struct {
    Value value;
    bool before;
    bool after;
  } cases[] = {
      {Value("on"), false, true},     {Value("On"), false, true},   {Value("oN"), false, true},
      {Value("only"), false, true},   {Value("OFF"), true, false},  {Value("Off"), true, false},
      {Value("offset"), true, false}, {Value("of"), true, true},    {Value("o"), false, false},
      {Value(1), false, false},       {Value(), true, true},        {Value(true), false, true},
      {Value(""), true, true},        {Value("yes"), false, false},
  };
  for (const auto& c : cases) {
    SET(kSetAlternate, Value(c.before));
    EXPECT_EQ(SET(kSetAlternate, c.value), Value(c.before));
    EXPECT_EQ(SET(kSetAlternate), Value(c.after))
        << (c.value.isText() ? c.value.text() : "non-text");
  }
}

TEST_F(AltFile, LineOutputReachesTheFileByteForByte) {
  const std::string name = dir_.file("out.txt");
  EXPECT_EQ(SET(kSetAlternateFile, Value(name), Value(false)), Value(""));
  SET(kSetAlternate, Value("on"));
  QQOUT(Value("A"));
  QOUT(Value("B"));
  QOUT();
  QOUT(Value(""));
  QQOUT(Value("x"), Value(""), Value("y"));
  EXPECT_EQ(SET(kSetAlternateFile, Value("")), Value(name));
  EXPECT_EQ(read("out.txt"), "A\r\nB\r\n\r\nx  y\x1A");
}

TEST_F(AltFile, NamingAnotherFileClosesAndEmptiesFirst) {
  dir_.write("second.txt", "old content");
  SET(kSetAlternate, Value("on"));
  SET(kSetAlternateFile, Value(dir_.file("first")), Value(false));  // no extension: ".txt" is added
  QOUT(Value("1"));
  SET(kSetAlternateFile, Value(dir_.file("second.txt")), Value("off"));
  QQOUT(Value("2"));
  SET(kSetAlternateFile, Value(""));
  SET(kSetAlternateFile, Value(""));  // nothing open: nothing happens
  EXPECT_EQ(read("first.txt"), "\r\n1\x1A");
  EXPECT_EQ(read("second.txt"), "2\x1A");
}

TEST_F(AltFile, AdditiveOpenReplacesTheOldEndMarker) {
  dir_.write("log.txt", "old\x1A");
  dir_.write("plain.txt", "keep");
  SET(kSetAlternate, Value("on"));
  SET(kSetAlternateFile, Value(dir_.file("log.txt")), Value(true));
  QQOUT(Value("new"));
  SET(kSetAlternateFile, Value(dir_.file("plain.txt")), Value("on"));
  QQOUT(Value("+"));
  SET(kSetAlternateFile, Value(""));
  EXPECT_EQ(read("log.txt"), "oldnew\x1A");
  EXPECT_EQ(read("plain.txt"), "keep+\x1A");
}

TEST_F(AltFile, OutputWithTheSettingOffOrNoFileGoesNowhere) {
  const std::string name = dir_.file("quiet.txt");
  SET(kSetAlternateFile, Value(name), Value(false));
  QQOUT(Value("lost"));  // alternate setting still off
  SET(kSetAlternate, Value("on"));
  QQOUT(Value("kept"));
  SET(kSetAlternateFile, Value(""));
  QQOUT(Value("nowhere"));
  EXPECT_EQ(read("quiet.txt"), "kept\x1A");
}

TEST_F(AltFile, CreateErrorOffersRetryAndDefault) {
  std::filesystem::create_directory(dir_.path() / "busy.txt");
  const std::string name = dir_.file("busy.txt");
  answers_ = {true};  // retry once, then default
  SET(kSetAlternate, Value("on"));
  SET(kSetAlternateFile, Value(name), Value(false));
  ASSERT_EQ(raised_.size(), 2u);
  const ErrorRecord& rec = raised_.back();
  EXPECT_EQ(rec.subsystem, Value("TERM"));
  EXPECT_EQ(rec.genCode, kGenCreate);
  EXPECT_EQ(rec.subCode, Value(2013));
  EXPECT_EQ(rec.fileName, name);
  EXPECT_EQ(rec.osCode, 5);
  EXPECT_EQ(rec.flags, unsigned{kCanRetry | kCanDefault});
  EXPECT_EQ(rec.tries, 2);
  // Given up: no file is named, and output has nowhere to go.
  EXPECT_EQ(SET(kSetAlternateFile), Value(""));
  QOUT(Value("lost"));
}

TEST_F(AltFile, ShortWriteIsReportedOnceAndRetryWritesTheRest) {
  SET(kSetAlternate, Value("on"));
  SET(kSetAlternateFile, Value(dir_.file("full.txt")), Value(false));
  answers_ = {true};
  fsFailNextCall(112);  // the disk is full for one write
  QQOUT(Value("first"));
  ASSERT_EQ(raised_.size(), 1u);
  EXPECT_EQ(raised_[0].subsystem, Value("TERM"));
  EXPECT_EQ(raised_[0].genCode, kGenWrite);
  EXPECT_EQ(raised_[0].osCode, 112);
  EXPECT_EQ(raised_[0].fileName, dir_.file("full.txt"));

  // Default loses the piece and silences later failures of the same file.
  fsFailNextCall(112);
  QQOUT(Value("lost"));
  fsFailNextCall(112);
  QQOUT(Value("lost too"));
  QQOUT(Value("+last"));
  EXPECT_EQ(raised_.size(), 2u);
  SET(kSetAlternateFile, Value(""));
  EXPECT_EQ(read("full.txt"), "first+last\x1A");
}

// The alert's other answers to a short write: Default gives the file up and the run goes
// on; Quit ends the run with the file given up too. Either way the file is asked about
// once: a later failure, the end byte and the close ask nothing more.
TEST_F(AltFile, ShortWriteAnsweredWithDefaultOrQuitGivesTheFileUp) {
  const struct {
    const char* what;
    bool quit;
  } cases[] = {{"default", false}, {"quit", true}};
  SET(kSetAlternate, Value("on"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int asked = 0;
    const ErrorHandlerScope answer([&](ErrorRecord&) -> Value {
      ++asked;
      if (c.quit) throw RunEnd{};
      return Value(false);
    });
    SET(kSetAlternateFile, Value(dir_.file("out.txt")), Value(false));
    QQOUT(Value("kept"));
    fsFailNextCall(112);
    bool ended = false;
    try {
      QQOUT(Value("lost"));
    } catch (const RunEnd&) {
      ended = true;
    }
    EXPECT_EQ(ended, c.quit);
    fsFailNextCall(112);
    QQOUT(Value("lost too"));
    SET(kSetAlternateFile, Value(""));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(read("out.txt"), "kept\x1A");
  }
}

}  // namespace
}  // namespace tav
