// Tests of the Windows binding's window arithmetic: where the screen lies in the buffer,
// the line breaks that make room for it, where the cursor is left at the end, and the
// cursor brought onto the screen.
#include "console/win/console_window.h"

#include <gtest/gtest.h>

namespace tav {
namespace {

// A console as the user may have it at start: its window, buffer and cursor. The screen
// must lie where the window shows it after the line breaks, below the cursor's old row
// (so that nothing the console showed is drawn over), inside the buffer.
TEST(ConsoleWindow, ScreenIsTheWindowBelowWhatTheConsoleShowed) {
  struct Case {
    const char* what;
    ConsoleRect window;
    ConsoleSize buffer;
    int cursorRow, cursorCol;  // before the line breaks
    int breaks;
    int rowAfter;  // the cursor's row after them, as the console moves it
    ConsoleRect screen;
  } cases[] = {
      // One case a row, read as the table it is.
      // clang-format off
      {"a cleared console: cursor at the top", {0, 0, 79, 24}, {80, 25}, 0, 0, 24, 24,
       {0, 0, 79, 24}},
      {"a few lines of output in a tall buffer", {0, 0, 119, 29}, {120, 9001}, 5, 0, 29, 34,
       {0, 5, 119, 34}},
      {"the shell's prompt line not yet ended", {0, 0, 79, 24}, {80, 300}, 7, 12, 25, 32,
       {0, 8, 79, 32}},
      {"scrolled down a tall buffer", {0, 250, 79, 274}, {80, 300}, 274, 0, 24, 298,
       {0, 274, 79, 298}},
      {"a full buffer: the console scrolled its content up", {0, 8971, 119, 9000}, {120, 9001},
       9000, 0, 29, 9000, {0, 8971, 119, 9000}},
      {"scrolled sideways in a wide buffer", {40, 10, 119, 34}, {200, 300}, 20, 0, 24, 44,
       {40, 20, 119, 44}},
      {"a window larger than its buffer", {0, 0, 99, 39}, {80, 25}, 3, 0, 24, 24,
       {0, 0, 79, 24}},
      {"a console that kept its cursor high", {0, 0, 79, 24}, {80, 25}, 0, 0, 24, 3,
       {0, 0, 79, 24}},
      {"a single cell", {5, 5, 5, 5}, {80, 25}, 5, 0, 0, 5, {5, 5, 5, 5}},
      // clang-format on
  };
  for (const Case& c : cases) {
    const ConsoleSize size = win32WindowSize(c.window);
    EXPECT_EQ(win32StartBreaks(std::min(size.rows, c.buffer.rows), c.cursorCol), c.breaks)
        << c.what;
    const ConsoleRect screen = win32ScreenWindow(c.window, c.buffer, c.rowAfter);
    EXPECT_EQ(screen, c.screen) << c.what;
    EXPECT_GE(screen.top, 0) << c.what;
    EXPECT_LT(screen.bottom, c.buffer.rows) << c.what;
    EXPECT_LT(screen.right, c.buffer.cols) << c.what;
  }
}

TEST(ConsoleWindow, CursorEndsBelowEverythingTheRunLeft) {
  struct Case {
    const char* what;
    int lastTextRow, cursorRow, cursorCol;
    int endRow;
  } cases[] = {
      {"after a key at the prompt's end", 11, 11, 29, 12},
      {"cursor already at the start of a free row", 11, 12, 0, 12},
      {"text below the cursor (an alert left on the screen)", 14, 9, 4, 15},
      {"cursor at column 0 of a row with text", 11, 11, 0, 12},
      {"nothing written at all", -1, 0, 0, 0},
      {"text on the last row: the console must scroll", 24, 24, 10, 25},
      {"cursor at the start of the last row, free", 20, 24, 0, 24},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(win32EndRow(c.lastTextRow, c.cursorRow, c.cursorCol, 25), c.endRow) << c.what;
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
      {"below the window, after output below it", 262, 0, 24, 0},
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
