// Tests of the alert box: layout, place and colours, keys and clicks, the screen put back.
#include "console/alert.h"

#include <gtest/gtest.h>

#include "base/error.h"
#include "console/test_console.h"

namespace tav {
namespace {

using testing::ConsoleTest;
using Rows = std::vector<std::string>;

// The longest test line, "Error DBFNTX/1004  Create error: temp.dbf", has 41 characters, which is
// where the 45-column box of the tests comes from: 41 plus two blanks on each side. Changing this
// text moves nearly every row and column number used below.
const char* const kWorkedMessage = "Error DBFNTX/1004  Create error: temp.dbf;(DOS Error 5)";
const Array kQuitRetryDefault = {"Quit", "Retry", "Default"};

// n must not be negative: the cast would turn it into a huge size and the string constructor would
// throw.
std::string rep(char c, int n) { return std::string(static_cast<std::size_t>(n), c); }

// What the screen showed while the box was up: rows 9..14, columns 17..61 of it.
struct Shown {
  Rows text;
  std::vector<std::vector<std::uint8_t>> attr;
  bool hidden = false;
  Cell outside[4] = {};  // the cells just outside the box's corners
};

// Reads the screen while ALERT is still waiting, so it has to be called from inside the key
// source. The fixed rows and columns fit only the worked message and its three options on 25 rows
// by 80 columns.
Shown snapshot() {
  Shown s;
  for (int r = 9; r <= 14; ++r) {
    s.text.push_back(scrRowText(r).substr(17, 45));
    std::vector<std::uint8_t> a;
    for (int c = 17; c <= 61; ++c) a.push_back(scrCell(r, c).attr);
    s.attr.push_back(a);
  }
  s.hidden = scrCursorHidden();
  // One neighbour above, below, left and right of the box, so a box drawn one row or column too
  // large overwrites at least one of them.
  s.outside[0] = scrCell(8, 17);
  s.outside[1] = scrCell(15, 61);
  s.outside[2] = scrCell(9, 16);
  s.outside[3] = scrCell(14, 62);
  return s;
}

// Tests drive the box in two ways: they fill keys and clicks in advance, or they hook keySetSource
// to run code at the moment ALERT asks for a key.
class AlertTest : public ConsoleTest {
 protected:
  // A screen with something on every row, so that what the box covers is known.
  void SetUp() override {
    ConsoleTest::SetUp();
    for (int r = 0; r < scrRows(); ++r) {
      // Row r holds the letter 'a' + r in attribute r, so a covered cell put back on the wrong row
      // differs in both character and colour.
      scrPutText(r, 0, std::string(80, static_cast<char>('a' + r)), static_cast<std::uint8_t>(r));
    }
    // A position outside the box and away from the origin, so that a cursor left behind or reset
    // to 0,0 is noticed.
    scrSetCursor(3, 7);
  }
};

TEST_F(AlertTest, WorkedExampleOn80By25) {
  const std::vector<Cell> before = allCells();
  std::vector<Shown> shown;
  // The first read sees Quit selected and moves right; the second sees Retry selected and accepts
  // it. Each snapshot is taken before its key is answered, so it shows the state the previous key
  // left.
  ScopedHook source(keySetSource, [&](int mask) {
    EXPECT_EQ(mask, kEventAllKeysAndMouse);
    shown.push_back(snapshot());
    return shown.size() == 1 ? kKeyRight : kKeyEnter;
  });
  EXPECT_EQ(ALERT(kWorkedMessage, kQuitRetryDefault), Value(2));
  ASSERT_EQ(shown.size(), 2u);

  // Two message lines plus four rows make six, centred on 25 rows at (25 - 6) / 2 = 9. The options
  // stand in the fifth row, which is screen row 13.
  const Rows box = {
      rep(' ', 45),
      "  Error DBFNTX/1004  Create error: temp.dbf  ",
      rep(' ', 16) + "(DOS Error 5)" + rep(' ', 16),
      rep(' ', 45),
      rep(' ', 9) + " Quit    Retry    Default " + rep(' ', 10),
      rep(' ', 45),
  };
  EXPECT_EQ(shown[0].text, box);
  EXPECT_TRUE(shown[0].hidden);
  // Red everywhere in the box, blue under the selected option and its two blanks.
  for (int r = 0; r < 6; ++r) {
    for (int c = 0; c < 45; ++c) {
      // Screen columns less the box's left edge: " Quit " covers columns 26 to 31, which are 9 to
      // 14 inside the box. The two columns up to " Retry " at 34 keep the box colour.
      const bool quit = r == 4 && c >= 26 - 17 && c <= 31 - 17;
      const bool retry = r == 4 && c >= 34 - 17 && c <= 40 - 17;
      EXPECT_EQ(shown[0].attr[r][c], quit ? kAlertSelected : kAlertColour) << r << "," << c;
      EXPECT_EQ(shown[1].attr[r][c], retry ? kAlertSelected : kAlertColour) << r << "," << c;
    }
  }
  EXPECT_EQ(shown[0].outside[0], (Cell{'i', 8, false}));
  EXPECT_EQ(shown[0].outside[1], (Cell{'p', 15, false}));
  EXPECT_EQ(shown[0].outside[2], (Cell{'j', 9, false}));
  EXPECT_EQ(shown[0].outside[3], (Cell{'o', 14, false}));

  EXPECT_EQ(allCells(), before);
  EXPECT_EQ(scrCursorRow(), 3);
  EXPECT_EQ(scrCursorCol(), 7);
  EXPECT_FALSE(scrCursorHidden());
}

// Every case opens a new alert, so the selection starts on Quit each time. A letter chooses its
// option at once, wherever the selection stands, while Enter and Space take the selected one.
TEST_F(AlertTest, KeysAndClicksChooseOptions) {
  struct Case {
    const char* name;
    std::vector<int> keys;
    // Row and column for each kMouseLeftDown in keys, in the same order; other mouse codes take no
    // entry.
    std::vector<std::pair<int, int>> clicks;
    int chosen;
  } const cases[] = {
      {"Enter takes the first", {kKeyEnter}, {}, 1},
      {"Space takes the selected", {kKeyRight, ' '}, {}, 2},
      {"Esc", {kKeyRight, kKeyEsc}, {}, 0},
      {"Tab twice", {kKeyTab, kKeyTab, kKeyEnter}, {}, 3},
      {"Right from the last wraps", {kKeyRight, kKeyRight, kKeyRight, kKeyEnter}, {}, 1},
      {"Left from the first wraps", {kKeyLeft, kKeyEnter}, {}, 3},
      {"Shift+Tab", {kKeyShiftTab, kKeyShiftTab, kKeyEnter}, {}, 2},
      {"letter r", {'r'}, {}, 2},
      {"letter D", {'D'}, {}, 3},
      {"letter q", {kKeyRight, 'q'}, {}, 1},
      {"other keys change nothing",
       {'x', '1', kKeyF1, kKeyUp, kKeyHome, kMouseMove, kMouseLeftUp, kMouseRightDown, kKeyEnter},
       {},
       1},
      {"click on Quit's text", {kMouseLeftDown}, {{13, 27}}, 1},
      {"click on Retry's last letter", {kMouseLeftDown}, {{13, 39}}, 2},
      {"click on Default's first letter", {kMouseLeftDown}, {{13, 44}}, 3},
      {"clicks beside the texts change nothing",
       {kKeyRight, kMouseLeftDown, kMouseLeftDown, kMouseLeftDown, kMouseLeftDown, kKeyEnter},
       {{13, 26}, {13, 31}, {13, 40}, {12, 35}},
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    keys.assign(c.keys.begin(), c.keys.end());
    clicks.assign(c.clicks.begin(), c.clicks.end());
    EXPECT_EQ(ALERT(kWorkedMessage, kQuitRetryDefault), Value(c.chosen));
    // A key left over would mean that the alert closed before the key meant to close it.
    EXPECT_TRUE(keys.empty());
    EXPECT_TRUE(clicks.empty());
  }
}

// The exception leaves from the second key wait, after the selection has been redrawn, so cells
// and cursor can come back only through clean-up during unwinding.
TEST_F(AlertTest, ScreenIsPutBackWhenTheRunEndsInside) {
  const std::vector<Cell> before = allCells();
  int reads = 0;
  ScopedHook source(keySetSource, [&](int) -> int {
    if (++reads == 1) return kKeyRight;
    throw RunEnd{};
  });
  EXPECT_THROW(ALERT(kWorkedMessage, kQuitRetryDefault), RunEnd);
  EXPECT_EQ(allCells(), before);
  EXPECT_EQ(scrCursorRow(), 3);
  EXPECT_FALSE(scrCursorHidden());
}

TEST_F(AlertTest, CancelInsideLeavesTheTraceWholeAfterWhatTheBoxCovered) {
  const std::vector<Cell> before = allCells();
  keys = {kKeyRight, kKeyAltC};
  EXPECT_THROW(ALERT(kWorkedMessage, kQuitRetryDefault), RunEnd);
  EXPECT_EQ(errText, "\r\nCancelled at: INKEY (0)\r\nALERT (0)\r\n");
  // The box came down before the trace went out, which starts from the cursor the box
  // had saved, and nothing was put back over the trace afterwards.
  const std::vector<Cell> after = allCells();
  // Rows 6 and below, where the box stood, must match the old screen; the rows above are left out
  // because the trace writes there.
  EXPECT_TRUE(std::equal(after.begin() + 6 * 80, after.end(), before.begin() + 6 * 80));
  // From the saved cursor at 3,7 the first line break leads to row 4, column 0. The trace
  // overwrites without clearing: 23 characters of text leave 57 of the row's old 'e'.
  EXPECT_EQ(rows(4, 5),
            (Rows{"Cancelled at: INKEY (0)" + rep('e', 57), "ALERT (0)" + rep('f', 71)}));
  EXPECT_EQ(scrCursorRow(), 6);
  EXPECT_EQ(scrCursorCol(), 0);
  EXPECT_FALSE(scrCursorHidden());
  // No saved area may remain, or a later restore could paint old cells over the trace.
  EXPECT_EQ(scrCoverCount(), 0);
}

TEST_F(AlertTest, EndedInputChoosesTheSelectedOption) {
  keys = {kKeyRight, kKeyInputEnded};
  EXPECT_EQ(ALERT(kWorkedMessage, kQuitRetryDefault), Value(2));
  // A new alert starts on the first option, so the next end of input is Quit.
  keys = {kKeyInputEnded};
  EXPECT_EQ(ALERT(kWorkedMessage, kQuitRetryDefault), Value(1));
  start(4, 40);  // the plain form takes it as its first option
  keys = {kKeyInputEnded};
  EXPECT_EQ(ALERT("Stop?", Array{"No", "Yes"}), Value(1));
}

// Key letters are compared without regard to case: "start" gets none because "Stop" already took
// s. A trailing semicolon adds an empty message line.
TEST(AlertPlainBlock, MessageLinesThenOptionsWithTheirKeys) {
  const struct {
    const char* name;
    std::string message;
    std::vector<std::string> options;
    std::string block;
  } cases[] = {
      {"worked example",
       kWorkedMessage,
       {"Quit", "Retry", "Default"},
       "Error DBFNTX/1004  Create error: temp.dbf\n(DOS Error 5)\nQuit (q)  Retry (r)  Default "
       "(d)\n"},
      {"one line, one option", "Done", {"Ok"}, "Done\nOk (o)\n"},
      {"a letter taken already shows no key",
       "Go;",
       {"Stop", "start", "Again"},
       "Go\n\nStop (s)  start  Again (a)\n"},
      {"empty message", "", {"Quit"}, "\nQuit (q)\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(alertPlainBlock(c.message, c.options), c.block) << c.name;
}

TEST_F(AlertTest, MessageThatIsNotTextGivesNothing) {
  const std::vector<Cell> before = allCells();
  EXPECT_TRUE(ALERT(Value(5), kQuitRetryDefault).isNil());
  EXPECT_TRUE(ALERT(Value(), kQuitRetryDefault).isNil());
  EXPECT_EQ(allCells(), before);
  // A message that isn't text is turned away before anything is drawn or any key is awaited.
  EXPECT_EQ(keyReads, 0);
}

TEST_F(AlertTest, UnusableOptionsGiveOk) {
  Rows row;
  // Row 13 holds the options here as well: one message line makes a five-row box from row 10. The
  // 'o' then picks the substitute option by its letter.
  ScopedHook source(keySetSource, [&](int) {
    row = {scrRowText(13).substr(30, 20)};
    return 'o';
  });
  // A number, an empty text and nil are all unusable as options, and with none left a single "Ok"
  // takes their place.
  EXPECT_EQ(ALERT("Hello", Array{Value(1), "", Value()}), Value(1));
  // One short line is widened by 4: inner width 9, box from column 33, "Ok" from 37.
  EXPECT_EQ(row, (Rows{"nnn" + rep(' ', 4) + " Ok " + rep(' ', 5) + "nnnn"}));
}

TEST(AlertWrap, BreaksLinesAtBlanksOrCutsHard) {
  const auto words = [](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += i ? " aaaa" : "aaaa";
    return s;
  };
  struct Case {
    const char* name;
    std::string message;
    Rows lines;
  } const cases[] = {
      {"short", "short", {"short"}},
      {"empty", "", {""}},
      {"semicolons break", "a;b;", {"a", "b", ""}},
      {"last blank within three quarters", words(15), {words(11), words(4)}},
      {"blank exactly at three quarters",
       rep('x', 57) + " " + rep('y', 10),
       {rep('x', 57), rep('y', 10)}},
      {"dropped blank at the end leaves no empty line", rep('x', 57) + " ", {rep('x', 57)}},
      {"first blank beyond three quarters",
       rep('x', 60) + " y " + rep('z', 20),
       {rep('x', 60), "y " + rep('z', 20)}},
      {"hard cut at cols - 4", rep('x', 160), {rep('x', 76), rep('x', 76), rep('x', 8)}},
      {"blank past the widest width is too late", rep('x', 77) + " y", {rep('x', 76), "x y"}},
      {"leading blank of the message never breaks",
       " " + rep('x', 80),
       {" " + rep('x', 75), rep('x', 5)}},
      {"each semicolon line wraps alone", "a;" + words(15), {"a", words(11), words(4)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(alertWrap(c.message, 80), c.lines);
  }
}

TEST(AlertLayoutTest, WidensCapsAndCentres) {
  // The worked example.
  AlertLayout lay = alertLayout("Error DBFNTX/1004  Create error: temp.dbf;(DOS Error 5)",
                                {"Quit", "Retry", "Default"}, 25, 80);
  // Each option counts its length plus 4: 8 + 9 + 11 = 28. The message line of 41 is wider and
  // sets the inner width.
  EXPECT_EQ(lay.optionWidth, 28);
  EXPECT_EQ(lay.innerWidth, 41);
  EXPECT_EQ((std::vector<int>{lay.top, lay.left, lay.bottom, lay.right}),
            (std::vector<int>{9, 17, 14, 61}));
  EXPECT_EQ(lay.optionCols, (std::vector<int>{26, 34, 43}));

  // One line a little short of three quarters is widened only up to it.
  lay = alertLayout(rep('x', 55), {"Ok"}, 25, 80);
  // 55 + 4 would be 59, so the limit of 57 applies.
  EXPECT_EQ(lay.innerWidth, 57);
  // Two lines are never widened.
  lay = alertLayout("abc;de", {"Ok"}, 25, 80);
  // The longest line has 3 characters, so the option width of 2 + 4 decides.
  EXPECT_EQ(lay.innerWidth, 6);
  // The option width stops at cols - 4.
  lay = alertLayout("x", {"Alpha", "Bravo", "Charlie"}, 10, 20);
  // The options ask for 9 + 9 + 11 = 29; the cap of 16 plus the 4 border columns fills all 20,
  // hence left 0.
  EXPECT_EQ(lay.optionWidth, 16);
  EXPECT_EQ(lay.left, 0);
  // Lines beyond rows - 4 are cut.
  lay = alertLayout("1;2;3;4;5", {"Ok"}, 6, 20);
  EXPECT_EQ(lay.lines, (Rows{"1", "2"}));
  EXPECT_EQ(lay.top, 0);
  EXPECT_EQ(lay.bottom, 5);
}

TEST_F(AlertTest, SmallScreenAsksInPlainText) {
  // Each size leaves nothing inside a box in one direction, as the border alone takes 4 rows or 4
  // columns.
  for (const auto& [rowsN, colsN] : {std::pair{4, 40}, std::pair{25, 4}}) {
    SCOPED_TRACE(colsN);
    start(rowsN, colsN);
    // The plain form has no selection, so Enter is passed over like 'x', and only the letter
    // answers and is echoed.
    keys = {'x', kKeyEnter, 'r'};
    EXPECT_EQ(ALERT("Full;Again", Array{"Quit", "Retry"}), Value(2));
    std::string all;
    // The bar marks the row ends, so the expected text also pins down where a narrow screen wraps.
    for (const std::string& row : rows(0, rowsN - 1)) all += row + "|";
    // On 4 columns "Full" fills its row, so the line break after it leaves one empty.
    EXPECT_NE(
        all.find(colsN == 40 ? "Full|Again (Quit, Retry) r|" : "Full||Agai|n (Q|uit,| Ret|ry)|r|"),
        std::string::npos)
        << all;
  }
  start(4, 40);
  keys = {kKeyEsc};
  EXPECT_EQ(ALERT("Sure?", Array{"Yes"}), Value(0));
}

}  // namespace
}  // namespace tav
