// The in-memory text screen: one record behind one accessor, console write, scrolling, refresh.
#include "console/screen.h"
#include "console/screen_testing.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "base/settings.h"
#include "console/console_state.h"

namespace tav {
namespace {

// Console write refreshes at least this often, so a long text shows as it goes.
constexpr int kFlushEvery = 512;

// The control bytes console write acts on; every other byte is shown as a character.
constexpr std::uint8_t kBell = 7;
constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kCarriageReturn = 13;

// Every run starts with a blank screen of the default size, so that one is made once and
// copied as a block; a screen of another size comes only from an image, and is filled.
void fillBlank(std::vector<Cell>& cells, int rows, int cols) {
  if (rows == kScreenDefaultRows && cols == kScreenDefaultCols) {
    static const std::vector<Cell> kDefaultBlank(
        static_cast<std::size_t>(kScreenDefaultRows) * kScreenDefaultCols, kBlankCell);
    cells = kDefaultBlank;
    return;
  }
  cells.assign(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols), kBlankCell);
}

// Rebuilds size, cells, change marks and cursor from the image. Colour, cursor hiding, display
// count and covers are left as they were, which is what sets scrLoad apart from scrStart. An image
// without a positive size gives a blank default screen.
void build(Screen& s, const ScreenImage& image) {
  const bool sized = image.rows > 0 && image.cols > 0;
  s.rows = sized ? image.rows : kScreenDefaultRows;
  s.cols = sized ? image.cols : kScreenDefaultCols;
  const std::size_t n = static_cast<std::size_t>(s.rows) * static_cast<std::size_t>(s.cols);
  fillBlank(s.cells, s.rows, s.cols);
  // An image with too few cells leaves the rest blank; surplus cells are dropped.
  if (sized) std::copy_n(image.cells.begin(), std::min(n, image.cells.size()), s.cells.begin());
  s.changed.assign(n, 0);
  // Bottom above top means "nothing changed": put tests for it to start a new rectangle, and the
  // clearing loop in scrRefresh then runs zero times.
  s.chTop = 0, s.chLeft = 0, s.chBottom = -1, s.chRight = -1;
  s.curRow = image.cursorRow;
  s.curCol = image.cursorCol;
}

Screen& scr() { return consoleState().screen; }

bool inside(const Screen& s, int row, int col) {
  return row >= 0 && row < s.rows && col >= 0 && col < s.cols;
}

// Cells lie row by row: with 80 columns, row 2, column 5 is index 165.
std::size_t at(const Screen& s, int row, int col) {
  return static_cast<std::size_t>(row) * static_cast<std::size_t>(s.cols) +
         static_cast<std::size_t>(col);
}

// REQUIRES: the position is inside the screen.
void put(Screen& s, int row, int col, Cell cell) {
  const std::size_t i = at(s, row, col);
  s.cells[i] = cell;
  // A cell already marked lies inside the change rectangle, so the bounds need no widening.
  if (s.changed[i]) return;
  s.changed[i] = 1;
  if (s.chTop > s.chBottom) {
    s.chTop = s.chBottom = row;
    s.chLeft = s.chRight = col;
    return;
  }
  s.chTop = std::min(s.chTop, row);
  s.chBottom = std::max(s.chBottom, row);
  s.chLeft = std::min(s.chLeft, col);
  s.chRight = std::max(s.chRight, col);
}

Cell blank(const Screen& s) { return Cell{kClearChar, s.colour, false}; }

// One colour of a pair: letters adding up colour bits, or a number.
std::optional<int> parseColourPart(std::string_view part, bool& bright, bool& blink) {
  // Letters are ORed together, so "GR" gives 2|4 = 6. The result stays within 0 to 15, while '+'
  // and '*' only set the caller's flags.
  int value = 0;
  bool number = false;
  for (char c : part) {
    switch (c) {
      case 'N':
      case 'n':
      case ' ':
        break;
      case 'B':
      case 'b':
        value |= 1;
        break;
      case 'G':
      case 'g':
        value |= 2;
        break;
      case 'R':
      case 'r':
        value |= 4;
        break;
      case 'W':
      case 'w':
        value |= 7;
        break;
      case '+':
        bright = true;
        break;
      case '*':
        blink = true;
        break;
      default:
        if (c < '0' || c > '9') return std::nullopt;
        // The first digit discards bits gathered from letters before it; later digits extend the
        // number, so "12" goes 1, then 12. Checking the limit at each digit also keeps the value
        // from overflowing.
        value = (number ? value * 10 : 0) + (c - '0');
        number = true;
        if (value > 15) return std::nullopt;
    }
  }
  return value;
}

// The flush point of console write: scrolls the excess rows away, then refreshes.
void flush(Screen& s) {
  // scrWrite calls this after each row step, so the cursor is at most one row too low: on 25 rows,
  // row 25 scrolls by 1 and becomes row 24. The scroll happens even while scrDispBegin holds the
  // refresh back.
  if (s.curRow > s.rows - 1) {
    const int excess = s.curRow - (s.rows - 1);
    scrScroll(0, 0, s.rows - 1, s.cols - 1, excess, 0);
    s.curRow = s.rows - 1;
    s.curCol = 0;
  }
  scrRefresh();
}

// BS: one column back, across the start of a row, blanking the cell it lands on.
// Returns whether the cursor moved.
bool backSpace(Screen& s) {
  if (s.curCol > 0) {
    --s.curCol;
  } else if (s.curRow > 0) {
    --s.curRow;
    s.curCol = s.cols - 1;
  } else {
    return false;
  }
  // The row can still be negative here, since scrWrite leaves a cursor above the screen where it
  // is.
  if (inside(s, s.curRow, s.curCol)) put(s, s.curRow, s.curCol, blank(s));
  return true;
}

}  // namespace

// Reads only the first pair, up to a comma. Without a slash the background is 0; an empty pair or
// an unknown character gives nullopt.
std::optional<std::uint8_t> scrParseColour(std::string_view spec) {
  spec = spec.substr(0, spec.find(','));
  if (spec.empty()) return std::nullopt;
  const std::size_t slash = spec.find('/');
  bool bright = false;
  bool blink = false;
  const std::optional<int> fg = parseColourPart(spec.substr(0, slash), bright, blink);
  const std::optional<int> bg = slash == std::string_view::npos
                                    ? std::optional<int>(0)
                                    : parseColourPart(spec.substr(slash + 1), bright, blink);
  if (!fg || !bg) return std::nullopt;
  // Brightness and blink count from either side of the slash, but '+' raises the foreground and
  // '*' the background. "GR+/B*" gives foreground 6|8 = 14 and background 1|8 = 9, so 0x9E.
  const int attr = ((*bg | (blink ? 8 : 0)) << 4) | (*fg | (bright ? 8 : 0));
  return static_cast<std::uint8_t>(attr);
}

Screen::Screen(const ScreenImage& image) { build(*this, image); }

// Replaces the whole record, so covers and an open display count from before are gone. A colour
// setting that cannot be parsed falls back to kClearColour.
void scrStart(const ScreenImage& image) {
  Screen s(image);
  s.colour = scrParseColour(settings().colour).value_or(kClearColour);
  scr() = std::move(s);
}

// On failure the screen record is untouched and the caller decides what follows; runStart makes it
// a fatal error.
bool scrOpen(std::string& failText) {
  ScreenImage image;
  if (!bindStart(image, failText)) return false;
  scrStart(image);
  scrRefresh();
  return true;
}

// Drops every open scrDispBegin, so the last state is shown even if a run ends inside a held
// display. An scrDispEnd that comes later finds the count at 0 and does nothing.
void scrFlush() {
  // Before the console starts the refresh reaches no device: the binding's calls before
  // its start do nothing.
  scr().dispCount = 0;
  scrRefresh();
}

// The flush has to come while the binding is still started. runEnd repeats these steps itself when
// it has a last line to write between them.
void scrClose() {
  scrFlush();
  bindEnd();
  scrEnd();
}

void scrEnd() { scr() = Screen(); }

// Loaded cells are not marked as changed and nothing is refreshed: the next refresh reports only
// what is put after the load.
void scrLoad(const ScreenImage& image) {
  Screen& s = scr();
  build(s, image);
}

int scrRows() { return scr().rows; }
int scrCols() { return scr().cols; }
int scrCursorRow() { return scr().curRow; }
int scrCursorCol() { return scr().curCol; }

// Stores the position unchecked, even outside the screen; the code that writes cells tests each
// position itself.
void scrSetCursor(int row, int col) {
  Screen& s = scr();
  s.curRow = row;
  s.curCol = col;
}

bool scrCursorHidden() { return scr().hidden; }
void scrSetCursorHidden(bool hidden) { scr().hidden = hidden; }
std::uint8_t scrColour() { return scr().colour; }
void scrSetColour(std::uint8_t attr) { scr().colour = attr; }

Cell scrCell(int row, int col) {
  const Screen& s = scr();
  if (!inside(s, row, col)) return kBlankCell;
  return s.cells[at(s, row, col)];
}

std::string scrRowText(int row) {
  const Screen& s = scr();
  std::string text;
  if (row < 0 || row >= s.rows) return text;
  text.reserve(static_cast<std::size_t>(s.cols));
  for (int c = 0; c < s.cols; ++c) text += static_cast<char>(s.cells[at(s, row, c)].ch);
  return text;
}

void scrWrite(std::string_view bytes) {
  Screen& s = scr();
  // A cursor below or right of the screen is pulled back in; above or left it stays.
  s.curRow = std::min(s.curRow, s.rows - 1);
  s.curCol = std::min(s.curCol, s.cols - 1);
  int stored = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(bytes[i]);
    switch (b) {
      case kBell:
        // The bytes before the bell are shown first.
        flush(s);
        bindBell();
        break;
      case kBackspace:
        // At the top left corner nothing moves, so no refresh is needed.
        if (backSpace(s)) flush(s);
        break;
      // A line feed also returns to column 0, so a lone one acts like CR LF.
      case kLineFeed:
        ++s.curRow;
        s.curCol = 0;
        flush(s);
        break;
      case kCarriageReturn:
        s.curCol = 0;
        if (i + 1 < bytes.size() && bytes[i + 1] == '\n') {
          ++i;
          ++s.curRow;
          flush(s);
        }
        break;
      default:
        // Outside the screen the byte is not stored, but the cursor still advances.
        if (inside(s, s.curRow, s.curCol)) put(s, s.curRow, s.curCol, Cell{b, s.colour, false});
        ++stored;
        // Filling the bottom right cell therefore scrolls at once: on 25 by 80, row 24, column 79
        // becomes row 25, column 0, and flush brings it back to row 24.
        if (++s.curCol >= s.cols) {
          // A filled row leaves the cursor on the next row at once.
          s.curCol = 0;
          ++s.curRow;
          flush(s);
        } else if (stored % kFlushEvery == 0) {
          // Matters when no row gets filled, as in long text that keeps going back with a lone CR.
          flush(s);
        }
        break;
    }
  }
  // Shows what is still pending, such as a short text or a lone CR.
  flush(s);
}

void scrRefresh() {
  Screen& s = scr();
  // Changes made while the display is held stay marked and go out together with the next refresh
  // that runs.
  if (s.dispCount > 0) return;
  RefreshView view;
  view.rows = s.rows;
  view.cols = s.cols;
  view.cells = s.cells.data();
  view.changed = s.changed.data();
  view.top = s.chTop, view.left = s.chLeft, view.bottom = s.chBottom, view.right = s.chRight;
  view.cursorRow = s.curRow;
  view.cursorCol = s.curCol;
  view.cursorHidden = s.hidden;
  if (const RefreshSink& sink = consoleState().testing.refreshSink) {
    sink(view);
  } else {
    bindRefresh(view);
  }
  // Marks are cleared only after the view was used, because it points at them. The rectangle is
  // enough, as put widens it over each cell it marks.
  for (int r = s.chTop; r <= s.chBottom; ++r) {
    std::fill_n(s.changed.begin() + static_cast<std::ptrdiff_t>(at(s, r, s.chLeft)),
                s.chRight - s.chLeft + 1, std::uint8_t{0});
  }
  s.chTop = 0, s.chLeft = 0, s.chBottom = -1, s.chRight = -1;
}

void scrDispBegin() { ++scr().dispCount; }

// Only the outermost end refreshes: after two begins, the second end does. A surplus end is
// ignored.
void scrDispEnd() {
  Screen& s = scr();
  if (s.dispCount > 0 && --s.dispCount == 0) scrRefresh();
}

// The rectangle keeps its clipped bounds, so the cells match them row by row. One wholly off the
// screen has no cells and restores nothing.
ScreenRect scrSave(int top, int left, int bottom, int right) {
  const Screen& s = scr();
  ScreenRect rect;
  rect.top = std::max(top, 0);
  rect.left = std::max(left, 0);
  rect.bottom = std::min(bottom, s.rows - 1);
  rect.right = std::min(right, s.cols - 1);
  for (int r = rect.top; r <= rect.bottom; ++r) {
    for (int c = rect.left; c <= rect.right; ++c) rect.cells.push_back(s.cells[at(s, r, c)]);
  }
  return rect;
}

void scrRestore(const ScreenRect& rect) {
  Screen& s = scr();
  std::size_t i = 0;
  for (int r = rect.top; r <= rect.bottom; ++r) {
    // The index advances for skipped cells too, so the rest stay aligned if the screen has shrunk
    // since the save.
    for (int c = rect.left; c <= rect.right; ++c, ++i) {
      if (i < rect.cells.size() && inside(s, r, c)) put(s, r, c, rect.cells[i]);
    }
  }
}

// Covers form a stack: scrUncover undoes the latest one, bringing back its cells, cursor position
// and cursor visibility. Neither refreshes.
void scrCover(int top, int left, int bottom, int right) {
  Screen& s = scr();
  s.covers.push_back(ScreenCover{scrSave(top, left, bottom, right), s.curRow, s.curCol, s.hidden});
  s.hidden = true;
}

int scrCoverCount() { return static_cast<int>(scr().covers.size()); }

void scrUncover() {
  Screen& s = scr();
  if (s.covers.empty()) return;
  const ScreenCover cover = std::move(s.covers.back());
  s.covers.pop_back();
  scrRestore(cover.cells);
  s.curRow = cover.cursorRow;
  s.curCol = cover.cursorCol;
  s.hidden = cover.cursorHidden;
}

void scrUncoverAll() {
  while (scrCoverCount() > 0) scrUncover();
}

void scrFill(int top, int left, int bottom, int right, std::uint8_t ch, std::uint8_t attr) {
  Screen& s = scr();
  for (int r = std::max(top, 0); r <= std::min(bottom, s.rows - 1); ++r) {
    for (int c = std::max(left, 0); c <= std::min(right, s.cols - 1); ++c) {
      put(s, r, c, Cell{ch, attr, false});
    }
  }
}

// Text neither wraps nor moves the cursor, and control bytes are stored as characters. Parts off
// the screen are cut: "abcd" at column -2 shows "cd".
void scrPutText(int row, int col, std::string_view text, std::uint8_t attr) {
  Screen& s = scr();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int c = col + static_cast<int>(i);
    if (inside(s, row, c)) put(s, row, c, Cell{static_cast<std::uint8_t>(text[i]), attr, false});
  }
}

// Positive amounts move the content up and left; uncovered cells become blanks in the current
// colour. Zero for both clears the area.
void scrScroll(int top, int left, int bottom, int right, int vert, int horiz) {
  Screen& s = scr();
  // Bounds are clamped, not clipped as in scrSave: on 25 rows, rows 30 to 40 become row 24 alone.
  top = std::clamp(top, 0, s.rows - 1);
  bottom = std::clamp(bottom, 0, s.rows - 1);
  left = std::clamp(left, 0, s.cols - 1);
  right = std::clamp(right, 0, s.cols - 1);
  if (top > bottom || left > right) return;
  const int height = bottom - top + 1;
  const int width = right - left + 1;
  const bool clear =
      (vert == 0 && horiz == 0) || std::abs(vert) >= height || std::abs(horiz) >= width;
  // Read from a copy so that moving in either direction never reads a cell it wrote.
  const ScreenRect before = clear ? ScreenRect{} : scrSave(top, left, bottom, right);
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c) {
      const int fromRow = r + vert;
      const int fromCol = c + horiz;
      const bool covered =
          !clear && fromRow >= top && fromRow <= bottom && fromCol >= left && fromCol <= right;
      // The clamped bounds pass through scrSave unchanged, so its cells can be indexed by this
      // width.
      put(s, r, c,
          covered ? before.cells[static_cast<std::size_t>((fromRow - top) * width + fromCol - left)]
                  : blank(s));
    }
  }
}

// Hands back the previous sink so that a caller can restore it; with an empty one, refreshes go to
// the binding.
RefreshSink scrSetRefreshSink(RefreshSink sink) {
  return std::exchange(consoleState().testing.refreshSink, std::move(sink));
}

namespace {

int argOr(const Value& v, int fallback) {
  return v.isNumber() ? static_cast<int>(v.integer()) : fallback;
}

}  // namespace

void SCROLL(const Value& top, const Value& left, const Value& bottom, const Value& right,
            const Value& vert, const Value& horiz) {
  const Screen& s = scr();
  // Arguments that are not numbers take the full screen and zero movement, so passing none as a
  // number clears the screen. The cursor stays.
  scrScroll(argOr(top, 0), argOr(left, 0), argOr(bottom, s.rows - 1), argOr(right, s.cols - 1),
            argOr(vert, 0), argOr(horiz, 0));
  scrRefresh();
}

Value SETPOS(const Value& row, const Value& col) {
  // The cursor moves only if both are numbers, but the refresh happens either way.
  if (row.isNumber() && col.isNumber()) {
    scrSetCursor(static_cast<int>(row.integer()), static_cast<int>(col.integer()));
  }
  scrRefresh();
  return row;
}

int MAXROW() { return scr().rows - 1; }
int MAXCOL() { return scr().cols - 1; }

}  // namespace tav
