// Refresh to terminal bytes: runs of changed cells, colours, the cursor.
#include "console/term_render.h"

#include <gtest/gtest.h>

#include <vector>

namespace tav {
namespace {

// A small screen of blank cells; set() changes a cell and marks it for the next view.
struct Fixture {
  int rows = 2;
  int cols = 4;
  std::vector<Cell> cells = std::vector<Cell>(8, kBlankCell);
  std::vector<std::uint8_t> changed = std::vector<std::uint8_t>(8, 0);
  int top = 0, left = 0, bottom = -1, right = -1;

  void set(int r, int c, char ch, std::uint8_t attr) {
    const auto at = static_cast<std::size_t>(r * cols + c);
    cells[at] = Cell{static_cast<std::uint8_t>(ch), attr, false};
    changed[at] = 1;
    if (top > bottom) {
      top = bottom = r;
      left = right = c;
    }
    top = std::min(top, r), bottom = std::max(bottom, r);
    left = std::min(left, c), right = std::max(right, c);
  }

  // The bytes of one refresh with the cursor given; the changed record is then cleared.
  std::string render(TermRenderer& t, int curRow, int curCol, bool hidden = false) {
    RefreshView v;
    v.rows = rows, v.cols = cols;
    v.cells = cells.data(), v.changed = changed.data();
    v.top = top, v.left = left, v.bottom = bottom, v.right = right;
    v.cursorRow = curRow, v.cursorCol = curCol, v.cursorHidden = hidden;
    std::string out;
    t.render(v, out);
    std::fill(changed.begin(), changed.end(), std::uint8_t{0});
    top = 0, left = 0, bottom = -1, right = -1;
    return out;
  }
};

TEST(TermRender, ChangedCellsInTwoColoursThenNothing) {
  Fixture f;
  TermRenderer t;
  f.set(0, 1, 'A', 0x07);
  f.set(1, 2, 'B', 0x1F);
  EXPECT_EQ(f.render(t, 1, 3),
            "\x1b[1;2H\x1b[0;39;49mA"
            "\x1b[2;3H\x1b[0;97;44mB"
            "\x1b[?25h");  // the cursor already stands at 1,3 after the B
  // Unchanged cells and an unmoved cursor produce nothing.
  EXPECT_EQ(f.render(t, 1, 3), "");
}

TEST(TermRender, RunsShareOneMoveAndOneColour) {
  Fixture f;
  TermRenderer t;
  f.set(0, 0, 'x', 0x4F);
  f.set(0, 1, 'y', 0x4F);
  f.set(0, 2, '\x99', 0x4F);
  EXPECT_EQ(f.render(t, 0, 0, true), "\x1b[?25l\x1b[1;1H\x1b[0;97;41mxy\xC3\x96\x1b[1;1H");
  // The colour stays selected from the last refresh.
  f.set(1, 0, 'z', 0x4F);
  EXPECT_EQ(f.render(t, 0, 0, true), "\x1b[2;1Hz\x1b[1;1H");
}

TEST(TermRender, LastColumnForgetsTheCursorColumn) {
  Fixture f;
  TermRenderer t;
  f.set(0, 3, 'e', 0x07);
  f.set(1, 0, 'f', 0x07);
  // After the last column the terminal's wrap is pending: the next cell gets a move.
  EXPECT_EQ(f.render(t, 1, 1), "\x1b[1;4H\x1b[0;39;49me\x1b[2;1Hf\x1b[?25h");
}

TEST(TermRender, CursorStyleAndPlace) {
  Fixture f;
  TermRenderer t;
  EXPECT_EQ(f.render(t, 0, 0), "\x1b[1;1H\x1b[?25h");
  EXPECT_EQ(f.render(t, 0, 0, true), "\x1b[?25l");
  EXPECT_EQ(f.render(t, 1, 2, true), "\x1b[2;3H");  // placed while hidden too
  EXPECT_EQ(f.render(t, 1, 2), "\x1b[?25h");
  // A cursor off the screen is not placed.
  EXPECT_EQ(f.render(t, 2, 0), "");
  EXPECT_EQ(f.render(t, -1, 0), "");
  EXPECT_EQ(f.render(t, 0, 4), "");
  // After text of the error stream moved it, the cursor is placed even where it was.
  EXPECT_EQ(f.render(t, 1, 2), "");
  t.forgetCursor();
  EXPECT_EQ(f.render(t, 1, 2), "\x1b[2;3H");
}

TEST(TermRender, TerminalSmallerThanTheScreenCutsRowsAndColumns) {
  Fixture f;
  TermRenderer t;
  t.setClip(1, 2);
  f.set(0, 0, 'a', 0x07);
  f.set(0, 1, 'b', 0x07);
  f.set(0, 2, 'c', 0x07);  // beyond the terminal's last column: not wrapped, not sent
  f.set(1, 0, 'd', 0x07);  // below its last row
  EXPECT_EQ(f.render(t, 1, 0), "\x1b[1;1H\x1b[0;39;49mab\x1b[?25h");
  // The cursor is placed only inside the terminal.
  EXPECT_EQ(f.render(t, 0, 2), "");
  EXPECT_EQ(f.render(t, 0, 1), "\x1b[1;2H");
  // Forgetting the terminal's state keeps its size.
  t.forgetAll();
  f.set(0, 3, 'e', 0x07);
  EXPECT_EQ(f.render(t, 0, 3), "\x1b[?25h");
}

TEST(TermRender, ColoursInAnsiOrder) {
  const struct {
    std::uint8_t attr;
    const char* sgr;
  } cases[] = {
      {0x07, "\x1b[0;39;49m"},   // the default: the terminal's own colours
      {0x00, "\x1b[0;30;40m"},   // black on black stays explicit
      {0x70, "\x1b[0;30;47m"},   // black on grey
      {0x4F, "\x1b[0;97;41m"},   // bright white on red
      {0x1F, "\x1b[0;97;44m"},   // bright white on blue
      {0x30, "\x1b[0;30;46m"},   // black on cyan
      {0x62, "\x1b[0;32;43m"},   // green on brown
      {0x8E, "\x1b[0;93;100m"},  // yellow on dark grey
      {0xF5, "\x1b[0;35;107m"},  // magenta on bright white
  };
  for (const auto& c : cases) EXPECT_EQ(termColour(c.attr), c.sgr) << int{c.attr};
}

}  // namespace
}  // namespace tav
