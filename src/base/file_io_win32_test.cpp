// The Windows file layer's names: UTF-8 names in any script, never a near name in their
// place, paths past 260 characters through the long form, and the devices.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/file_find.h"
#include "base/file_io.h"
#include "base/file_io_testing.h"
#include "base/file_io_win32.h"
#include "base/file_kind.h"
#include "base/output_target.h"
#include "base/staged_output.h"
#include "base/test_temp_dir.h"

namespace tav {
namespace {

// The folder as the file layer takes it, with a separator after it.
std::string folderOf(const TestTempDir& dir) { return dir.path().string() + "\\"; }

bool makeFile(const std::string& name, std::string_view bytes) {
  const FileHandle h = fsCreate(name, ATTR_NORMAL);
  if (h == kNoFile) return false;
  const bool written =
      fsWrite(h, bytes.data(), static_cast<std::uint32_t>(bytes.size())) == bytes.size();
  fsClose(h);
  return written && fsError() == kFsOk;
}

std::string readFile(const std::string& name) {
  const FileHandle h = fsOpen(name, OPEN_READ);
  if (h == kNoFile) return "(cannot open: " + std::to_string(fsError()) + ")";
  std::string bytes(64, '\0');
  bytes.resize(fsRead(h, bytes.data(), static_cast<std::uint32_t>(bytes.size())));
  fsClose(h);
  return bytes;
}

const std::string kChinese = "\xE6\x96\x87\xE7\x8C\xAE";                        // two ideographs
const std::string kPolish = "\xC5\x81\xC3\xB3\x64\xC5\xBA";                     // a Polish city
const std::string kFrench = "\xC3\x89t\xC3\xA9";                                // a season
const std::string kGreek = "\xCE\xB2\xCE\xB9\xCE\xB2\xCE\xBB\xCE\xAF\xCE\xBF";  // a book

TEST(FileIoWin32, NamesInAnyScriptAreFilesOfTheirOwn) {
  TestTempDir dir;
  const std::string folder = folderOf(dir) + kChinese + " " + kPolish + "\\";
  ASSERT_TRUE(fsMakeFolder(folder));
  const std::vector<std::string> stems = {"Lodz", kChinese, kPolish, kFrench, kGreek};
  for (const std::string& stem : stems) {
    ASSERT_TRUE(makeFile(folder + stem + ".txt", stem)) << stem << ": " << fsError();
  }
  for (const std::string& stem : stems) {
    EXPECT_EQ(readFile(folder + stem + ".txt"), stem) << stem;
    EXPECT_TRUE(fsFileExists(folder + stem + ".txt")) << stem;
  }
  // In name order, byte for byte as given, whatever the code page.
  std::vector<std::string> want;
  for (const std::string& stem : {std::string("Lodz"), kFrench, kPolish, kGreek, kChinese}) {
    want.push_back(folder + stem + ".txt");
  }
  EXPECT_EQ(fsFindFiles(folder + "*.txt"), want);
  EXPECT_TRUE(fsFindFile(folder + kChinese + "*"));
  EXPECT_TRUE(fsReplace(folder + kGreek + ".txt", folder + kGreek + "2.txt")) << fsError();
  EXPECT_EQ(readFile(folder + kGreek + "2.txt"), kGreek);
  EXPECT_TRUE(fsDelete(folder + kGreek + "2.txt")) << fsError();
  EXPECT_FALSE(fsFileExists(folder + kGreek + "2.txt"));
}

TEST(FileIoWin32, BytesThatAreNoUtf8NameNoFile) {
  TestTempDir dir;
  const std::string folder = folderOf(dir);
  ASSERT_TRUE(makeFile(folder + "Lodz.txt", "lodz"));
  ASSERT_TRUE(makeFile(folder + "caf"
                                "\xC3\xA9"
                                ".txt",
                       "cafe"));
  const struct {
    const char* what;
    std::string name;
  } cases[] = {
      // The name a best-fit conversion would have made of another (L for the stroked L).
      {"a missing name near another", folder + kPolish + ".txt"},
      {"the ANSI spelling of a present name", folder + "caf\xE9.txt"},
      {"a NUL byte before a present name's end", folder + std::string("Lodz.txt\0x", 10)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fsOpen(c.name, OPEN_READ), kNoFile) << c.what;
    EXPECT_NE(fsError(), kFsOk) << c.what;
    EXPECT_FALSE(fsFileExists(c.name)) << c.what;
  }
  EXPECT_EQ(fsOpen(folder + "caf\xE9.txt", OPEN_READ), kNoFile);
  EXPECT_EQ(fsError(), ERROR_INVALID_NAME);
}

// A path of 400 characters and more, built folder by folder, each folder made through
// the file layer's own long form: every call of the layer reaches it.
TEST(FileIoWin32, PathsPastTheOldLimitWork) {
  TestTempDir dir;
  std::string path = folderOf(dir);
  std::vector<std::string> folders;
  while (path.size() < 400) {
    path += std::string(60, 'd') + kChinese + "\\";
    folders.push_back(path);
    const std::wstring wide = win32WideName(path);
    ASSERT_EQ(wide.rfind(L"\\\\?\\", 0), 0u) << path.size();
    ASSERT_TRUE(::CreateDirectoryW(wide.c_str(), nullptr)) << ::GetLastError();
  }
  const std::string name = path + kPolish + ".txt";
  ASSERT_GT(name.size(), 400u);
  ASSERT_TRUE(makeFile(name, "deep")) << fsError();
  EXPECT_EQ(readFile(name), "deep");
  EXPECT_EQ(fsFindFiles(path + "*.txt"), std::vector<std::string>{name});
  StagedOutput out;
  ASSERT_TRUE(out.open(name)) << fsError();
  EXPECT_TRUE(out.write("deeper"));
  EXPECT_TRUE(out.commit()) << fsError();
  EXPECT_EQ(readFile(name), "deeper");
  EXPECT_TRUE(fsDelete(name)) << fsError();
  for (auto f = folders.rbegin(); f != folders.rend(); ++f) {
    EXPECT_TRUE(::RemoveDirectoryW(win32WideName(*f).c_str())) << *f;
  }
}

TEST(FileIoWin32, DeviceNamesStayDevices) {
  for (const char* device : {"NUL", "nul", "CON"}) {
    EXPECT_EQ(fsKindOf(device), FsKind::kStream) << device;
    // As written: the system tells the console's input from its output by the access.
    EXPECT_EQ(win32WideName(device), std::wstring(device, device + std::strlen(device)));
  }
  TestTempDir dir;
  ASSERT_TRUE(makeFile(folderOf(dir) + "data.txt", "x"));
  for (const std::string& file :
       {folderOf(dir) + "data.txt", folderOf(dir) + "missing.txt", folderOf(dir)}) {
    EXPECT_NE(fsKindOf(file), FsKind::kStream) << file;
  }
  // The null device as an output takes the bytes where it is: no file beside it.
  OutputTarget out;
  ASSERT_TRUE(out.open("NUL")) << fsError();
  EXPECT_EQ(out.kind(), OutputKind::kStream);
  EXPECT_TRUE(out.write("records"));
  EXPECT_TRUE(out.commit()) << fsError();
}

}  // namespace
}  // namespace tav
