// The Windows binding's window arithmetic: where the console window goes and how big the
// screen is. Free of system types, so that its rules are tested apart from any console.
#pragma once

namespace tav {

// A rectangle of console cells in buffer coordinates, edges included, as the console
// reports its visible window.
struct ConsoleRect {
  int left = 0;
  int top = 0;
  int right = -1;
  int bottom = -1;

  friend bool operator==(const ConsoleRect&, const ConsoleRect&) = default;
};

// A size in cells.
struct ConsoleSize {
  int cols = 0;
  int rows = 0;

  friend bool operator==(const ConsoleSize&, const ConsoleSize&) = default;
};

// The window to ask for at start and at the end alike: the given window's width and
// height, each at least 1 and no more than the buffer's, at the buffer's top-left corner.
// Keeping the size rather than the old edges matters once the console has been scrolled:
// the old bottom edge would ask for a window taller than the console allows.
ConsoleRect win32HomeWindow(const ConsoleRect& window, ConsoleSize buffer);

// The size of a window. The screen takes the size of the window placed at start, not the
// buffer's: a buffer is often thousands of rows tall, and what is centred on the screen
// (the alert box) must be centred where the user looks.
ConsoleSize win32WindowSize(const ConsoleRect& window);

// A console cursor position brought onto a screen of this size: a cursor beyond the
// screen's last row or column (left there by output below the window) goes to that row or
// column.
void win32ClampCursor(int& row, int& col, ConsoleSize screen);

}  // namespace tav
