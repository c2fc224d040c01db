// Tests of the program's file-layer backends (not the in-memory one, which has no second
// names): a file with a second name is never created or emptied.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "base/file_io.h"
#include "base/test_temp_dir.h"

namespace tav {
namespace {

// Creating or emptying never goes through a second name of a file (a hard link another
// user made in a shared folder), and the file keeps its bytes; reading, and writing a
// file that stays as it is, still do.
TEST(FileIoSecondNameTest, CreatingOrEmptyingRefusesASecondName) {
  TestTempDir dir, outside;
  outside.write("target.txt", "precious");
  std::error_code ec;
  std::filesystem::create_hard_link(outside.path() / "target.txt", dir.path() / "hard.txt", ec);
  if (ec) GTEST_SKIP() << "this file system makes no second names: " << ec.message();
  struct Case {
    const char* what;
    std::function<FileHandle()> open;
    int expected;  // 0: the open succeeds
  } cases[] = {
      {"create over a second name", [&] { return fsCreate(dir.file("hard.txt"), ATTR_NORMAL); },
       kFsAccessDenied},
      {"open emptying a second name",
       [&] { return fsOpen(dir.file("hard.txt"), OPEN_WRITE | OPEN_TRUNCATE); }, kFsAccessDenied},
      {"open creating a second name if missing",
       [&] { return fsOpen(dir.file("hard.txt"), OPEN_READWRITE | OPEN_CREATE); }, kFsAccessDenied},
      {"read a second name", [&] { return fsOpen(dir.file("hard.txt"), OPEN_READ); }, 0},
      {"write a second name in place", [&] { return fsOpen(dir.file("hard.txt"), OPEN_READWRITE); },
       0},
      {"create a file with one name", [&] { return fsCreate(dir.file("own.txt"), ATTR_NORMAL); },
       0},
      {"empty a file with one name",
       [&] { return fsOpen(dir.file("own.txt"), OPEN_WRITE | OPEN_TRUNCATE); }, 0},
  };
  for (const Case& c : cases) {
    const FileHandle h = c.open();
    EXPECT_EQ(h == kNoFile ? fsError() : 0, c.expected) << c.what;
    if (h != kNoFile) fsClose(h);
  }
  EXPECT_EQ(outside.read("target.txt"), "precious");
}

}  // namespace
}  // namespace tav
