// Tests of the handle owner: which ways of letting it go close the file, and a close that reports.
#include "base/owned_file.h"

#include <gtest/gtest.h>

#include <utility>

#include "base/file_io_state.h"
#include "base/file_io_testing.h"
#include "base/test_temp_dir.h"

namespace tav {
namespace {

// Whether the layer still holds the handle: closing it succeeds only then, and leaves
// it closed either way.
bool stillOpen(FileHandle h) {
  fsClose(h);
  return fsError() == kFsOk;
}

TEST(OwnedFileTest, EveryWayOfLettingGoClosesUnlessReleased) {
  TestTempDir dir;
  struct Case {
    const char* what;
    void (*act)(FileHandle h);
    bool open;
  } cases[] = {
      {"the owner goes", [](FileHandle h) { OwnedFile f(h); }, false},
      {"released, then the owner goes",
       [](FileHandle h) {
         OwnedFile f(h);
         EXPECT_EQ(f.release(), h);
         EXPECT_FALSE(f.isOpen());
       },
       true},
      {"moved into an owner that goes",
       [](FileHandle h) {
         OwnedFile f(h);
         { OwnedFile g(std::move(f)); }
         EXPECT_EQ(f.get(), kNoFile);
       },
       false},
      {"moved out, then the emptied owner goes",
       [](FileHandle h) {
         OwnedFile g;
         {
           OwnedFile f(h);
           g = std::move(f);
         }
         EXPECT_EQ(g.release(), h);
       },
       true},
      {"another owner moved in over it",
       [](FileHandle h) {
         OwnedFile f(h);
         f = OwnedFile();
       },
       false},
      {"closed at once",
       [](FileHandle h) {
         OwnedFile f(h);
         EXPECT_TRUE(f.close());
         EXPECT_FALSE(f.isOpen());
       },
       false},
  };
  for (const Case& c : cases) {
    const FileHandle h = fsCreate(dir.file("held.txt"), ATTR_NORMAL);
    ASSERT_NE(h, kNoFile) << c.what;
    c.act(h);
    EXPECT_EQ(stillOpen(h), c.open) << c.what;
  }
}

TEST(OwnedFileTest, CloseReportsAFailureAndLeavesTheCodeWhenNothingIsHeld) {
  TestTempDir dir;
  OwnedFile f(fsCreate(dir.file("held.txt"), ATTR_NORMAL));
  ASSERT_TRUE(f.isOpen());
  const FileHandle h = f.get();
  fsFailNextCall(kFsDiskFull);
  EXPECT_FALSE(f.close());
  EXPECT_EQ(fsError(), kFsDiskFull);
  EXPECT_FALSE(f.isOpen()) << "a close is never tried twice";
  fsClose(h);  // whatever the refused close left open

  fsFailNextCall(0);
  fsSetError(kFsAccessDenied, 0);
  EXPECT_TRUE(f.close());
  EXPECT_EQ(fsError(), kFsAccessDenied);
}

}  // namespace
}  // namespace tav
