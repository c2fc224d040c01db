// The Windows binding's window arithmetic.
#include "console/win/console_window.h"

#include <algorithm>

namespace tav {

ConsoleRect win32HomeWindow(const ConsoleRect& window, ConsoleSize buffer) {
  const ConsoleSize size = win32WindowSize(window);
  const int cols = std::max(1, std::min(size.cols, buffer.cols));
  const int rows = std::max(1, std::min(size.rows, buffer.rows));
  return ConsoleRect{0, 0, cols - 1, rows - 1};
}

ConsoleSize win32WindowSize(const ConsoleRect& window) {
  return ConsoleSize{window.right - window.left + 1, window.bottom - window.top + 1};
}

void win32ClampCursor(int& row, int& col, ConsoleSize screen) {
  row = std::clamp(row, 0, std::max(screen.rows - 1, 0));
  col = std::clamp(col, 0, std::max(screen.cols - 1, 0));
}

}  // namespace tav
