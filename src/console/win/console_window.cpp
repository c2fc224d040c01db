// The Windows binding's window arithmetic.
#include "console/win/console_window.h"

#include <algorithm>

namespace tav {

ConsoleSize win32WindowSize(const ConsoleRect& window) {
  // Both edges count, so columns 0 to 79 make 80; a default rectangle gives size 0.
  return ConsoleSize{window.right - window.left + 1, window.bottom - window.top + 1};
}

int win32StartBreaks(int screenRows, int cursorCol) {
  return std::max(screenRows - 1, 0) + (cursorCol > 0 ? 1 : 0);
}

ConsoleRect win32ScreenWindow(const ConsoleRect& window, ConsoleSize buffer, int cursorRow) {
  const ConsoleSize size = win32WindowSize(window);
  // The inner max keeps the upper bound at 1 or more: std::clamp is undefined when its bounds
  // cross.
  const int cols = std::clamp(size.cols, 1, std::max(buffer.cols, 1));
  const int rows = std::clamp(size.rows, 1, std::max(buffer.rows, 1));
  const int left = std::clamp(window.left, 0, std::max(buffer.cols - cols, 0));
  // The lower bound keeps the top row from going negative: 25 rows with the cursor on row 3 give
  // bottom 24, top 0.
  const int bottom = std::clamp(cursorRow, rows - 1, std::max(buffer.rows - 1, rows - 1));
  return ConsoleRect{left, bottom - rows + 1, left + cols - 1, bottom};
}

int win32EndRow(int lastTextRow, int cursorRow, int cursorCol, int screenRows) {
  const int row = (cursorCol == 0 && cursorRow > lastTextRow)
                      ? cursorRow
                      : std::max(lastTextRow, cursorRow) + 1;
  // The bound is screenRows itself, not the last row, because win32LeaveCursor scrolls on that
  // value.
  return std::clamp(row, 0, std::max(screenRows, 0));
}

void win32ClampCursor(int& row, int& col, ConsoleSize screen) {
  row = std::clamp(row, 0, std::max(screen.rows - 1, 0));
  col = std::clamp(col, 0, std::max(screen.cols - 1, 0));
}

}  // namespace tav
