// Alternate-file output: the settings that steer line output, and the file that receives it.
#pragma once

#include <string_view>

#include "base/value.h"

namespace tav {

// The numbers of the settings SET serves; the procedure's own numbering, kept as it is.
constexpr int kSetConsole = 17;        // line output to the screen, logical
constexpr int kSetAlternate = 18;      // line output to the alternate file, logical
constexpr int kSetAlternateFile = 19;  // the alternate file's name; empty closes it

// SET(number) returns a setting; SET(number, value [, additive]) changes it and returns
// the value it had. The three settings above are served; other numbers return nothing
// and change nothing.
Value SET(int number);
Value SET(int number, const Value& value);
Value SET(int number, const Value& value, const Value& additive);

// Writes one piece of line output to the alternate file when the alternate setting is
// on and a file is open: one write of the file layer. A short write raises a "TERM"
// write error (Retry writes the rest, Default loses it and silences later ones).
void altWrite(std::string_view bytes);

// Closes the alternate file, with its 0x1A byte while the EOF setting is on; the end
// sequence calls it when it releases the settings. A short write of the byte raises the
// write error as altWrite does, and a failing close the same error with Default only;
// neither is raised for a file whose writes were already given up.
void altClose();

}  // namespace tav
