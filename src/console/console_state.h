// The console layer's one record of state, made by the start of a run and dropped by its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/binding.h"
#include "console/run.h"
#include "console/screen.h"

namespace tav {

// The in-memory text screen: what console output writes and a refresh copies out.
struct Screen {
  // A fresh screen is blank, of the default size, with the cursor at the top left:
  // what the output of a run that has no console yet goes to. Given the console's image,
  // it takes its size, cells and cursor instead.
  explicit Screen(const ScreenImage& image = ScreenImage{});

  int rows = kScreenDefaultRows;
  int cols = kScreenDefaultCols;
  std::vector<Cell> cells;
  // Changed-cell record: one flag per cell and the rectangle covering them.
  std::vector<std::uint8_t> changed;
  int chTop = 0, chLeft = 0, chBottom = -1, chRight = -1;
  int curRow = 0;
  int curCol = 0;
  bool hidden = false;
  std::uint8_t colour = kClearColour;
  int dispCount = 0;                // DISPBEGIN levels: refreshes wait until the last ends
  std::vector<ScreenCover> covers;  // boxes over the screen, newest last
};

// The keyboard queue, a ring of key codes; one slot always stays free, so head == tail
// means empty.
struct Keyboard {
  // Sized by the typeahead setting as it is when the record is made (the run's start).
  Keyboard();

  std::vector<int> ring;
  std::size_t head = 0;  // oldest code
  std::size_t tail = 0;  // next free slot
  int lastPut = 0;
  int waits = 0;         // INKEY calls in progress
  int questions = 0;     // KeyQuestion marks alive
  int endCancels = 0;    // InputEndCancels marks alive
  bool mouseOn = false;  // what the binding was last told about mouse reporting
};

// What the run's end needs that its start or the run left.
struct RunState {
  RunCloser closeTables = nullptr;  // registered by the table store above
  std::string lastLine;             // runLastLine: written below the screen at the end
};

// What only tests set (the *_testing.h headers of this layer): where refreshes, keys,
// the mouse and the error stream go instead of the console. The program never sets
// them, and a fresh record has none.
struct ConsoleTesting {
  std::function<void(const RefreshView&)> refreshSink;  // scrSetRefreshSink
  std::function<int(int mask)> keySource;               // keySetSource
  std::function<void(int& row, int& col)> mouseSource;  // keySetMouseSource
  std::function<void(std::string_view)> errSink;        // errStreamSetSink
};

// Everything the console layer keeps for a run. The console binding keeps the modes it
// must give back in its own record, in its platform file; the values signal and control
// handlers touch live outside any record.
struct ConsoleState {
  Screen screen;
  Keyboard keyboard;
  RunState run;
  ConsoleTesting testing;
};

// The record of the run. A call before consoleStateStart() or after consoleStateEnd()
// ends the process (stateMissing).
ConsoleState& consoleState();

// Makes fresh records of this layer and of the base layer below it, dropping any before
// them, in this order: the base record (baseStateStart), the break flag, the end signal
// and the close-down hand-over put down, then this layer's record, whose keyboard queue
// takes the size the fresh settings give it. An alternate file still open in the old
// record is closed first (with its end byte, as a close always writes it), and the
// console is given back. REQUIRES what baseStateStart() requires.
void consoleStateStart();
// Gives the console back and drops this layer's record and the base layer's; closes no
// file. REQUIRES what baseStateStart() requires.
void consoleStateEnd();

}  // namespace tav
