// Tests of the user-level file operations and the FERROR code they leave.
#include "base/file_ops.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/error.h"
#include "base/file_io.h"
#include "base/test_temp_dir.h"
#include "base/text.h"

namespace tav {
namespace {

// Repeats a to z, so byte i is 'a' + i % 26 and a read from a wrong offset shows in the text
// unless it is off by a multiple of 26. Byte 900, for instance, is 'q', since 900 % 26 is 16.
std::string pattern(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('a' + i % 26);
  return s;
}

// GoogleTest builds a new fixture for each test, so no dir_ object is shared between tests.
class FileOpsTest : public ::testing::Test {
 protected:
  Value name(std::string_view file) const { return Value(dir_.file(file)); }
  TestTempDir dir_;
};

TEST_F(FileOpsTest, ReadsAThousandBytesInPiecesOf300) {
  const std::string content = pattern(1000);
  dir_.write("data.txt", content);
  const Value h = FOPEN(name("data.txt"));
  ASSERT_NE(h.integer(), -1);
  // Three full pieces take 900 of the 1000 bytes, the fourth gets the last 100, and the fifth
  // meets the end of the file: 0 bytes with code 0, not an error.
  const std::int64_t expected[] = {300, 300, 300, 100, 0};
  Value buf;
  for (int i = 0; i < 5; ++i) {
    // Fresh spaces for every piece, so that bytes a short read did not fill show up as spaces and
    // not as the previous piece.
    buf = SPACE(300);
    EXPECT_EQ(FREAD(h, &buf, 300).integer(), expected[i]) << "piece " << i;
    EXPECT_EQ(FERROR().integer(), 0);
    EXPECT_EQ(buf.text().size(), 300u);
    if (i == 3) {
      EXPECT_EQ(buf.text(), content.substr(900) + std::string(200, ' '));
    }
  }
  EXPECT_EQ(buf.text(), std::string(300, ' '));
  EXPECT_TRUE(FCLOSE(h).logical());
}

TEST_F(FileOpsTest, ReadLeavesBytesBeyondTheCountInPlace) {
  const std::string content = pattern(1000);
  dir_.write("data.txt", content);
  const Value h = FOPEN(name("data.txt"));
  Value buf = SPACE(300);
  for (int i = 0; i < 4; ++i) FREAD(h, &buf, 300);
  // The buffer is reused here on purpose. The third read leaves bytes 600 to 899 in it; the fourth
  // overwrites its first 100 with bytes 900 to 999, so positions 100 to 299 still hold bytes 700
  // to 899.
  EXPECT_EQ(buf.text(), content.substr(900, 100) + content.substr(700, 200));
  FCLOSE(h);
}

TEST_F(FileOpsTest, ReadChecksItsArgumentsAndNeverWritesPastTheText) {
  dir_.write("data.txt", pattern(1000));
  const Value h = FOPEN(name("data.txt"));
  struct Case {
    const char* what;
    Value handle;
    bool byRef;
    std::size_t length;
    Value count;
    std::int64_t read;
  } cases[] = {
      {"passed by value", h, false, 300, 300, 0},
      {"count one above the length reads the length", h, true, 299, 300, 299},
      {"count two above the length", h, true, 298, 300, 0},
      {"negative count", h, true, 300, -1, 0},
      {"count not a number", h, true, 300, Value("300"), 0},
      {"handle not a number", Value("h"), true, 300, 300, 0},
      {"count equal to the length", h, true, 299, 299, 299},
      {"count below the length", h, true, 299, 10, 10},
  };
  // The cases share one handle, so each accepted read moves the file position on. Adding up the
  // expected counts gives 299 + 299 + 10 = 608.
  std::int64_t consumed = 0;
  for (const Case& c : cases) {
    Value buf = SPACE(static_cast<int>(c.length));
    EXPECT_EQ(FREAD(c.handle, c.byRef ? &buf : nullptr, c.count).integer(), c.read) << c.what;
    EXPECT_EQ(FERROR().integer(), 0) << c.what;
    EXPECT_EQ(buf.text().size(), c.length) << c.what;
    consumed += c.read;
  }
  // Refused reads took nothing from the file.
  Value rest = SPACE(1000);
  // With 608 bytes consumed, 392 must be left. A refused call that had still read from the file
  // would make this count smaller.
  EXPECT_EQ(FREAD(h, &rest, 1000).integer(), 1000 - consumed);
  FCLOSE(h);
}

TEST_F(FileOpsTest, WriteCountsAreCappedAtTheText) {
  struct Case {
    const char* what;
    Value count;  // nil: no count given
    std::int64_t written;
    std::string content;
  } cases[] = {
      {"no count", Value(), 3, "abc"},
      {"count above the length", 10, 3, "abc"},
      {"count below the length", 2, 2, "ab"},
      {"negative count", -1, 3, "abc"},
      {"count not a number", Value("2"), 3, "abc"},
  };
  for (const Case& c : cases) {
    // Creating the file again empties it, so no case sees what the one before wrote.
    const Value h = FCREATE(name("w.txt"));
    ASSERT_NE(h.integer(), -1);
    // A nil count selects the overload without a count. The text count "2" goes through the other
    // one, which ignores a count that is not a number and writes all 3 bytes.
    const Value n = c.count.isNil() ? FWRITE(h, "abc") : FWRITE(h, "abc", c.count);
    EXPECT_EQ(n.integer(), c.written) << c.what;
    EXPECT_EQ(FERROR().integer(), 0) << c.what;
    FCLOSE(h);
    EXPECT_EQ(dir_.read("w.txt"), c.content) << c.what;
  }
}

TEST_F(FileOpsTest, SpecialBytesRoundTrip) {
  // The length is given because the bytes begin with a NUL, at which a plain C string would end.
  // The rest are bytes a text-mode transfer could change: 0x1a and carriage returns and line
  // feeds, paired and alone.
  const std::string bytes("\0\x1a\r\n\r\r\n\x1a\0", 9);
  const Value h = FCREATE(name("b.bin"));
  EXPECT_EQ(FWRITE(h, Value(bytes)).integer(), 9);
  FCLOSE(h);
  const Value r = FOPEN(name("b.bin"));
  Value buf = SPACE(9);
  EXPECT_EQ(FREAD(r, &buf, 9).integer(), 9);
  EXPECT_EQ(buf.text(), bytes);
  FCLOSE(r);
}

TEST_F(FileOpsTest, WriteOfNothingCutsInTheMiddleOnly) {
  dir_.write("t.txt", "abcdef");
  const Value h = FOPEN(name("t.txt"), OPEN_READWRITE);
  Value skip = SPACE(6);
  // Reading all 6 bytes puts the position at the end of the file, where a cut removes nothing.
  FREAD(h, &skip, 6);
  // The count 0 is below the length of "x", so this is a write of 0 bytes just like the empty text
  // further down.
  EXPECT_EQ(FWRITE(h, "x", 0).integer(), 0);
  EXPECT_EQ(dir_.read("t.txt"), "abcdef") << "at the end";
  // The user-level operations have no seek, so the file layer moves the position; the cut at 2
  // then leaves "ab".
  fsSeek(static_cast<FileHandle>(h.integer()), 2, kSeekStart);
  EXPECT_EQ(FWRITE(h, "").integer(), 0);
  EXPECT_EQ(FERROR().integer(), 0);
  EXPECT_EQ(dir_.read("t.txt"), "ab");
  FCLOSE(h);
}

TEST_F(FileOpsTest, FailuresLeaveTheirCodes) {
  dir_.write("old.txt", "old content");
  Value buf("keep");
  // Carries the handle from the create case to the last case, which closes it, so the order of the
  // table matters.
  Value created;
  struct Case {
    const char* what;
    std::function<Value()> call;
    Value expected;
    int code;
  } cases[] = {
      {"erase missing", [&] { return FERASE(name("data2.txt")); }, -1, kFsNotFound},
      {"create after the failed erase",
       [&] {
         created = FCREATE(name("data2.txt"));
         // Above 2 means a real handle: neither -1 nor the number of a standard stream.
         return Value(created.integer() > 2);
       },
       true, 0},
      {"erase a non-text", [] { return FERASE(5); }, -1, kFsPathNotFound},
      {"create a non-text", [] { return FCREATE(Value()); }, -1, 0},
      {"open missing", [&] { return FOPEN(name("none.txt")); }, -1, kFsNotFound},
      {"close -1", [] { return FCLOSE(-1); }, false, kFsInvalidHandle},
      {"close a non-number", [] { return FCLOSE("x"); }, false, 0},
      {"read -1", [&] { return FREAD(-1, &buf, 4); }, 0, kFsInvalidHandle},
      {"write -1", [] { return FWRITE(-1, "abc"); }, 0, kFsInvalidHandle},
      {"write a non-text", [] { return FWRITE(3, 7); }, 0, 0},
      {"close", [&] { return FCLOSE(created); }, true, 0},
  };
  for (const Case& c : cases) {
    const Value got = c.call();
    // The code is checked straight after the call, since the next operation replaces it. The
    // successful create after the failed erase shows that success puts it back to 0.
    EXPECT_EQ(FERROR().integer(), c.code) << c.what;
    EXPECT_EQ(got, c.expected) << c.what;
  }
  EXPECT_EQ(buf.text(), "keep") << "a failed read leaves the text";
}

TEST_F(FileOpsTest, CreateEmptiesAnExistingFile) {
  dir_.write("old.txt", "old content");
  const Value h = FCREATE(name("old.txt"));
  ASSERT_NE(h.integer(), -1);
  Value buf = SPACE(5);
  // Nothing read with code 0 means the end of an empty file; a failed read would leave a code.
  EXPECT_EQ(FREAD(h, &buf, 5).integer(), 0);
  EXPECT_EQ(FERROR().integer(), 0);
  FCLOSE(h);
  EXPECT_EQ(dir_.read("old.txt"), "");
}

TEST_F(FileOpsTest, FileLayerCallsLeaveFerrorAlone) {
  // Leaves a code that is neither 0 nor the one the failing fsOpen below gives, so a change by
  // either route would be noticed.
  FCLOSE(-1);
  ASSERT_EQ(FERROR().integer(), kFsInvalidHandle);
  EXPECT_EQ(fsOpen(dir_.file("none"), OPEN_READ), kNoFile);
  EXPECT_EQ(fsError(), kFsNotFound);
  EXPECT_EQ(FERROR().integer(), kFsInvalidHandle);
}

TEST_F(FileOpsTest, OpenWithANonTextNameRaisesAnArgumentError) {
  ErrorRecord seen;
  {
    ErrorHandlerScope scope([&seen](ErrorRecord& rec) -> Value {
      // The record is copied before the throw, because the one passed in is a local of the FOPEN
      // call and goes with the unwind.
      seen = rec;
      throw RunEnd{};
    });
    EXPECT_THROW(FOPEN(Value(12), Value(2)), RunEnd) << "the run ends; no handle";
  }
  EXPECT_EQ(seen.subsystem, Value("BASE"));
  EXPECT_EQ(seen.genCode, kGenArgument);
  EXPECT_EQ(seen.subCode, Value(2021));
  EXPECT_EQ(seen.description, Value("Argument error"));
  EXPECT_EQ(seen.operation, "FOPEN");
  EXPECT_EQ(seen.flags, 0u);
  ASSERT_EQ(seen.args.size(), 2u);
  EXPECT_EQ(seen.args[0], Value(12));
  EXPECT_EQ(seen.args[1], Value(2));
  // FOPEN sets the code to 0 before it raises the error, so it holds although the call never
  // returned.
  EXPECT_EQ(FERROR().integer(), 0);
}

}  // namespace
}  // namespace tav
