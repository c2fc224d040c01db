// The in-memory text screen: cells, cursor, current colour, console write and refresh.
//
// One screen per run, a member of the console layer's record (console_state.h). The
// start sequence sizes it from what the binding found (scrOpen, or scrStart with a given
// image); until then (unit tests) it is a blank screen of 25 rows and 80 columns.
// Output operations end with a refresh that hands only the cells changed since the last
// one to the binding.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/value.h"
#include "console/binding.h"

namespace tav {

constexpr int kScreenDefaultRows = 25;
constexpr int kScreenDefaultCols = 80;
constexpr std::uint8_t kClearChar = kBlankCell.ch;
constexpr std::uint8_t kClearColour = kBlankCell.attr;

// The attribute of a colour string's first pair ("W+/R" -> 0x4F): foreground/background,
// each made of the letters N B G R W (B, G and R add up; W is all three) or a number
// 0..15, with "+" brightening the foreground and "*" the background. Letters may be
// lower case. An empty or unknown string gives nothing.
std::optional<std::uint8_t> scrParseColour(std::string_view spec);

// Creates the screen from an image (size, cells, cursor) without calling the binding;
// the current colour comes from the colour setting, the cursor style is normal, nothing
// is marked changed. A size below 1 gives the default size; missing cells are blank.
void scrStart(const ScreenImage& image);
// The start sequence's step: bindStart, then scrStart with its image, then a refresh.
// False (with the text of the unrecoverable error) when the console cannot be had.
bool scrOpen(std::string& failText);
// Shows every pending change now, also those a drawing in progress holds back; it
// reaches no device while the console is not started.
void scrFlush();
// Refreshes pending changes, gives the console back (bindEnd) and releases the screen.
void scrClose();
// Puts back the blank screen of the default size without calling the binding: the
// screen's start state.
void scrEnd();
// Takes the binding's read-back image: size, cells and cursor, nothing marked changed
// (the console already shows them).
void scrLoad(const ScreenImage& image);

// Size and cursor. The cursor may stand off the screen; it is then not shown.
int scrRows();
int scrCols();
int scrCursorRow();
int scrCursorCol();
void scrSetCursor(int row, int col);
bool scrCursorHidden();
void scrSetCursorHidden(bool hidden);
std::uint8_t scrColour();
void scrSetColour(std::uint8_t attr);

// One cell (a blank in the clear colour outside the screen), and a row's characters.
Cell scrCell(int row, int col);
std::string scrRowText(int row);

// Console write: places the bytes at the cursor (BEL, BS, LF, CR and CR LF act;
// other bytes are stored in the current colour, wrapping at the right edge), scrolls
// the screen up when the cursor passes the last row, and refreshes at each flush point.
void scrWrite(std::string_view bytes);

// Hands the changed cells and the cursor to the binding and clears the changed-cell
// record; held back while the display nesting count is above 0.
void scrRefresh();
// Raise and lower the display nesting count; lowering it to 0 refreshes.
void scrDispBegin();
void scrDispEnd();

// A saved rectangle of cells, clipped to the screen when it was saved.
struct ScreenRect {
  int top = 0, left = 0, bottom = -1, right = -1;
  std::vector<Cell> cells;
};
// These three change cells only (clipped to the screen); the caller refreshes.
ScreenRect scrSave(int top, int left, int bottom, int right);
void scrRestore(const ScreenRect& rect);
void scrFill(int top, int left, int bottom, int right, std::uint8_t ch, std::uint8_t attr);

// A box over the screen for a while (the alert): what it covers, and the cursor before it.
struct ScreenCover {
  ScreenRect cells;
  int cursorRow = 0;
  int cursorCol = 0;
  bool cursorHidden = false;
};
// Saves the rectangle's cells, the cursor position and its style, and hides the cursor;
// covers stack. scrUncover puts back the newest one (cells, cursor, style); nothing when
// there is none. scrUncoverAll puts back every one, newest first. Cells only: the caller
// refreshes.
void scrCover(int top, int left, int bottom, int right);
int scrCoverCount();
void scrUncover();
void scrUncoverAll();
// Writes text from a position in a colour, on that row only; no control bytes act.
void scrPutText(int row, int col, std::string_view text, std::uint8_t attr);

// Scrolls the rectangle (clamped into the screen) by vert rows up (negative: down) and
// horiz columns left (negative: right), clearing the uncovered cells in the current
// colour; with both counts 0, or a count as large as the rectangle, clears it. No refresh.
void scrScroll(int top, int left, int bottom, int right, int vert, int horiz);

// Operations of the program. Arguments that are not numbers take their defaults: the
// whole screen and counts of 0.
void SCROLL(const Value& top = {}, const Value& left = {}, const Value& bottom = {},
            const Value& right = {}, const Value& vert = {}, const Value& horiz = {});
// Moves the cursor when both are numbers (no clamping); returns the first argument.
Value SETPOS(const Value& row, const Value& col);
int MAXROW();
int MAXCOL();

}  // namespace tav
