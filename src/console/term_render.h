// Turns a refresh of the screen into the bytes an ANSI/VT terminal needs to show it.
//
// Platform-free: the POSIX binding writes what render() builds with one write. Sequences
// used: CUP "ESC [ row ; col H", SGR "ESC [ 0 ; fg ; bg m" (30-37/90-97 foreground,
// 40-47/100-107 background), DECTCEM "ESC [ ? 25 l" / "ESC [ ? 25 h" to hide and show
// the cursor. Cell bytes go out as UTF-8 through the code page 437 table. The screen's
// default colour, 0x07, is drawn with the terminal's own colours (SGR 39 and 49), so
// that the screen fits a light or a dark terminal alike.
#pragma once

#include <cstdint>
#include <limits>
#include <string>

#include "console/binding.h"

namespace tav {

// The SGR sequence that selects a screen attribute's colours: the low nibble is the
// foreground, the high nibble the background, each in the PC colour order with bit 3 as
// the bright bit; 0x07 selects the terminal's default foreground and background.
std::string termColour(std::uint8_t attr);

// What the terminal is known to show between refreshes: where its cursor is, the colours
// last selected and whether the cursor is hidden. It keeps no cells: the screen says
// which cells changed, and only those are sent.
class TermRenderer {
 public:
  // Appends to out the bytes that show the view's changed cells, then place the terminal
  // cursor at the view's cursor (when it lies on the screen, hidden or not, so that text
  // of the error stream lands there) and hide or show it as the view says.
  void render(const RefreshView& view, std::string& out);

  // The terminal's size. Cells outside it are not sent (a row wider than the terminal is
  // cut, never wrapped), and the cursor is not placed outside it. Unlimited at first.
  void setClip(int rows, int cols) {
    clipRows_ = rows;
    clipCols_ = cols;
  }

  // The terminal cursor was moved by bytes not built here (text of the error stream).
  void forgetCursor() { row_ = col_ = -1; }
  // Nothing of the terminal's state is known, as at the start; the clip stays.
  void forgetAll() { row_ = col_ = attr_ = hidden_ = -1; }

 private:
  void moveTo(int row, int col, std::string& out);

  int row_ = -1;  // terminal cursor; -1 when not known
  int col_ = -1;
  int attr_ = -1;    // colours last selected; -1 when not known
  int hidden_ = -1;  // cursor visibility last set (1 hidden, 0 shown); -1 when not known
  int clipRows_ = std::numeric_limits<int>::max();
  int clipCols_ = std::numeric_limits<int>::max();
};

}  // namespace tav
