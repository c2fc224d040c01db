// The alert box: a message in a box in the middle of the screen, a row of options, one choice.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/value.h"

namespace tav {

constexpr std::uint8_t kAlertColour = 0x4F;    // W+/R: the box, the message, the options
constexpr std::uint8_t kAlertSelected = 0x1F;  // W+/B: the selected option

// The lines of a message in a box on a screen of cols columns: ";" starts a new line,
// and lines longer than three quarters of cols - 4 are broken at a blank, or cut hard
// after cols - 4 characters when no blank serves.
std::vector<std::string> alertWrap(std::string_view message, int cols);

// Where the box and its options stand on a screen of the given size.
struct AlertLayout {
  std::vector<std::string> lines;  // cut to rows - 4 lines
  int optionWidth = 0;
  int innerWidth = 0;
  int top = 0, left = 0, bottom = 0, right = 0;
  std::vector<int> optionCols;  // the column of each option's leading blank
};
AlertLayout alertLayout(std::string_view message, const std::vector<std::string>& options, int rows,
                        int cols);

// The question as plain text: the message's lines (";" breaks them), then the options
// on one line, each with the key that chooses it ("Quit (q)  Retry (r)  Default (d)");
// an option whose first letter an earlier one takes shows no key. Each line ends in LF.
std::string alertPlainBlock(std::string_view message, const std::vector<std::string>& options);

// Shows the message (a text; ";" breaks lines) with the options (an array; entries that
// are not non-empty texts are dropped, and with none left "Ok" is offered) and waits
// for a choice: returns its number from 1, or 0 for Esc; nothing when the message is
// not a text. Draws on the screen directly, whatever the console setting, and puts back
// what it covered before it returns, also when the run ends inside it. On a screen of
// 4 rows or 4 columns or fewer it asks in plain text at the cursor instead. Where the
// binding draws no screen, alertPlainBlock goes to standard output first. Is a
// KeyQuestion: when the input has ended, the selected option is chosen (the first one
// in the box form, which is selected when it appears).
Value ALERT(const Value& message, const Value& options = {});

}  // namespace tav
