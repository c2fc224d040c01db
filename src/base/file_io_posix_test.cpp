// Tests of what the POSIX file layer adds: sharing locks across processes, descriptor
// placement above the standard streams, and the host's separator.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "base/file_io.h"
#include "base/test_temp_dir.h"

namespace tav {
namespace {

// Runs the body in a child process and returns its exit code (the body's result).
template <typename Body>
int inChild(Body body) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(body());
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The child's attempt: 0 when it opened the file, else the file layer's code.
int childOpen(const std::string& name, std::uint16_t mode) {
  const FileHandle h = fsOpen(name, mode);
  if (h == kNoFile) return fsError();
  fsClose(h);
  return 0;
}

TEST(FileIoPosixTest, SharingLocksHoldAcrossProcesses) {
  TestTempDir dir;
  dir.write("s.txt", "content");
  const std::string name = dir.file("s.txt");
  struct Case {
    const char* what;
    std::uint16_t parentMode;  // 0xFFFF: the parent creates the file instead
    std::uint16_t childMode;
    int expected;
  } cases[] = {
      {"shared + shared", OPEN_READ | SHARE_DENYNONE, OPEN_READ, 0},
      {"compatible + compatible", OPEN_READWRITE | SHARE_COMPAT, OPEN_READWRITE, 0},
      {"exclusive holder", OPEN_READWRITE | SHARE_EXCLUSIVE, OPEN_READ, kFsSharing},
      {"exclusive opener", OPEN_READ, OPEN_READ | SHARE_EXCLUSIVE, kFsSharing},
      {"created file is unshared", 0xFFFF, OPEN_READ, kFsSharing},
  };
  for (const Case& c : cases) {
    const FileHandle h =
        c.parentMode == 0xFFFF ? fsCreate(name, ATTR_NORMAL) : fsOpen(name, c.parentMode);
    ASSERT_NE(h, kNoFile) << c.what;
    EXPECT_EQ(inChild([&] { return childOpen(name, c.childMode); }), c.expected) << c.what;
    fsClose(h);
  }
  EXPECT_EQ(inChild([&] { return childOpen(name, OPEN_READ | SHARE_EXCLUSIVE); }), 0)
      << "closing releases the lock";
}

TEST(FileIoPosixTest, LockedFileIsNotEmptiedByARefusedOpen) {
  TestTempDir dir;
  dir.write("k.txt", "keep me");
  const std::string name = dir.file("k.txt");
  const FileHandle h = fsOpen(name, OPEN_READ | SHARE_DENYNONE);
  ASSERT_NE(h, kNoFile);
  EXPECT_EQ(inChild([&] {
              const FileHandle c = fsCreate(name, ATTR_NORMAL);
              return c == kNoFile ? fsError() : 0;
            }),
            kFsSharing);
  EXPECT_EQ(inChild([&] { return childOpen(name, OPEN_WRITE | OPEN_TRUNCATE | SHARE_EXCLUSIVE); }),
            kFsSharing);
  fsClose(h);
  EXPECT_EQ(dir.read("k.txt"), "keep me");
}

TEST(FileIoPosixTest, AFileHeldOpenIsNotDeleted) {
  TestTempDir dir;
  dir.write("d.txt", "held");
  const std::string name = dir.file("d.txt");
  const FileHandle h = fsOpen(name, OPEN_READ | SHARE_DENYNONE);
  ASSERT_NE(h, kNoFile);
  EXPECT_EQ(inChild([&] { return fsDelete(name) ? 0 : fsError(); }), kFsSharing);
  fsClose(h);
  EXPECT_EQ(dir.read("d.txt"), "held");
  EXPECT_EQ(inChild([&] { return fsDelete(name) ? 0 : fsError(); }), 0);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "d.txt"));
}

TEST(FileIoPosixTest, OpensNeverReturnTheStandardStreams) {
  TestTempDir dir;
  dir.write("x.txt", "x");
  const std::string name = dir.file("x.txt");
  // With every standard stream closed the system would hand out 0 first.
  const int handle = inChild([&] {
    ::close(0);
    ::close(1);
    ::close(2);
    const FileHandle h = fsOpen(name, OPEN_READ);
    return h > 2 && ::fcntl(0, F_GETFD) == -1 ? 0 : 1;
  });
  EXPECT_EQ(handle, 0);
}

TEST(FileIoPosixTest, NamesAreJoinedWithTheHostSeparator) {
  EXPECT_EQ(fsJoinDir("dir", "x"), "dir/x");
  EXPECT_EQ(fsJoinDir("dir/", "x"), "dir/x");
  EXPECT_TRUE(fsHasDirPart("a/b"));
  EXPECT_TRUE(fsHasDirPart("a\\b"));
  EXPECT_TRUE(fsHasDirPart("c:b"));
  EXPECT_FALSE(fsHasDirPart("data.txt"));
}

}  // namespace
}  // namespace tav
