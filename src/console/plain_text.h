// Line output as plain text, for a binding that writes what the screen shows to a
// stream that is not a console or terminal (a pipe, a file).
//
// Platform-free: the binding hands over each piece of line output and writes the bytes
// it gets back; only the line break differs between systems.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tav {

// A line cut into lines of at most `width` characters (UTF-8 sequences count as one),
// each cut at a blank, which goes; a word longer than the width is cut where it must.
// The console wraps a long line wherever its edge falls, mid-word. A width below 1
// gives the line whole.
std::vector<std::string> plainWrapAtBlanks(std::string_view line, int width);

class PlainText {
 public:
  // lineBreak is what every line break of the output becomes: "\n" on POSIX systems,
  // "\r\n" on Windows, where a batch file's output is read as a text file.
  explicit PlainText(std::string_view lineBreak) : lineBreak_(lineBreak) {}

  // The bytes that show this piece of line output: each CR LF and each lone LF as the
  // line break, a lone CR as it is. With ownLine, the piece starts on a line of its own
  // (a line break first when the text so far ends inside a line).
  std::string take(std::string_view text, bool ownLine = false);

  // What ends the last line, so that a reader gets it whole: the line break when the
  // text so far ends inside a line, else nothing. Afterwards the text is at a line start.
  std::string finish();

 private:
  std::string lineBreak_;
  bool lineOpen_ = false;  // text taken since the last line break
};

}  // namespace tav
