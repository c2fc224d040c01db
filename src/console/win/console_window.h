// The Windows binding's window arithmetic: where the screen lies in the console's buffer,
// how big it is, and where the console's cursor is left at the end. Free of system
// types, so that its rules are tested apart from any console.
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

// The size of a window. The screen takes the size of the visible window, not the
// buffer's: a buffer is often thousands of rows tall, and what is centred on the screen
// (the alert box) must be centred where the user looks.
ConsoleSize win32WindowSize(const ConsoleRect& window);

// How many line breaks the binding writes at the console's cursor at start, so that what
// the console showed, the shell's last line included, moves up into the scrollback
// before the screen is drawn: one for each screen row below the first, and one more
// when text stands before the cursor on its row.
int win32StartBreaks(int screenRows, int cursorCol);

// The screen's place in the buffer once those line breaks are written: the window's size
// (each at least 1 and no more than the buffer's), its left edge kept where the buffer
// allows, and its last row on the cursor's row, but never above the size's last row.
// Screen row 0 is the top row of the result; every buffer row above it is left alone.
ConsoleRect win32ScreenWindow(const ConsoleRect& window, ConsoleSize buffer, int cursorRow);

// The screen row whose column 0 takes the console's cursor at the end, so that the next
// prompt starts below everything the run left: the cursor's own row when the cursor is
// at its start and no text stands lower, else the row below both the cursor's row and
// the lowest row that holds text (lastTextRow, -1 for none). screenRows when that row
// lies below the screen: the console must then scroll up by a line.
int win32EndRow(int lastTextRow, int cursorRow, int cursorCol, int screenRows);

// A console cursor position brought onto a screen of this size: a cursor beyond the
// screen's last row or column (left there by output below the window) goes to that row or
// column.
void win32ClampCursor(int& row, int& col, ConsoleSize screen);

}  // namespace tav
