// Tests of the file layer's contract: codes, transfers, truncation, fsExtOpen and the hook.
#include "base/file_io.h"
#include "base/file_io_testing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "base/error.h"
#include "base/file_ops.h"
#include "base/settings.h"
#include "base/test_layer_files.h"
#include "base/test_temp_dir.h"

namespace tav {
namespace {

using namespace std::string_literals;

// The cases run on every backend of the file layer (the host's, and the one that keeps
// files in memory), so files and folders are made and read through the layer itself.
class FileIoTest : public ::testing::Test {
 protected:
  // The backend under test may keep its own tree in memory, so the folder is asked for through the
  // layer before a test puts files in it. The result is ignored: a refusal here does not fail a
  // test by itself.
  FileIoTest() { fsMakeFolder(dir_.path().string()); }
  // Runs even after a failed ASSERT has left a test early. The armed failure and the settings
  // outlive the fixture, so a value left behind would reach the next test: a failure would hit its
  // first call, a directory would change where its names lead.
  void TearDown() override {
    fsFailNextCall(0);
    settings().defaultDirectory.clear();
    settings().searchPath.clear();
  }
  void write(std::string_view name, std::string_view bytes) const {
    EXPECT_TRUE(layerWriteFile(dir_.file(name), bytes)) << name;
  }
  // A file that cannot be read fails the test and gives an empty string, so the caller's
  // comparison goes on without touching an empty optional. A file of no bytes gives the same
  // string without a failure.
  std::string read(std::string_view name) const {
    const std::optional<std::string> bytes = layerReadFile(dir_.file(name));
    EXPECT_TRUE(bytes.has_value()) << name;
    return bytes.value_or("");
  }
  void folder(std::string_view name) const { EXPECT_TRUE(fsMakeFolder(dir_.file(name))) << name; }

  TestTempDir dir_;
};

// The counter is an int because an 8-bit one could never reach 256 and the loop would not end.
std::string allBytes() {
  std::string s;
  for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
  return s;
}

TEST_F(FileIoTest, FailuresLeaveWindowsNumberedCodes) {
  write("plain.txt", "x");
  folder("sub");
  struct Case {
    const char* what;
    std::string name;
    std::uint16_t mode;
    int code;
  } cases[] = {
      {"missing file", dir_.file("none.txt"), OPEN_READ, kFsNotFound},
      {"file used as a folder", dir_.file("plain.txt/x"), OPEN_READ, kFsPathNotFound},
      {"folder opened as a file", dir_.file("sub"), OPEN_READ, kFsAccessDenied},
      {"folder opened for writing", dir_.file("sub"), OPEN_READWRITE, kFsAccessDenied},
      {"new file that exists", dir_.file("plain.txt"), OPEN_CREATE | OPEN_NEW | OPEN_READWRITE,
       kFsFileExists},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fsOpen(c.name, c.mode), kNoFile) << c.what;
    EXPECT_EQ(fsError(), c.code) << c.what;
    // The native number differs from host to host, so it is only required to be set, while the
    // Windows-numbered code is compared exactly.
    EXPECT_NE(fsOsError(), 0) << c.what;
  }
}

TEST_F(FileIoTest, InvalidHandleGivesSixAndSuccessClearsIt) {
  // Filled beforehand so that the comparison after the refused read shows that a failure leaves
  // the caller's buffer alone.
  char buf[4] = {'k', 'e', 'e', 'p'};
  EXPECT_EQ(fsRead(kNoFile, buf, 4), 0u);
  EXPECT_EQ(fsError(), kFsInvalidHandle);
  EXPECT_EQ(std::string(buf, 4), "keep");
  EXPECT_EQ(fsWrite(kNoFile, "ab", 2), 0u);
  EXPECT_EQ(fsError(), kFsInvalidHandle);
  fsClose(kNoFile);
  EXPECT_EQ(fsError(), kFsInvalidHandle);

  // The last refusal left its code behind. A successful call has to reset both numbers, or callers
  // that look only at fsError would see an old failure.
  const FileHandle h = fsCreate(dir_.file("a.txt"), ATTR_NORMAL);
  ASSERT_NE(h, kNoFile);
  EXPECT_GT(h, 2) << "the standard streams are never handed out";
  EXPECT_EQ(fsError(), 0);
  EXPECT_EQ(fsOsError(), 0);
  fsClose(h);
  EXPECT_EQ(fsError(), 0);
}

// A handle no open hands out is refused before the system sees it: on Windows the
// negative ones are the process's and thread's pseudo-handles, which the system would
// "close" with success.
TEST_F(FileIoTest, CloseRefusesHandlesNeverHandedOut) {
  // This handle stays open through the loop as a witness: if a refused close reached something
  // real, the write that follows would show it.
  const FileHandle h = fsCreate(dir_.file("held.txt"), ATTR_NORMAL);
  ASSERT_NE(h, kNoFile);
  // Every value goes through fsClose and then FCLOSE, so the layer and the function built on it
  // must agree on the refusal. FCLOSE tells it by its result, and FERROR gives the code.
  for (const FileHandle never : {kNoFile, -2, -3, -6, INT32_MIN}) {
    fsClose(never);
    EXPECT_EQ(fsError(), kFsInvalidHandle) << never;
    EXPECT_FALSE(FCLOSE(never).logical()) << never;
    EXPECT_EQ(FERROR().integer(), kFsInvalidHandle) << never;
  }
  EXPECT_EQ(fsWrite(h, "still open", 10), 10u) << "the refusals closed nothing";
  EXPECT_TRUE(FCLOSE(h).logical());
  EXPECT_EQ(FERROR().integer(), 0);
  // No open comes between the two closes, so the number cannot have been handed out again and must
  // be refused as no longer open.
  fsClose(h);
  EXPECT_EQ(fsError(), kFsInvalidHandle) << "a second close";
}

TEST_F(FileIoTest, EveryByteValuePassesUnchanged) {
  // The tail holds what a text-mode transfer would change: a line end in both orders, and the byte
  // 0x1A, which can count as end of file. The s suffix keeps the zero byte, where a plain C string
  // would stop. In all 256 + 6 = 262 bytes.
  const std::string bytes = allBytes() + "\r\n\x1a\0\n\r"s;
  const FileHandle h = fsCreate(dir_.file("b.bin"), ATTR_NORMAL);
  ASSERT_NE(h, kNoFile);
  EXPECT_EQ(fsWrite(h, bytes.data(), static_cast<std::uint32_t>(bytes.size())), bytes.size());
  EXPECT_EQ(fsSeek(h, 0, kSeekStart), 0u);
  std::string back(bytes.size() + 10, '\0');
  // One read returns what the file holds: a short count is data.
  EXPECT_EQ(fsRead(h, back.data(), static_cast<std::uint32_t>(back.size())), bytes.size());
  // Drops the ten spare bytes that were there to let the read ask for more than the file holds;
  // the comparison needs equal lengths.
  back.resize(bytes.size());
  EXPECT_EQ(back, bytes);
  // A count of 0 means both end of file and failure. Only the code tells them apart, and here it
  // must be 0.
  EXPECT_EQ(fsRead(h, back.data(), 10), 0u) << "end of file";
  EXPECT_EQ(fsError(), 0);
  fsClose(h);
  EXPECT_EQ(read("b.bin"), bytes);
}

TEST_F(FileIoTest, SeekReportsPositionsAndRefusesNegativeStart) {
  write("s.txt", "0123456789");
  const FileHandle h = fsOpen(dir_.file("s.txt"), OPEN_READ);
  ASSERT_NE(h, kNoFile);
  EXPECT_EQ(fsSeek(h, 0, kSeekEnd), 10u) << "size";
  EXPECT_EQ(fsSeek(h, 4, kSeekStart), 4u);
  EXPECT_EQ(fsSeek(h, 2, kSeekCurrent), 6u);
  // A refused seek returns the position it left in place, so the result looks like a success and
  // the caller has to ask fsError.
  EXPECT_EQ(fsSeek(h, -3, kSeekStart), 6u) << "position unchanged";
  EXPECT_EQ(fsError(), kFsSeekError);
  // Reading shows that the real position did not move either: offset 6 of the text holds '6'.
  char c = 0;
  EXPECT_EQ(fsRead(h, &c, 1), 1u);
  EXPECT_EQ(c, '6');
  fsClose(h);
}

// A write with a count of 0 is not a call without effect: it sets the end of the file at the
// current position. Callers with an empty buffer must therefore not pass it on unless they mean to
// cut.
TEST_F(FileIoTest, WriteOfNothingCutsAtThePosition) {
  write("t.txt", "abcdefgh");
  // Opened without SHARE_EXCLUSIVE, unlike what fsCreate does, so that the file can be read by
  // name while this handle is still open.
  const FileHandle h = fsOpen(dir_.file("t.txt"), OPEN_READWRITE);
  ASSERT_NE(h, kNoFile);
  fsSeek(h, 0, kSeekEnd);
  EXPECT_EQ(fsWrite(h, "", 0), 0u);
  EXPECT_EQ(fsError(), 0);
  EXPECT_EQ(read("t.txt"), "abcdefgh") << "at the end nothing changes";
  // With the position at 3 the cut keeps bytes 0 to 2 and drops the other five.
  fsSeek(h, 3, kSeekStart);
  EXPECT_EQ(fsWrite(h, "", 0), 0u);
  EXPECT_EQ(fsError(), 0);
  EXPECT_EQ(read("t.txt"), "abc");
  fsClose(h);
}

TEST_F(FileIoTest, PositionedTransfersAndTruncation) {
  const FileHandle h = fsCreate(dir_.file("p.bin"), ATTR_NORMAL);
  ASSERT_NE(h, kNoFile);
  // Four bytes at offset 6 of an empty file occupy 6 to 9, which makes the size 10 and leaves a
  // gap from 0 to 5.
  EXPECT_EQ(fsWriteAt(h, "WXYZ", 4, 6), 4u);
  EXPECT_EQ(fsSeek(h, 0, kSeekEnd), 10u) << "the gap is filled";
  char buf[8] = {};
  // Eight bytes are asked for at offset 7, but only 7, 8 and 9 are left.
  EXPECT_EQ(fsReadAt(h, buf, 8, 7), 3u) << "short at the end";
  EXPECT_EQ(std::string(buf, 3), "XYZ");
  EXPECT_EQ(fsReadAt(h, buf, 8, 10), 0u) << "at the end";
  EXPECT_EQ(fsReadAt(h, buf, 8, 99), 0u) << "past the end";
  EXPECT_EQ(fsError(), 0);
  EXPECT_TRUE(fsTruncAt(h, 8));
  EXPECT_EQ(fsSeek(h, 0, kSeekEnd), 8u);
  EXPECT_TRUE(fsTruncAt(h, 12)) << "extends too";
  EXPECT_EQ(fsSeek(h, 0, kSeekEnd), 12u);
  fsCommit(h);
  EXPECT_EQ(fsError(), 0);
  fsClose(h);
  // The six gap bytes, then the two letters that the cut at 8 kept, then four zeros from the
  // growth to 12. Y and Z must not come back.
  EXPECT_EQ(read("p.bin"), std::string(6, '\0') + "WX" + std::string(4, '\0'));
}

// Far larger than a transfer of the table store, written and read in pieces of sizes
// that share no factor with any power of two, so that pieces start and end everywhere.
TEST_F(FileIoTest, LargeFilesKeepEveryByteThroughCutsAndGrowth) {
  std::string bytes(100'003, '\0');
  // The values run from 1 to 251 and are never 0, so a zero-filled stretch cannot pass for data.
  // The pattern repeats every 251 bytes, a prime, so a piece misplaced by a power of two shows up
  // as well.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 % 251 + 1);
  const FileHandle h = fsCreate(dir_.file("big.bin"), ATTR_NORMAL);
  ASSERT_NE(h, kNoFile);
  constexpr std::size_t kPiece = 3'001;
  for (std::size_t at = 0; at < bytes.size(); at += kPiece) {
    // The last piece is shorter: 33 full ones reach 99,033 and leave 970 bytes.
    const std::size_t n = std::min(kPiece, bytes.size() - at);
    ASSERT_EQ(fsWriteAt(h, bytes.data() + at, static_cast<std::uint32_t>(n), at), n) << at;
  }
  std::string back(bytes.size(), '\0');
  // Another size than for writing, so that the reads cross the places where the written pieces
  // met.
  constexpr std::size_t kReadPiece = 4'999;
  for (std::size_t at = 0; at < back.size(); at += kReadPiece) {
    const std::size_t n = std::min(kReadPiece, back.size() - at);
    ASSERT_EQ(fsReadAt(h, back.data() + at, static_cast<std::uint32_t>(n), at), n) << at;
  }
  // Compared inside EXPECT_TRUE so that a failure does not print both long strings.
  EXPECT_TRUE(back == bytes);

  // What a cut drops reads as zero when the file grows over it again.
  ASSERT_TRUE(fsTruncAt(h, 50'001));
  ASSERT_TRUE(fsTruncAt(h, 70'000));
  // So does the gap that a write beyond the end leaves.
  ASSERT_EQ(fsWriteAt(h, "end", 3, 90'000), 3u);
  fsClose(h);
  // The zeros come from two steps: 19,999 from growing 50,001 to 70,000, and 20,000 from the gap
  // up to 90,000.
  EXPECT_TRUE(read("big.bin") == bytes.substr(0, 50'001) + std::string(39'999, '\0') + "end");
}

TEST_F(FileIoTest, CreateEmptiesAndDeleteReportsMissing) {
  write("c.txt", "old content");
  const FileHandle h = fsCreate(dir_.file("c.txt"), ATTR_NORMAL);
  ASSERT_NE(h, kNoFile);
  // Seeking to the end returns the size, so 0 shows that the old content is gone before anything
  // is written.
  EXPECT_EQ(fsSeek(h, 0, kSeekEnd), 0u);
  fsClose(h);
  EXPECT_TRUE(fsDelete(dir_.file("c.txt")));
  EXPECT_EQ(fsError(), 0);
  EXPECT_FALSE(fsDelete(dir_.file("c.txt")));
  EXPECT_EQ(fsError(), kFsNotFound);
}

TEST_F(FileIoTest, ReadOnlyAttributeRefusesWriters) {
  const FileHandle h = fsCreate(dir_.file("r.txt"), ATTR_READONLY);
  ASSERT_NE(h, kNoFile);
  EXPECT_EQ(fsWrite(h, "ok", 2), 2u) << "the creating handle may write";
  fsClose(h);
  EXPECT_EQ(fsOpen(dir_.file("r.txt"), OPEN_WRITE), kNoFile);
  EXPECT_EQ(fsError(), kFsAccessDenied);
  // Creating would empty the file, so it counts as writing and is refused, whatever attribute is
  // asked for. The content read afterwards shows that the refusal came before any emptying.
  EXPECT_EQ(fsCreate(dir_.file("r.txt"), ATTR_NORMAL), kNoFile);
  EXPECT_EQ(fsError(), kFsAccessDenied);
  EXPECT_EQ(read("r.txt"), "ok");
  const FileHandle r = fsOpen(dir_.file("r.txt"), OPEN_READ);
  EXPECT_NE(r, kNoFile) << "reading is allowed";
  fsClose(r);
}

TEST_F(FileIoTest, FileExistsOnlyForFiles) {
  write("e.txt", "");
  folder("d");
  struct Case {
    std::string name;
    bool exists;
  } cases[] = {
      {dir_.file("e.txt"), true},
      {dir_.file("d"), false},
      {dir_.file("missing"), false},
      {"/dev/null", false},
  };
  for (const Case& c : cases) EXPECT_EQ(fsFileExists(c.name), c.exists) << c.name;
}

TEST_F(FileIoTest, InjectedFailureHitsOnlyTheNextCall) {
  const FileHandle h = fsCreate(dir_.file("f.txt"), ATTR_NORMAL);
  ASSERT_NE(h, kNoFile);
  constexpr int kDiskFull = 112;
  fsFailNextCall(kDiskFull);
  EXPECT_EQ(fsWrite(h, "abc", 3), 0u);
  EXPECT_EQ(fsError(), kDiskFull);
  // Armed anew because the write before used up the first failure.
  fsFailNextCall(kDiskFull);
  EXPECT_EQ(fsWriteAt(h, "abc", 3, 0), 0u);
  EXPECT_EQ(fsError(), kDiskFull);
  EXPECT_EQ(fsSeek(h, 0, kSeekEnd), 0u) << "nothing was written";
  EXPECT_EQ(fsWrite(h, "abc", 3), 3u);
  EXPECT_EQ(fsError(), 0);
  fsFailNextCall(kFsSharing);
  EXPECT_EQ(fsOpen(dir_.file("f.txt"), OPEN_READ), kNoFile);
  EXPECT_EQ(fsError(), kFsSharing);
  fsClose(h);
  // Name completion looks for the file first; the armed failure still hits the open.
  settings().defaultDirectory = dir_.path().string();
  ErrorRecord rec;
  // The file exists and is closed by now, so if the look-up used up the failure, the open would
  // succeed and the test would notice.
  fsFailNextCall(kFsSharing);
  EXPECT_EQ(fsExtOpen("f.txt", std::nullopt, EXT_DEFAULTS, std::nullopt, &rec), kNoFile);
  EXPECT_EQ(rec.osCode, kFsSharing);
  EXPECT_EQ(rec.fileName, dir_.file("f.txt"));
  EXPECT_EQ(read("f.txt"), "abc");
}

TEST_F(FileIoTest, ExtOpenCompletesTheName) {
  write("t.dbf", "table");
  write("t.txt", "text");
  // Files exist under the wrong completions too, such as t.dbf beside t.txt, so an open handle
  // alone proves little; the name copied back tells which file was chosen.
  write(".t.dbf", "hidden table");
  folder("d.x");
  write("d.x/t.dbf", "table in a folder with a point");
  std::string out;
  struct Case {
    const char* what;
    std::string name;
    std::optional<std::string_view> ext;
    std::uint16_t flags;
    std::string completed;
  } cases[] = {
      {"extension added", dir_.file("t"), ".dbf", 0, dir_.file("t.dbf")},
      {"own extension kept", dir_.file("t.txt"), ".dbf", 0, dir_.file("t.txt")},
      {"extension forced", dir_.file("t.txt"), ".dbf", EXT_FORCE_EXTENSION, dir_.file("t.dbf")},
      {"no default extension", dir_.file("t.txt"), std::nullopt, 0, dir_.file("t.txt")},
      // A leading point names a hidden file: the name has no extension to keep or replace.
      {"leading point is no extension", dir_.file(".t"), ".dbf", 0, dir_.file(".t.dbf")},
      {"leading point, forced", dir_.file(".t"), ".dbf", EXT_FORCE_EXTENSION, dir_.file(".t.dbf")},
      {"point in the folder only", dir_.file("d.x/t"), ".dbf", 0, dir_.file("d.x/t.dbf")},
  };
  for (const Case& c : cases) {
    // The name is copied back only on success, so a leftover from the case before could hide a
    // failure.
    out.clear();
    const FileHandle h =
        fsExtOpen(c.name, c.ext, c.flags | EXT_COPY_NAME, std::nullopt, nullptr, &out);
    EXPECT_NE(h, kNoFile) << c.what;
    EXPECT_EQ(out, c.completed) << c.what;
    fsClose(h);
  }
}

TEST_F(FileIoTest, ExtOpenUsesDefaultDirectoryAndSearchPath) {
  folder("def");
  folder("p1");
  folder("p2");
  // Lies in the last folder of the search path only, so the look-up has to pass both the default
  // directory and p1 to find it.
  write("p2/only.txt", "x");
  write("def/both.txt", "x");
  write("p1/both.txt", "x");
  settings().defaultDirectory = dir_.file("def");
  settings().searchPath = dir_.file("p1") + ";" + dir_.file("p2");
  std::string out;
  // A directory is put in front of a name with the host's own separator.
  const auto in = [&](const char* sub, const char* name) {
    return (dir_.path() / sub / name).string();
  };

  FileHandle h = fsExtOpen("only.txt", std::nullopt, EXT_DEFAULTS | EXT_COPY_NAME, std::nullopt,
                           nullptr, &out);
  EXPECT_NE(h, kNoFile);
  EXPECT_EQ(out, in("p2", "only.txt"));
  fsClose(h);
  h = fsExtOpen("both.txt", std::nullopt, EXT_DEFAULTS | EXT_COPY_NAME, std::nullopt, nullptr,
                &out);
  EXPECT_EQ(out, in("def", "both.txt")) << "the default directory comes first";
  fsClose(h);
  // A creating open does not look along the search path.
  h = fsExtOpen("only.txt", std::nullopt,
                EXT_DEFAULTS | EXT_TRUNCATE | OPEN_READWRITE | EXT_COPY_NAME, std::nullopt, nullptr,
                &out);
  EXPECT_EQ(out, in("def", "only.txt"));
  fsClose(h);
  // The emptying open made a new file in the default directory; the one of the same name in p2
  // must keep its byte.
  EXPECT_EQ(read("p2/only.txt"), "x");

  // Without EXT_DEFAULTS only the given path text is tried, and the bare name last.
  settings().defaultDirectory.clear();
  const std::string paths = dir_.file("p1") + ";" + dir_.file("p2");
  h = fsExtOpen("both.txt", std::nullopt, EXT_COPY_NAME, paths, nullptr, &out);
  EXPECT_EQ(out, in("p1", "both.txt"));
  fsClose(h);
}

TEST_F(FileIoTest, ExtOpenFillsTheErrorRecord) {
  ErrorRecord rec;
  std::string out = "untouched";
  EXPECT_EQ(fsExtOpen(dir_.file("none"), ".dbf", EXT_COPY_NAME, std::nullopt, &rec, &out), kNoFile);
  EXPECT_EQ(rec.fileName, dir_.file("none.dbf"));
  EXPECT_EQ(rec.genCode, kGenOpen);
  // The record carries the native number, not the Windows-numbered code that fsError returns.
  EXPECT_EQ(rec.osCode, fsOsError());
  EXPECT_NE(rec.osCode, 0);
  EXPECT_EQ(out, "untouched") << "copied back only on success";

  ErrorRecord create;
  EXPECT_EQ(fsExtOpen(dir_.file("no/dir"), std::nullopt, EXT_TRUNCATE | OPEN_READWRITE,
                      std::nullopt, &create),
            kNoFile);
  // The general code follows what the open was asked to do, not why it failed: with EXT_TRUNCATE
  // it is the create code, without it the open code.
  EXPECT_EQ(create.genCode, kGenCreate);
  EXPECT_EQ(create.fileName, dir_.file("no/dir"));
}

// A refusal is access denied whether the open creates or not; only a file that another
// open holds without sharing is a sharing violation.
TEST_F(FileIoTest, ExtOpenTellsARefusalFromASharingConflict) {
  // Both files are closed at once because fsCreate holds its file unshared, which would get in the
  // way of the opens that follow.
  fsClose(fsCreate(dir_.file("ro.dbf"), ATTR_READONLY));
  fsClose(fsCreate(dir_.file("held.dbf"), ATTR_NORMAL));
  const FileHandle holder = fsOpen(dir_.file("held.dbf"), OPEN_READWRITE | SHARE_EXCLUSIVE);
  ASSERT_NE(holder, kNoFile);
  const struct {
    const char* name;
    std::uint16_t flags;
    int expected;
  } cases[] = {
      {"ro.dbf", OPEN_READWRITE, kFsAccessDenied},
      {"ro.dbf", EXT_TRUNCATE | OPEN_READWRITE, kFsAccessDenied},
      {"held.dbf", OPEN_READWRITE | SHARE_EXCLUSIVE, kFsSharing},
      {"held.dbf", EXT_TRUNCATE | OPEN_READWRITE | SHARE_EXCLUSIVE, kFsSharing},
  };
  for (const auto& c : cases) {
    ErrorRecord rec;
    EXPECT_EQ(fsExtOpen(dir_.file(c.name), std::nullopt, c.flags, std::nullopt, &rec), kNoFile)
        << c.name << " " << c.flags;
    // Checked through fsError because its numbering is the same on every host, unlike the record's
    // native number.
    EXPECT_EQ(fsError(), c.expected) << c.name << " " << c.flags;
  }
  fsClose(holder);
}

TEST_F(FileIoTest, CompletedNamesAreCutAt262Bytes) {
  // Joined, the name would be 300 + 1 + 8 = 309 bytes, so the cut at 262 falls inside the
  // directory and the file's own name is lost entirely.
  settings().defaultDirectory = std::string(300, 'd');
  std::string out;
  ErrorRecord rec;
  fsExtOpen("name.txt", std::nullopt, EXT_DEFAULTS, std::nullopt, &rec, &out);
  EXPECT_EQ(rec.fileName, std::string(262, 'd'));
  // An empty directory adds no separator, which would turn a relative name into one at the root.
  EXPECT_EQ(fsJoinDir("", "x"), "x");
  EXPECT_EQ(fsJoinDir("dir\\", "x"), "dir\\x") << "no second separator";
}

}  // namespace
}  // namespace tav
