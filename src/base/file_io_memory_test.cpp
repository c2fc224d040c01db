// Tests of what only the memory backend of the file layer has or must model itself:
// sharing among its handles, a disk that fills, its names and folders, and its reset.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/file_find.h"
#include "base/file_io.h"
#include "base/file_io_memory_testing.h"
#include "base/file_io_testing.h"
#include "base/test_layer_files.h"

namespace tav {
namespace {

// Drives the file layer's memory backend through its public calls and checks the result and the
// recorded error code of each step. The disk, its handles and its capacity outlive a single test,
// so the fixture resets them both before and after each one. Tests set up and inspect whole files
// with the two helpers, and open handles directly where sharing, room or positions matter. The
// error code is read right after the call it belongs to, before another file call can replace it.
class FileIoMemoryTest : public ::testing::Test {
 protected:
  FileIoMemoryTest() { fsMemoryReset(); }
  ~FileIoMemoryTest() override { fsMemoryReset(); }

  static void write(std::string_view name, std::string_view bytes) {
    EXPECT_TRUE(layerWriteFile(name, bytes)) << name;
  }
  // A missing file is reported as a failure and comes back as an empty string, so the caller's
  // comparison still runs without touching an empty optional.
  static std::string read(std::string_view name) {
    const std::optional<std::string> bytes = layerReadFile(name);
    EXPECT_TRUE(bytes.has_value()) << name;
    return bytes.value_or("");
  }
};

// Compared before any open and never passed to fsOpen as a mode.
constexpr std::uint16_t kCreates = 0xFFFF;  // the holder creates the file instead

TEST_F(FileIoMemoryTest, HandlesShareAsWholeFileLocksDo) {
  write("s.txt", "content");
  struct Case {
    const char* what;
    std::uint16_t holder;
    std::uint16_t opener;
    int expected;
  } cases[] = {
      {"shared + shared", OPEN_READ | SHARE_DENYNONE, OPEN_READ, kFsOk},
      {"compatible + compatible", OPEN_READWRITE | SHARE_COMPAT, OPEN_READWRITE, kFsOk},
      {"deny-write has no lock of its own", OPEN_READ | SHARE_DENYWRITE, OPEN_WRITE, kFsOk},
      {"exclusive holder", OPEN_READWRITE | SHARE_EXCLUSIVE, OPEN_READ, kFsSharing},
      {"exclusive opener", OPEN_READ, OPEN_READ | SHARE_EXCLUSIVE, kFsSharing},
      {"created file is unshared", kCreates, OPEN_READ, kFsSharing},
      {"refused emptying", OPEN_READ, OPEN_WRITE | OPEN_TRUNCATE | SHARE_EXCLUSIVE, kFsSharing},
  };
  for (const Case& c : cases) {
    const FileHandle h =
        c.holder == kCreates ? fsCreate("s.txt", ATTR_NORMAL) : fsOpen("s.txt", c.holder);
    ASSERT_NE(h, kNoFile) << c.what;
    // Creating emptied the file, so the text is put back for the content check at the end of the
    // round.
    if (c.holder == kCreates) fsWrite(h, "content", 7);
    const FileHandle second = fsOpen("s.txt", c.opener);
    EXPECT_EQ(fsError(), c.expected) << c.what;
    EXPECT_EQ(second == kNoFile, c.expected != kFsOk) << c.what;
    // Closed before the delete is tried, so that the refusal below can come only from the first
    // holder.
    fsClose(second);
    EXPECT_FALSE(fsDelete("s.txt")) << c.what;
    EXPECT_EQ(fsError(), kFsSharing) << c.what << ": a held file is not deleted";
    fsClose(h);
    // In the refused emptying row this shows that the sharing check came before the truncation:
    // the content survived.
    EXPECT_EQ(read("s.txt"), "content") << c.what;
  }
  EXPECT_TRUE(fsDelete("s.txt")) << "closing released every lock";
}

TEST_F(FileIoMemoryTest, AFullDiskCutsWritesShortAndDeletingMakesRoom) {
  write("other.bin", std::string(6, 'o'));
  // other.bin already takes 6 of the 16 bytes, which leaves 10 for f.bin.
  fsMemorySetCapacity(16);
  const FileHandle h = fsCreate("f.bin", ATTR_NORMAL);
  ASSERT_NE(h, kNoFile);
  EXPECT_EQ(fsWrite(h, "0123456789abcdef", 16), 10u) << "what fits is written";
  EXPECT_EQ(fsError(), kFsDiskFull);
  EXPECT_EQ(fsWrite(h, "x", 1), 0u);
  EXPECT_EQ(fsError(), kFsDiskFull);
  EXPECT_EQ(fsWriteAt(h, "AB", 2, 4), 2u) << "overwriting needs no room";
  EXPECT_EQ(fsError(), kFsOk);
  // The file fills its 10 bytes of room, so growing it to 11 is one too many; cutting it to 8 then
  // frees two.
  EXPECT_FALSE(fsTruncAt(h, 11));
  EXPECT_EQ(fsError(), kFsDiskFull);
  EXPECT_TRUE(fsTruncAt(h, 8));
  // Two bytes are free: the gap at offset 8 takes one and the "g" at offset 9 the other, so one of
  // the three bytes is written.
  EXPECT_EQ(fsWriteAt(h, "gap", 3, 9), 1u) << "a gap takes room too";
  fsClose(h);
  EXPECT_EQ(read("f.bin"), "0123AB67" + std::string(1, '\0') + "g");
  EXPECT_TRUE(fsDelete("other.bin"));
  const FileHandle g = fsOpen("f.bin", OPEN_WRITE);
  fsSeek(g, 0, kSeekEnd);
  // f.bin holds 10 of the 16 bytes, so 6 of these 8 fit.
  EXPECT_EQ(fsWrite(g, "pqrstuvw", 8), 6u) << "the deleted file's room is free again";
  fsClose(g);
}

// The memory of deleted, emptied and reset files is used again: none of their bytes
// may show through a later file's extension, which reads as zero.
TEST_F(FileIoMemoryTest, BytesOfDroppedFilesNeverShowInLaterOnes) {
  const std::string zeros(20000, '\0');
  // Grows a new file to 20000 bytes in two ways: truncation covers the first 10000, and a write at
  // offset 19999 leaves a gap before it. The only byte written is itself zero, so any other value
  // read back is left over from an earlier file.
  const auto extended = [](std::string_view name) {
    const FileHandle h = fsCreate(name, ATTR_NORMAL);
    EXPECT_NE(h, kNoFile);
    EXPECT_TRUE(fsTruncAt(h, 10000));
    EXPECT_EQ(fsWriteAt(h, "", 0, 19999), 0u);
    EXPECT_EQ(fsWriteAt(h, "\0", 1, 19999), 1u);
    fsClose(h);
  };
  write("a.bin", std::string(20000, 'a'));
  EXPECT_TRUE(fsDelete("a.bin"));
  extended("b.bin");
  EXPECT_EQ(read("b.bin"), zeros) << "after a delete";
  write("b.bin", std::string(20000, 'b'));  // emptied, then filled
  write("c.bin", std::string(30000, 'c'));
  fsMemoryReset();
  extended("d.bin");
  EXPECT_EQ(read("d.bin"), zeros) << "after a reset";
}

TEST_F(FileIoMemoryTest, NamesAndFoldersFailAsOnAPosixHost) {
  ASSERT_TRUE(fsMakeFolder("/data/sub"));
  write("/data/f.txt", "f");
  write("top.txt", "t");
  // The code is checked in every row; a null content marks an open that must give no handle. A
  // missing folder gives not-found, while a file used as a folder gives path-not-found.
  struct Case {
    const char* name;
    std::uint16_t mode;
    int code;
    const char* content;  // when the open succeeds
  } cases[] = {
      {"/data/./sub/../f.txt", OPEN_READ, kFsOk, "f"},
      {"//data//f.txt", OPEN_READ, kFsOk, "f"},
      {"./top.txt", OPEN_READ, kFsOk, "t"},
      {"/data/missing/f.txt", OPEN_READ, kFsNotFound, nullptr},
      {"/data/missing/f.txt", OPEN_READWRITE | OPEN_CREATE, kFsNotFound, nullptr},
      {"/data/f.txt/x", OPEN_READWRITE | OPEN_CREATE, kFsPathNotFound, nullptr},
      {"/data/f.txt/", OPEN_READ, kFsPathNotFound, nullptr},
      {"/data/sub", OPEN_READ, kFsAccessDenied, nullptr},
      {"/data/sub", OPEN_READWRITE | OPEN_CREATE | OPEN_NEW, kFsFileExists, nullptr},
      {"", OPEN_READ, kFsNotFound, nullptr},
      {"TOP.TXT", OPEN_READ, kFsNotFound, nullptr},
  };
  for (const Case& c : cases) {
    const FileHandle h = fsOpen(c.name, c.mode);
    EXPECT_EQ(fsError(), c.code) << c.name;
    if (c.content == nullptr) {
      EXPECT_EQ(h, kNoFile) << c.name;
      continue;
    }
    // Zeroed so that the single byte read is already a terminated string.
    char buf[8] = {};
    EXPECT_EQ(fsRead(h, buf, sizeof buf), 1u) << c.name;
    EXPECT_EQ(std::string(buf), c.content) << c.name;
    fsClose(h);
  }
  EXPECT_FALSE(fsMakeFolder("/data/f.txt/deeper")) << "a file is in the way";
  EXPECT_TRUE(fsFindFile("/data/*.txt"));
  EXPECT_FALSE(fsFindFile("/data/s?b")) << "a folder is no file";
  // top.txt was written under a relative name, so this also relies on the current folder not being
  // the root.
  EXPECT_FALSE(fsFindFile("/*.txt")) << "files of other folders do not count";
  EXPECT_TRUE(fsFindFile("t?p.txt"));
}

TEST_F(FileIoMemoryTest, HandlesAreTheLowestFreeAndAreNotUnlimited) {
  write("h.txt", "h");
  std::vector<FileHandle> held;
  // Plain read opens share with each other, so the loop is expected to end only when handles run
  // out.
  for (FileHandle h; (h = fsOpen("h.txt", OPEN_READ)) != kNoFile;) held.push_back(h);
  EXPECT_EQ(fsError(), kFsTooManyOpen);
  // Fatal on failure, because the lines below index into the list.
  ASSERT_GT(held.size(), 100u);
  EXPECT_EQ(held.front(), 3) << "the standard streams are never handed out";
  fsClose(held[5]);
  // The table was full, so the handle just closed is the only one free. The reopened handle has
  // the same number, and the final loop closes it with the rest.
  EXPECT_EQ(fsOpen("h.txt", OPEN_READ), held[5]);
  for (const FileHandle h : held) fsClose(h);
}

TEST_F(FileIoMemoryTest, ResetForgetsFilesFoldersAndHandles) {
  ASSERT_TRUE(fsMakeFolder("dir"));
  write("dir/r.txt", "r");
  const FileHandle h = fsOpen("dir/r.txt", OPEN_READ);
  ASSERT_NE(h, kNoFile);
  // Just enough for the one byte already stored; if the reset kept this limit, the 4096-byte write
  // at the end would fail.
  fsMemorySetCapacity(1);
  fsMemoryReset();
  char c = 0;
  EXPECT_EQ(fsRead(h, &c, 1), 0u);
  EXPECT_EQ(fsError(), kFsInvalidHandle);
  EXPECT_FALSE(fsFileExists("dir/r.txt"));
  EXPECT_EQ(fsError(), kFsNotFound) << "the folder is gone too";
  write("big.bin", std::string(4096, 'b'));
  EXPECT_EQ(read("big.bin").size(), 4096u) << "the capacity is back to its default";
}

}  // namespace
}  // namespace tav
