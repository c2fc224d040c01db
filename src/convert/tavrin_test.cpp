// The driver on an in-memory screen: its intro, the first key wait and the missing-file path.
#include "convert/tavrin.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/scoped_hook.h"
#include "base/test_temp_dir.h"
#include "console/keyboard.h"
#include "console/keyboard_testing.h"
#include "console/screen.h"
#include "console/test_console.h"

namespace tav {
namespace {

using Rows = std::vector<std::string>;

// Runs in a folder of its own, without data.txt.
class TavrinTest : public testing::ConsoleTest {
 protected:
  TestTempDir dir_;
  const ScopedHook<std::filesystem::path> inDir_{testEnterFolder, dir_.path()};
};

// The intro's texts have the byte lengths that the screen layout below depends on,
// their trailing blanks included.
TEST(Intro, LineLengths) {
  const std::size_t lengths[] = {66, 65, 69, 7, 0, 69, 53, 0};
  for (std::size_t i = 0; i < kIntroLines.size(); ++i) {
    EXPECT_EQ(kIntroLines[i].size(), lengths[i]) << "intro line " << i + 1;
  }
  EXPECT_EQ(kIntroLines[2].back(), ' ');
  EXPECT_EQ(kIntroLines[5].back(), ' ');
}

TEST_F(TavrinTest, IntroThenMissingFile) {
  scrPutText(3, 0, "left over from before", 0x1F);
  scrSetCursor(17, 40);
  // Keys come only while a wait runs, so the key polls between the waits find none.
  std::vector<std::pair<int, int>> cursorAtWait;
  int waits = 0;
  const ScopedHook<KeySource> source{keySetSource, [&](int) {
                                       if (!keyWaiting()) return 0;
                                       cursorAtWait.emplace_back(scrCursorRow(), scrCursorCol());
                                       return ++waits == 1 ? int{'y'} : kKeyEnter;
                                     }};

  TAVRIN();

  Rows expected = {""};
  for (const std::string_view line : kIntroLines) {
    expected.emplace_back(line.substr(0, line.find_last_not_of(' ') + 1));
  }
  expected.insert(expected.end(), {"Press any key to continue...y", "The file data.txt is missing.",
                                   "Press any key to continue...", ""});
  EXPECT_EQ(rows(0, 12), expected);
  EXPECT_EQ(scrCell(3, 0).attr, 0x07);
  EXPECT_EQ(rows(17, 17), Rows{""});
  EXPECT_EQ(cursorAtWait, (std::vector<std::pair<int, int>>{{9, 28}, {11, 28}}));
  EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
}

}  // namespace
}  // namespace tav
