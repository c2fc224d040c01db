// Tests of what the POSIX file layer adds: sharing locks across processes, descriptor
// placement above the standard streams, the host's separator, short writes, folders
// holding links, FIFOs, sockets and devices, and writes that give way once a run must end.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <functional>

#include "base/file_find.h"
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

// A write cut short by the system names its condition, never code 0: here a file-size
// limit of 4 bytes, whose signal would otherwise end the process (the child keeps the
// default action). The count is what was written.
TEST(FileIoPosixTest, ShortWriteLeavesTheCodeOfItsCondition) {
  TestTempDir dir;
  const std::string name = dir.file("w.txt");
  const auto limited = [&](std::function<std::uint32_t(FileHandle)> write) {
    return inChild([&] {
      std::signal(SIGXFSZ, SIG_DFL);
      const rlimit limit{4, 4};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 90;
      const FileHandle h = fsCreate(name, ATTR_NORMAL);
      if (h == kNoFile) return 91;
      const std::uint32_t n = write(h);
      if (fsError() != kFsFileTooLarge || fsOsError() != EFBIG) return 92;
      if (fsTruncAt(h, 10) || fsError() != kFsFileTooLarge) return 93;
      return static_cast<int>(n);
    });
  };
  const struct {
    const char* what;
    std::function<std::uint32_t(FileHandle)> write;
    int written;
    std::string file;
  } cases[] = {
      {"cut short", [](FileHandle h) { return fsWrite(h, "0123456789", 10); }, 4, "0123"},
      {"positioned, cut short", [](FileHandle h) { return fsWriteAt(h, "abcdefgh", 8, 1); }, 3,
       std::string("\0abc", 4)},
      {"starting at the limit", [](FileHandle h) { return fsWriteAt(h, "z", 1, 4); }, 0, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(limited(c.write), c.written) << c.what;
    EXPECT_EQ(dir.read("w.txt"), c.file) << c.what;
  }
}

TEST(FileIoPosixTest, FullDeviceIsDiskFull) {
  const FileHandle h = fsOpen("/dev/full", OPEN_WRITE);
  ASSERT_NE(h, kNoFile);
  EXPECT_EQ(fsWrite(h, "abc", 3), 0u);
  EXPECT_EQ(fsError(), kFsDiskFull);
  EXPECT_EQ(fsOsError(), ENOSPC);
  fsClose(h);
}

// Creating or emptying never goes through a link in the last component of the name;
// reading, and writing a file that stays as it is, still do. (Second names: see
// file_io_second_name_test.cpp.)
TEST(FileIoPosixTest, CreatingOrEmptyingRefusesALinkInTheLastComponent) {
  TestTempDir dir, outside;
  outside.write("target.txt", "precious");
  const std::string target = outside.file("target.txt");
  std::filesystem::create_symlink(target, dir.path() / "link.txt");
  std::filesystem::create_symlink(outside.file("absent.txt"), dir.path() / "dangling.txt");
  std::filesystem::create_directory_symlink(outside.path(), dir.path() / "sub");
  std::filesystem::create_symlink("loop.txt", dir.path() / "loop.txt");
  struct Case {
    const char* what;
    std::function<FileHandle()> open;
    int expected;  // 0: the open succeeds
  } cases[] = {
      {"create", [&] { return fsCreate(dir.file("link.txt"), ATTR_NORMAL); }, kFsAccessDenied},
      {"create through a dangling link",
       [&] { return fsCreate(dir.file("dangling.txt"), ATTR_NORMAL); }, kFsAccessDenied},
      {"open emptying", [&] { return fsOpen(dir.file("link.txt"), OPEN_WRITE | OPEN_TRUNCATE); },
       kFsAccessDenied},
      {"open creating if missing",
       [&] { return fsOpen(dir.file("link.txt"), OPEN_READWRITE | OPEN_CREATE); }, kFsAccessDenied},
      // The link is a name that exists: a new file cannot be made there, as on Windows.
      {"open creating new",
       [&] { return fsOpen(dir.file("dangling.txt"), OPEN_WRITE | OPEN_CREATE | OPEN_NEW); },
       kFsFileExists},
      {"extended open emptying",
       [&] {
         return fsExtOpen(dir.file("link.txt"), std::nullopt, OPEN_READWRITE | EXT_TRUNCATE,
                          std::nullopt, nullptr);
       },
       kFsAccessDenied},
      {"a link to itself", [&] { return fsCreate(dir.file("loop.txt"), 0); }, kFsAccessDenied},
      {"a loop of links among the folders is no path",
       [&] { return fsCreate(dir.file("loop.txt/new.txt"), 0); }, kFsPathNotFound},
      {"read", [&] { return fsOpen(dir.file("link.txt"), OPEN_READ); }, 0},
      {"write in place", [&] { return fsOpen(dir.file("link.txt"), OPEN_READWRITE); }, 0},
      {"a link among the folders", [&] { return fsCreate(dir.file("sub/new.txt"), 0); }, 0},
  };
  for (const Case& c : cases) {
    const FileHandle h = c.open();
    EXPECT_EQ(h == kNoFile ? fsError() : 0, c.expected) << c.what;
    if (h != kNoFile) fsClose(h);
  }
  EXPECT_EQ(outside.read("target.txt"), "precious");
  EXPECT_FALSE(std::filesystem::exists(outside.path() / "absent.txt"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "link.txt"));
}

// A FIFO with no writer would hold an open for ever; a FIFO with no reader cannot be
// written. Neither open waits, and a handle once open waits on reads as usual.
TEST(FileIoPosixTest, OpeningAFifoNeverWaits) {
  TestTempDir dir;
  const std::string fifo = dir.file("f");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int outcome = inChild([&] {
    ::alarm(60);  // a hang ends the child instead of the test, however busy the machine
    const FileHandle r = fsOpen(fifo, OPEN_READ);
    if (r == kNoFile) return 90;
    if ((::fcntl(r, F_GETFL) & O_NONBLOCK) != 0) return 91;
    fsClose(r);
    const FileHandle w = fsOpen(fifo, OPEN_WRITE);
    return w == kNoFile && fsError() == kFsAccessDenied ? 0 : 92;
  });
  EXPECT_EQ(outcome, 0);
}

// Once the run must end, a pipe that takes nothing holds a write no longer than a second,
// and a file on disk is written as before.
TEST(FileIoPosixTest, StoppedWaitsGiveUpAWriteNobodyTakes) {
  TestTempDir dir;
  const int outcome = inChild([&] {
    ::alarm(60);  // a hang ends the child instead of the test, however busy the machine
    int p[2];
    if (::pipe(p) != 0) return 90;
    ::fcntl(p[1], F_SETFL, O_NONBLOCK);
    const char block[4096] = {};
    while (::write(p[1], block, sizeof block) > 0) {
    }
    ::fcntl(p[1], F_SETFL, 0);
    fsStopWaits();
    if (fsWrite(p[1], "x", 1) != 0 || fsError() != kFsAborted) return 91;
    const FileHandle h = fsCreate(dir.file("kept.txt"), ATTR_NORMAL);
    if (h == kNoFile || fsWrite(h, "kept", 4) != 4 || fsError() != kFsOk) return 92;
    fsClose(h);
    // Given up once, given up for good: each later write would wait its own second
    // otherwise. Even a reader come back meanwhile gets nothing more.
    ::fcntl(p[0], F_SETFL, O_NONBLOCK);
    char drain[4096];
    while (::read(p[0], drain, sizeof drain) > 0) {
    }
    if (fsWrite(p[1], "y", 1) != 0 || fsError() != kFsAborted) return 93;
    if (::read(p[0], drain, sizeof drain) > 0) return 94;
    return 0;
  });
  EXPECT_EQ(outcome, 0);
  EXPECT_EQ(dir.read("kept.txt"), "kept");
}

// Asked for regular files only, an open judges the file it reached: a FIFO swapped in
// under the name after a check is refused, even with a writer that would let a plain
// open through to a read that waits.
TEST(FileIoPosixTest, RegularFilesOnlyRefusesWhatTheOpenReached) {
  TestTempDir dir;
  dir.write("plain.txt", "x");
  const std::string fifo = dir.file("fifo.txt");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int writer = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  const bool before = fsSetRegularFilesOnly(true);
  const struct {
    std::string name;
    std::uint16_t mode;
    int expected;  // 0: the open succeeds
  } cases[] = {
      {fifo, OPEN_READ, kFsAccessDenied},
      {"/dev/null", OPEN_WRITE, kFsAccessDenied},
      {dir.file("plain.txt"), OPEN_READ, 0},
  };
  for (const auto& c : cases) {
    const FileHandle h = fsOpen(c.name, c.mode);
    EXPECT_EQ(h == kNoFile ? fsError() : 0, c.expected) << c.name;
    if (h != kNoFile) fsClose(h);
  }
  fsSetRegularFilesOnly(before);
  const FileHandle h = fsOpen(fifo, OPEN_READ);
  EXPECT_NE(h, kNoFile) << "without the setting a FIFO opens as before";
  if (h != kNoFile) fsClose(h);
  ::close(writer);
}

// FILE and the layer's existence test find regular files only, links followed.
TEST(FileIoPosixTest, OnlyRegularFilesAreFound) {
  TestTempDir dir;
  dir.write("plain.txt", "x");
  std::filesystem::create_directory(dir.path() / "folder");
  ASSERT_EQ(::mkfifo(dir.file("fifo.txt").c_str(), 0600), 0);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string sockName = dir.file("sock.txt");
  ASSERT_LT(sockName.size(), sizeof addr.sun_path);
  std::memcpy(addr.sun_path, sockName.c_str(), sockName.size() + 1);
  ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
  const auto link = [&](const std::string& to, const char* name) {
    std::filesystem::create_symlink(to, dir.path() / name);
  };
  link("/dev/zero", "zero.txt");
  link(dir.file("plain.txt"), "tofile.txt");
  link(dir.file("folder"), "tofolder.txt");
  link(dir.file("absent"), "dangling.txt");
  struct Case {
    std::string name;
    bool found;
  } cases[] = {
      {"plain.txt", true}, {"tofile.txt", true}, {"folder", false},       {"fifo.txt", false},
      {"sock.txt", false}, {"zero.txt", false},  {"tofolder.txt", false}, {"dangling.txt", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FILE(Value(dir.file(c.name))).logical(), c.found) << c.name;
    EXPECT_EQ(fsFileExists(dir.file(c.name)), c.found) << c.name;
  }
  EXPECT_EQ(fsFileExists("/dev/null"), false);
  // A wildcard search passes over every entry but the two that are files.
  std::filesystem::remove(dir.path() / "plain.txt");
  std::filesystem::remove(dir.path() / "tofile.txt");
  EXPECT_FALSE(FILE(Value(dir.file("*.txt"))).logical());
  dir.write("last.txt", "");
  EXPECT_TRUE(FILE(Value(dir.file("*.txt"))).logical());
  ::close(sock);
}

}  // namespace
}  // namespace tav
