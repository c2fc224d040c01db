// Test support for the console layer: a screen of a chosen size, fed keys and mouse
// positions, and the error stream caught in a string. No console is touched.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "base/scoped_hook.h"
#include "base/settings.h"
#include "console/binding.h"
#include "console/err_stream.h"
#include "console/err_stream_testing.h"
#include "console/keyboard.h"
#include "console/keyboard_testing.h"
#include "console/line_output.h"
#include "console/screen.h"
#include "console/screen_testing.h"

namespace tav::testing {

// Thrown when a wait asks for more keys than the test gave: a wait that does not end.
struct KeysRanOut {};

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override { start(kScreenDefaultRows, kScreenDefaultCols); }

  // A blank screen of this size, cursor at the top left.
  static void start(int rows, int cols) {
    ScreenImage image;
    image.rows = rows;
    image.cols = cols;
    image.cells.assign(static_cast<std::size_t>(rows * cols), kBlankCell);
    scrStart(image);
  }

  // Rows from..to of the screen, blanks at their ends cut off.
  static std::vector<std::string> rows(int from, int to) {
    std::vector<std::string> out;
    for (int r = from; r <= to; ++r) {
      std::string text = scrRowText(r);
      text.erase(text.find_last_not_of(' ') + 1);
      out.push_back(text);
    }
    return out;
  }

  // Every cell, for comparing a whole screen before and after.
  static std::vector<Cell> allCells() {
    std::vector<Cell> out;
    for (int r = 0; r < scrRows(); ++r) {
      for (int c = 0; c < scrCols(); ++c) out.push_back(scrCell(r, c));
    }
    return out;
  }

  std::deque<int> keys;                    // what the key reader gives, in order
  std::deque<std::pair<int, int>> clicks;  // mouse positions, one per click asked
  std::string errText;                     // what went to the error stream
  int keyReads = 0;

 private:
  ScopedHook<ErrStreamSink> stream_{errStreamSetSink,
                                    [this](std::string_view bytes) { errText += bytes; }};
  ScopedHook<KeySource> keySource_{keySetSource, [this](int) {
                                     ++keyReads;
                                     if (keys.empty()) {
                                       ADD_FAILURE() << "a key wait went on past the keys given";
                                       throw KeysRanOut{};
                                     }
                                     const int code = keys.front();
                                     keys.pop_front();
                                     return code;
                                   }};
  ScopedHook<MouseSource> mouseSource_{keySetMouseSource, [this](int& row, int& col) {
                                         if (clicks.empty()) return;
                                         row = clicks.front().first;
                                         col = clicks.front().second;
                                         clicks.pop_front();
                                       }};
};

}  // namespace tav::testing
