// Tests of the text screen: console write, scrolling, SETPOS, colours and the refresh record.
#include "console/screen.h"

#include <gtest/gtest.h>

#include "base/settings.h"
#include "console/test_console.h"

namespace tav {
namespace {

using testing::ConsoleTest;
using Rows = std::vector<std::string>;

// Drives the in-memory screen through its public calls and checks the rows, cells and cursor it
// then reports, or the views it hands to a refresh sink. SetUp gives each test of this fixture a
// blank screen of the default size, and a test that needs another size calls start again. The
// table tests restart the screen for each case, so no case sees the cells of the one before. The
// colour parser's test needs no screen and so stands outside the fixture.
class ScreenTest : public ConsoleTest {};

// The start cursor applies to bytes, not to prefill: it is set between the two writes, wherever
// prefill left the cursor.
struct WriteCase {
  const char* name;
  int rows, cols;
  int curRow, curCol;
  std::string prefill;  // written first from the top left
  std::string bytes;
  Rows expect;  // every row, blanks at the ends cut off
  int endRow, endCol;
};

// Two cases combine rules. From 7,9 on a 3 by 5 screen the cursor is pulled back to 2,4; z fills
// the last column, the wrap scrolls, and z ends in row 1 with the cursor at 2,0. From row -1, a
// and b are dropped, the line break moves to row 0, and c is stored there.
TEST_F(ScreenTest, ConsoleWritePlacesBytesByTheRules) {
  const WriteCase cases[] = {
      {"plain text", 3, 5, 0, 0, "", "ab", {"ab", "", ""}, 0, 2},
      {"exactly cols wraps at once", 3, 5, 0, 0, "", "abcde", {"abcde", "", ""}, 1, 0},
      {"wrap continues on the next row", 3, 5, 0, 0, "", "abcdefg", {"abcde", "fg", ""}, 1, 2},
      {"CR LF is one line break", 3, 5, 0, 0, "", "ab\r\ncd", {"ab", "cd", ""}, 1, 2},
      {"LF alone goes to column 0", 3, 5, 0, 0, "", "ab\ncd", {"ab", "cd", ""}, 1, 2},
      {"CR alone returns", 3, 5, 0, 0, "", "abc\rX", {"Xbc", "", ""}, 0, 1},
      {"CR CR LF", 3, 5, 0, 0, "", "a\r\r\nb", {"a", "b", ""}, 1, 1},
      {"BS blanks the cell it lands on", 3, 5, 0, 0, "", "abc\b", {"ab", "", ""}, 0, 2},
      {"BS at column 0 goes to the row above", 3, 5, 1, 0, "abcde", "\b", {"abcd", "", ""}, 0, 4},
      {"BS at the top left does nothing", 3, 5, 0, 0, "", "\bx", {"x", "", ""}, 0, 1},
      {"BEL stores nothing", 3, 5, 0, 0, "", "a\ab", {"ab", "", ""}, 0, 2},
      {"line break on the last row scrolls",
       3,
       5,
       2,
       0,
       "aa\r\nbb\r\ncc",
       "\r\ndd",
       {"bb", "cc", "dd"},
       2,
       2},
      {"wrap on the last row scrolls",
       3,
       5,
       2,
       0,
       "aa\r\nbb\r\n",
       "ccccc",
       {"bb", "ccccc", ""},
       2,
       0},
      {"cursor below and right is pulled back", 3, 5, 7, 9, "", "z", {"", "    z", ""}, 2, 0},
      {"cursor above the screen stores nothing", 3, 5, -1, 0, "", "ab\r\nc", {"c", "", ""}, 0, 1},
      {"NUL and high bytes are data",
       3,
       5,
       0,
       0,
       "",
       std::string("\0\x99", 2),
       {std::string("\0\x99", 2), "", ""},
       0,
       2},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    start(c.rows, c.cols);
    scrWrite(c.prefill);
    scrSetCursor(c.curRow, c.curCol);
    scrWrite(c.bytes);
    EXPECT_EQ(rows(0, c.rows - 1), c.expect);
    EXPECT_EQ(scrCursorRow(), c.endRow);
    EXPECT_EQ(scrCursorCol(), c.endCol);
  }
}

TEST_F(ScreenTest, WrittenCellsTakeTheCurrentColourAndScrollClearsInIt) {
  start(3, 5);
  scrSetColour(0x1E);
  // The first two line breaks reach row 2 and the third scrolls once, which pushes "ab" off the
  // top.
  scrWrite("ab\r\n\r\n\r\n");
  // "ab" went off the top; the rows vacated at the bottom are blanks in 0x1E.
  EXPECT_EQ(rows(0, 2), (Rows{"", "", ""}));
  // Row 2 is the row to check, since the single scroll cleared only that one; rows 0 and 1 hold
  // blanks from the start.
  EXPECT_EQ(scrCell(2, 0).attr, 0x1E);
  scrSetCursor(0, 0);
  scrWrite("q");
  EXPECT_EQ(scrCell(0, 0), (Cell{'q', 0x1E, false}));
}

TEST_F(ScreenTest, StartTakesTheColourSettingsFirstPair) {
  // Must be set before start, which reads the setting. W+ is 7 + 8 = 15 and B is 1, giving 0x1F;
  // the second pair is ignored.
  settings().colour = "W+/B,N/W";
  start(2, 2);
  EXPECT_EQ(scrColour(), 0x1F);
  settings().colour = "nonsense";
  start(2, 2);
  EXPECT_EQ(scrColour(), kClearColour);
}

// Letters add up in either order: G 2 and R 4 make 6, "+" adds 8, so "GR+/B" is 0x1E. In "W/R*"
// the star raises the background from 4 to 12, giving 0xC7. An empty first pair fails even when a
// valid pair follows.
TEST(ScreenColour, ParsesColourStrings) {
  struct Case {
    const char* spec;
    int attr;  // -1: not a colour
  } const cases[] = {
      {"W/N", 0x07},   {"W/N,N/W,N/N,N/N,N/W", 0x07},
      {"W+/R", 0x4F},  {"W+/B", 0x1F},
      {"w+/r", 0x4F},  {"N/W", 0x70},
      {"GR+/B", 0x1E}, {"RG+/B", 0x1E},
      {"BG/N", 0x03},  {"+W/R", 0x4F},
      {"W/R*", 0xC7},  {"7/1", 0x17},
      {"15/4", 0x4F},  {"W", 0x07},
      {"", -1},        {"Q/N", -1},
      {"16/0", -1},    {",W/N", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spec);
    const std::optional<std::uint8_t> got = scrParseColour(c.spec);
    if (c.attr < 0) {
      EXPECT_FALSE(got.has_value());
    } else {
      // Stops the test here, because reading an empty optional below would be undefined.
      ASSERT_TRUE(got.has_value());
      EXPECT_EQ(*got, c.attr);
    }
  }
}

TEST_F(ScreenTest, ScrollMovesAndClearsARectangle) {
  struct Case {
    const char* name;
    // An empty Value is not a number, so {} stands for an argument left out.
    Value top, left, bottom, right, vert, horiz;
    Rows expect;
  } const cases[] = {
      {"no arguments clears all", {}, {}, {}, {}, {}, {}, {"", "", "", ""}},
      {"up one", {}, {}, {}, {}, 1, 0, {"efgh", "ijkl", "mnop", ""}},
      {"down one", {}, {}, {}, {}, -1, 0, {"", "abcd", "efgh", "ijkl"}},
      {"left one", {}, {}, {}, {}, 0, 1, {"bcd", "fgh", "jkl", "nop"}},
      {"right one", {}, {}, {}, {}, 0, -1, {" abc", " efg", " ijk", " mno"}},
      {"inner rectangle cleared", 1, 1, 2, 2, 0, 0, {"abcd", "e  h", "i  l", "mnop"}},
      {"inner rectangle up", 1, 1, 2, 2, 1, 0, {"abcd", "ejkh", "i  l", "mnop"}},
      {"count as tall as the rectangle clears", 1, 1, 2, 2, 2, 0, {"abcd", "e  h", "i  l", "mnop"}},
      {"edges clamped into the screen", -5, 2, 99, 99, 0, 0, {"ab", "ef", "ij", "mn"}},
      {"top below bottom does nothing", 3, 0, 1, 3, 0, 0, {"abcd", "efgh", "ijkl", "mnop"}},
      {"non-numbers take defaults", "x", {}, {}, {}, {}, {}, {"", "", "", ""}},
  };
  // For "inner rectangle up" the rectangle holds fg over jk; jk moves to row 1 and row 2 is
  // cleared, giving "ejkh" and "i  l" while the outer columns stay.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    start(4, 4);
    for (int r = 0; r < 4; ++r)
      scrPutText(r, 0, std::string("abcdefghijklmnop").substr(static_cast<std::size_t>(r) * 4, 4),
                 0x07);
    // Set away from the origin to show that SCROLL leaves the cursor alone.
    scrSetCursor(1, 1);
    SCROLL(c.top, c.left, c.bottom, c.right, c.vert, c.horiz);
    EXPECT_EQ(rows(0, 3), c.expect);
    EXPECT_EQ(scrCursorRow(), 1);
    EXPECT_EQ(scrCursorCol(), 1);
  }
}

TEST_F(ScreenTest, SetposMovesOnlyForTwoNumbersAndReturnsTheFirst) {
  EXPECT_EQ(SETPOS(3, 4), Value(3));
  EXPECT_EQ(scrCursorRow(), 3);
  EXPECT_EQ(scrCursorCol(), 4);
  // The first argument comes back even when the cursor does not move.
  EXPECT_EQ(SETPOS("a", 9), Value("a"));
  EXPECT_EQ(SETPOS(9, Value()), Value(9));
  EXPECT_EQ(scrCursorRow(), 3);
  EXPECT_EQ(scrCursorCol(), 4);
  SETPOS(-2, 500);  // no clamping
  EXPECT_EQ(scrCursorRow(), -2);
  EXPECT_EQ(scrCursorCol(), 500);
  EXPECT_EQ(MAXROW(), 24);
  EXPECT_EQ(MAXCOL(), 79);
}

// Of the calls in the first half, scrWrite, scrRefresh and SETPOS each refresh; scrSetCursor and
// scrPutText do not, hence three views.
TEST_F(ScreenTest, RefreshHandsOverOnlyTheChangedCellsOnce) {
  struct Seen {
    int top, left, bottom, right, changedCount, cursorRow, cursorCol;
    bool hidden;
  };
  std::vector<Seen> seen;
  // Declared after seen, so it is destroyed first and the sink's reference to seen stays valid.
  ScopedHook refreshes(scrSetRefreshSink, [&](const RefreshView& v) {
    int changed = 0;
    // Counts over the whole screen, not just the reported rectangle, so a stray mark outside it
    // would show.
    for (int i = 0; i < v.rows * v.cols; ++i) changed += v.changed[i];
    seen.push_back(
        {v.top, v.left, v.bottom, v.right, changed, v.cursorRow, v.cursorCol, v.cursorHidden});
  });
  scrSetCursor(2, 3);
  scrWrite("ab");
  scrPutText(4, 1, "x", 0x07);
  scrRefresh();
  SETPOS(0, 0);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].top, 2);
  EXPECT_EQ(seen[0].left, 3);
  EXPECT_EQ(seen[0].bottom, 2);
  EXPECT_EQ(seen[0].right, 4);
  EXPECT_EQ(seen[0].changedCount, 2);
  EXPECT_EQ(seen[0].cursorCol, 5);
  EXPECT_EQ(seen[1].changedCount, 1);
  EXPECT_EQ(seen[1].top, 4);
  EXPECT_EQ(seen[1].left, 1);
  EXPECT_EQ(seen[2].changedCount, 0);
  // An empty rectangle, top below bottom, is how a view says that no cell changed.
  EXPECT_GT(seen[2].top, seen[2].bottom);

  // Held back while the display nesting count is raised; lowering it to 0 shows all.
  seen.clear();
  scrDispBegin();
  scrDispBegin();
  scrWrite("abc");
  SCROLL(1, 1, 1, 1);
  scrSetCursorHidden(true);
  scrDispEnd();
  EXPECT_TRUE(seen.empty());
  scrDispEnd();
  ASSERT_EQ(seen.size(), 1u);
  // Three cells from "abc" plus cell 1,1, which counts as changed although it held no text before
  // the clear. The rectangle spans both, so it reaches column 2 and row 1.
  EXPECT_EQ(seen[0].changedCount, 4);
  EXPECT_EQ(seen[0].right, 2);
  EXPECT_EQ(seen[0].bottom, 1);
  EXPECT_TRUE(seen[0].hidden);
}

TEST_F(ScreenTest, LongTextIsShownEvery512StoredBytes) {
  // One row wide enough for all 1030 bytes, so nothing wraps and the view's right edge is the
  // index of the last byte stored.
  start(1, 2000);
  std::vector<int> shownUpTo;
  ScopedHook refreshes(scrSetRefreshSink,
                       [&](const RefreshView& v) { shownUpTo.push_back(v.right); });
  scrWrite(std::string(1030, 'a'));
  EXPECT_EQ(shownUpTo, (std::vector<int>{511, 1023, 1029}));
}

TEST_F(ScreenTest, SaveFillRestoreClipToTheScreen) {
  start(3, 4);
  scrPutText(0, 0, "abcd", 0x07);
  scrPutText(1, 0, "efgh", 0x07);
  scrPutText(2, 0, "ijkl", 0x07);
  const std::vector<Cell> before = allCells();
  // Clips to rows 0..2 and columns 2..3, hence 6 cells.
  const ScreenRect saved = scrSave(-1, 2, 5, 9);
  EXPECT_EQ(saved.cells.size(), 6u);
  scrFill(-1, 2, 5, 9, '#', 0x4F);
  EXPECT_EQ(rows(0, 2), (Rows{"ab##", "ef##", "ij##"}));
  EXPECT_EQ(scrCell(1, 3).attr, 0x4F);
  scrPutText(1, 2, "XYZ", 0x1F);  // the Z falls off the right edge
  EXPECT_EQ(rows(1, 1), (Rows{"efXY"}));
  scrRestore(saved);
  // Compares colours as well as characters; X and Y lie inside the saved rectangle, so they are
  // undone too.
  EXPECT_EQ(allCells(), before);
}

TEST_F(ScreenTest, LoadTakesAReadBackImage) {
  ScreenImage image;
  image.rows = 2;
  image.cols = 3;
  // Cells run row by row: index 3, the one in 0x1F, is row 1, column 0.
  image.cells = {Cell{'a', 0x07, false}, Cell{'b', 0x07, false}, Cell{'c', 0x07, false},
                 Cell{'d', 0x1F, false}, Cell{'e', 0x07, false}, Cell{'f', 0x07, false}};
  image.cursorRow = 1;
  image.cursorCol = 2;
  scrLoad(image);
  EXPECT_EQ(MAXROW(), 1);
  EXPECT_EQ(MAXCOL(), 2);
  EXPECT_EQ(rows(0, 1), (Rows{"abc", "def"}));
  EXPECT_EQ(scrCell(1, 0).attr, 0x1F);
  EXPECT_EQ(scrCursorCol(), 2);
}

}  // namespace
}  // namespace tav
