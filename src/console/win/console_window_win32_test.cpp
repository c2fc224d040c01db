// Tests of the Windows binding's window arithmetic: the window asked for at start and
// at the end, the screen's size, and the cursor brought onto the screen.
#include "console/win/console_window.h"

#include <gtest/gtest.h>

namespace tav {
namespace {

TEST(ConsoleWindow, WindowGoesHomeWithItsSizeClippedToTheBuffer) {
  struct Case {
    const char* what;
    ConsoleRect window;
    ConsoleSize buffer;
    ConsoleRect home;
    ConsoleSize screen;
  } cases[] = {
      {"a window at the top already", {0, 0, 79, 24}, {80, 25}, {0, 0, 79, 24}, {80, 25}},
      {"today's default console: 9001 rows of buffer", {0, 0, 119, 29}, {120, 9001},
       {0, 0, 119, 29}, {120, 30}},
      {"scrolled after a few commands", {0, 250, 79, 274}, {80, 300}, {0, 0, 79, 24}, {80, 25}},
      {"scrolled to the buffer's last row", {0, 8971, 119, 9000}, {120, 9001}, {0, 0, 119, 29},
       {120, 30}},
      {"scrolled sideways in a wide buffer", {40, 10, 119, 34}, {200, 300}, {0, 0, 79, 24},
       {80, 25}},
      {"a window larger than its buffer", {0, 0, 99, 39}, {80, 25}, {0, 0, 79, 24}, {80, 25}},
      {"a single cell", {5, 5, 5, 5}, {80, 25}, {0, 0, 0, 0}, {1, 1}},
      {"an empty window still gets a cell", {3, 3, 2, 2}, {80, 25}, {0, 0, 0, 0}, {1, 1}},
  };
  for (const Case& c : cases) {
    const ConsoleRect home = win32HomeWindow(c.window, c.buffer);
    EXPECT_EQ(home, c.home) << c.what;
    EXPECT_EQ(win32WindowSize(home), c.screen) << c.what;
  }
}

TEST(ConsoleWindow, CursorIsBroughtOntoTheScreen) {
  struct Case {
    const char* what;
    int row, col;
    int wantRow, wantCol;
  } cases[] = {
      {"inside", 10, 40, 10, 40},
      {"last cell", 24, 79, 24, 79},
      {"below the window, after a scrolled console", 262, 0, 24, 0},
      {"right of the screen", 3, 130, 3, 79},
      {"negative", -1, -5, 0, 0},
  };
  for (const Case& c : cases) {
    int row = c.row, col = c.col;
    win32ClampCursor(row, col, ConsoleSize{80, 25});
    EXPECT_EQ(row, c.wantRow) << c.what;
    EXPECT_EQ(col, c.wantCol) << c.what;
  }
}

}  // namespace
}  // namespace tav
