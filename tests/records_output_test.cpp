// End to end: the complete-records mode's output that is not a file on a disk. A stream
// (a FIFO, a character device) is written in place and never replaced; a folder and a
// block device are refused with nothing changed.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "records/records_run.h"
#include "records_test_support.h"

namespace tav {
namespace {

namespace fs = std::filesystem;

const char* const kTabUtf8 = "wosfile_wos_tab_delimited_win_utf8.txt";

class RecordsOutput : public RecordsProgramTest {};

bool isCharDevice(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

// A reader that holds the FIFO open from before the run and takes everything written.
TEST_F(RecordsOutput, FifoWithAReaderGetsTheWholeOutput) {
  copyReal(kTabUtf8, "a.txt");
  for (const char* mode : {"--plain", "--tab"}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(run({mode, "-o", "file.txt", "a.txt"}).exitCode, kRecordsDone);
    const fs::path fifo = work_.path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    std::atomic<bool> ended{false};
    std::string got;
    std::thread drain([&] {
      char buf[65536];
      for (;;) {
        const bool last = ended.load();
        pollfd p{reader, POLLIN, 0};
        ::poll(&p, 1, 20);
        ssize_t n;
        while ((n = ::read(reader, buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(n));
        if (last) return;
      }
    });
    const ProgramResult r = run({mode, "-o", "fifo", "a.txt"});
    ended = true;
    drain.join();
    ::close(reader);
    EXPECT_EQ(r.exitCode, kRecordsDone) << r.errors;
    EXPECT_TRUE(r.errors.ends_with(" written to fifo\n")) << r.errors;
    EXPECT_EQ(got, work_.read("file.txt"));
    struct stat st {};
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO was replaced";
    fs::remove(fifo);
  }
}

// A FIFO nobody reads is refused at once: the run does not wait for a reader.
TEST_F(RecordsOutput, FifoWithoutAReaderFailsAtOnce) {
  copyReal(kTabUtf8, "a.txt");
  ASSERT_EQ(::mkfifo((work_.path() / "fifo").c_str(), 0600), 0);
  const ProgramResult r = run({"-o", "fifo", "a.txt"});
  EXPECT_EQ(r.exitCode, kRecordsFailed);
  EXPECT_TRUE(r.errors.starts_with("tavrin: fifo: cannot be written: ")) << r.errors;
  EXPECT_EQ(recordsSnapshot(work_.path()).size(), 2u) << "a temporary file was left";
}

// A folder and a block device are refused, and nothing in the folder changes.
TEST_F(RecordsOutput, FoldersAndBlockDevicesAreRefused) {
  copyReal(kTabUtf8, "a.txt");
  fs::create_directory(work_.path() / "sub");
  struct Case {
    std::vector<std::string> words;
    std::string errors;
  };
  std::vector<Case> cases = {
      {{"-o", "sub", "a.txt"}, "tavrin: sub: is a folder; nothing written\n"},
      {{"-o", "..", "a.txt"}, "tavrin: ..: is a folder; nothing written\n"},
      {{"--tab", "-o", ".", "a.txt"}, "tavrin: .: is a folder; nothing written\n"},
  };
  if (::mknod((work_.path() / "disk").c_str(), S_IFBLK | 0600, makedev(7, 200)) == 0) {
    cases.push_back(
        {{"-o", "disk", "a.txt"}, "tavrin: disk: is a block device; nothing written\n"});
  }
  const auto before = recordsSnapshot(work_.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words[1]);
    const ProgramResult r = run(c.words);
    EXPECT_EQ(r.exitCode, kRecordsFailed);
    EXPECT_EQ(r.errors, c.errors);
    EXPECT_EQ(recordsSnapshot(work_.path()), before);
  }
}

// The machine's null device stays a device. A node made in the scratch folder shows it
// first, so that a fault here never costs the machine its /dev/null.
TEST_F(RecordsOutput, CharacterDevicesStayDevices) {
  copyReal(kTabUtf8, "a.txt");
  const fs::path node = work_.path() / "null";
  if (::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
    GTEST_SKIP() << "no device node can be made here (mknod needs root)";
  }
  for (const char* mode : {"--plain", "--tab"}) {
    SCOPED_TRACE(mode);
    const ProgramResult r = run({mode, "-o", "null", "a.txt"});
    EXPECT_EQ(r.exitCode, kRecordsDone) << r.errors;
    ASSERT_TRUE(isCharDevice(node)) << "the device was replaced by a file";
    EXPECT_EQ(recordsSnapshot(work_.path()).size(), 2u) << "a temporary file was left";
  }
  const ProgramResult r = run({"-o", "/dev/null", "a.txt"});
  EXPECT_EQ(r.exitCode, kRecordsDone) << r.errors;
  EXPECT_TRUE(r.errors.ends_with(" written to /dev/null\n")) << r.errors;
  EXPECT_TRUE(isCharDevice("/dev/null"));
}

// A device that takes no byte fails the run as a full disk does.
TEST_F(RecordsOutput, FullDeviceFails) {
  if (!isCharDevice("/dev/full")) GTEST_SKIP() << "no /dev/full";
  copyReal(kTabUtf8, "a.txt");
  const ProgramResult r = run({"-o", "/dev/full", "a.txt"});
  EXPECT_EQ(r.exitCode, kRecordsFailed);
  EXPECT_NE(r.errors.find("tavrin: /dev/full: cannot be written: "), std::string::npos) << r.errors;
  EXPECT_TRUE(isCharDevice("/dev/full"));
}

// An output that is replaced keeps its permissions; a new one gets the usual ones less
// the umask.
TEST_F(RecordsOutput, PermissionsOfTheOutputAreKept) {
  copyReal(kTabUtf8, "a.txt");
  const mode_t mask = ::umask(022);
  ::umask(mask);
  const auto modeOf = [&](const char* name) {
    struct stat st {};
    ::stat((work_.path() / name).c_str(), &st);
    return st.st_mode & 0777;
  };
  for (const char* mode : {"--plain", "--tab"}) {
    SCOPED_TRACE(mode);
    work_.write("kept.txt", "an earlier output");
    ASSERT_EQ(::chmod((work_.path() / "kept.txt").c_str(), 0600), 0);
    ASSERT_EQ(run({mode, "-o", "kept.txt", "a.txt"}).exitCode, kRecordsDone);
    EXPECT_EQ(modeOf("kept.txt"), 0600u);
    EXPECT_NE(work_.read("kept.txt"), "an earlier output");
    fs::remove(work_.path() / "new.txt");
    ASSERT_EQ(run({mode, "-o", "new.txt", "a.txt"}).exitCode, kRecordsDone);
    EXPECT_EQ(modeOf("new.txt"), 0666u & ~mask);
  }
}

}  // namespace
}  // namespace tav
