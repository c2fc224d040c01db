// The console binding: what a platform backend gives the platform-free screen and key wait.
//
// One backend is linked per build (posix/ or win/). Calls before bindStart() or after
// bindEnd() are no-ops that report nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tav {

// One screen cell: a character byte, a colour attribute (background * 16 + foreground)
// and the box-glyph flag of line-drawing operations. It is a plain aggregate, so that
// screens of cells are made and copied as blocks of bytes; a blank cell is kBlankCell.
struct Cell {
  std::uint8_t ch;
  std::uint8_t attr;
  bool box;

  friend bool operator==(const Cell&, const Cell&) = default;
};

// A space in light grey on black: what every screen shows before anything is written.
inline constexpr Cell kBlankCell{' ', 0x07, false};

// A screen's size, cells (rows * cols, row by row) and cursor.
struct ScreenImage {
  int rows = 0;
  int cols = 0;
  std::vector<Cell> cells;
  int cursorRow = 0;
  int cursorCol = 0;
};

// What a refresh hands over: the cells, which of them changed since the last refresh
// (flags, and the rectangle that covers them; top > bottom when none), and the cursor.
struct RefreshView {
  int rows = 0;
  int cols = 0;
  const Cell* cells = nullptr;
  const std::uint8_t* changed = nullptr;
  int top = 0, left = 0, bottom = -1, right = -1;
  int cursorRow = 0;
  int cursorCol = 0;
  bool cursorHidden = false;
};

// Prepares the console and returns its size, initial cells and cursor. On failure
// returns false with the text of the unrecoverable error 10001 in failText.
bool bindStart(ScreenImage& out, std::string& failText);
// Shows the changed cells and the cursor.
void bindRefresh(const RefreshView& view);
// One step of the key reader: a key code, or 0 when nothing is waiting. Never waits.
// The break flag, when set, is cleared and read as 256. Once the input has ended and
// every key it brought was read, every step gives kKeyInputEnded (keyboard.h); what
// that means is the key wait's decision, not the binding's.
int bindKeyRead(int mask);
// Turns the terminal's mouse reporting on or off; a key wait asks for it while it wants
// mouse events. A binding whose console always reports the mouse ignores it.
void bindMouseReporting(bool on);
// Line output that reaches the screen, for a standard output that shows no screen (on
// POSIX systems: standard input not a terminal; on Windows: standard output not a
// console): written to standard output as plain text, each line break (CR LF, or LF) as
// the system's own (LF; CR LF on Windows); with ownLine, on a line of its own. Elsewhere
// it does nothing.
void bindPlainText(std::string_view text, bool ownLine = false);
// After a write of these bytes to the error stream: either fills image with the
// console's cells and cursor as they now are and returns true, or returns false when
// the screen should take the bytes itself (a console that cannot be read back).
bool bindReadBack(std::string_view written, ScreenImage& image);
// Sounds the bell.
void bindBell();
// The screen position of the last mouse event the key reader reported.
void bindMousePos(int& row, int& col);
// The run's last line of text, written below the screen's last row, where the next prompt
// follows it; in a binding that draws no screen, on standard output. Call before bindEnd.
void bindLastLine(std::string_view text);
// Gives the console back as it was found. Safe after a failed or partial start.
void bindEnd();
// The last step of a run, after bindEnd: when the console was made for this program
// alone (started by a double-click) and its keys come from it, says "Press any key to
// close this window." and waits for a key, so that what the run left (a report, a
// trace) can be read before the window closes with the program. Elsewhere, and on
// systems whose terminal outlives the program, it does nothing.
void bindHoldWindow();

}  // namespace tav
