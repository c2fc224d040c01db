// Refresh to terminal bytes: changed cells in runs, colours only when they change.
#include "console/term_render.h"

#include <algorithm>
#include <array>

#include "console/cp437.h"
#include "console/screen.h"

namespace tav {
namespace {

// PC colour order (black, blue, green, cyan, red, magenta, brown, grey) to ANSI order
// (black, red, green, brown, blue, magenta, cyan, grey).
constexpr std::array<int, 8> kAnsiOf = {0, 4, 2, 6, 1, 5, 3, 7};

void appendNumber(std::string& out, int n) { out += std::to_string(n); }

}  // namespace

std::string termColour(std::uint8_t attr) {
  if (attr == kClearColour) return "\x1b[0;39;49m";
  const int fg = attr & 0x0F;
  const int bg = (attr >> 4) & 0x0F;
  std::string out = "\x1b[0;";
  appendNumber(out, ((fg & 8) ? 90 : 30) + kAnsiOf[static_cast<std::size_t>(fg & 7)]);
  out += ';';
  appendNumber(out, ((bg & 8) ? 100 : 40) + kAnsiOf[static_cast<std::size_t>(bg & 7)]);
  out += 'm';
  return out;
}

void TermRenderer::moveTo(int row, int col, std::string& out) {
  if (row == row_ && col == col_) return;
  out += "\x1b[";
  appendNumber(out, row + 1);
  out += ';';
  appendNumber(out, col + 1);
  out += 'H';
  row_ = row;
  col_ = col;
}

void TermRenderer::render(const RefreshView& view, std::string& out) {
  // Hide before drawing, show after, so a cursor being hidden never flickers across.
  if (view.cursorHidden && hidden_ != 1) {
    out += "\x1b[?25l";
    hidden_ = 1;
  }
  const int rows = std::min(view.rows, clipRows_);
  const int cols = std::min(view.cols, clipCols_);
  if (view.cells != nullptr && view.changed != nullptr) {
    const int top = std::max(view.top, 0);
    const int bottom = std::min(view.bottom, rows - 1);
    const int left = std::max(view.left, 0);
    const int right = std::min(view.right, cols - 1);
    for (int r = top; r <= bottom; ++r) {
      for (int c = left; c <= right; ++c) {
        const auto at = static_cast<std::size_t>(r) * static_cast<std::size_t>(view.cols) +
                        static_cast<std::size_t>(c);
        if (!view.changed[at]) continue;
        const Cell& cell = view.cells[at];
        moveTo(r, c, out);
        if (cell.attr != attr_) {
          out += termColour(cell.attr);
          attr_ = cell.attr;
        }
        // The box flag needs nothing here: box glyphs are code page 437 bytes already.
        cp437AppendUtf8(out, cell.ch);
        // After the last column the terminal holds a pending wrap: its cursor column is
        // not one a later move may rely on.
        col_ = c + 1 < cols ? c + 1 : -1;
      }
    }
  }
  const bool onScreen =
      view.cursorRow >= 0 && view.cursorRow < rows && view.cursorCol >= 0 && view.cursorCol < cols;
  if (onScreen) moveTo(view.cursorRow, view.cursorCol, out);
  if (!view.cursorHidden && hidden_ != 0) {
    out += "\x1b[?25h";
    hidden_ = 0;
  }
}

}  // namespace tav
