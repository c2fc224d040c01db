// The alert box: line layout, drawing over what it covers, and the choice by key or click.
#include "console/alert.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "base/call_stack.h"
#include "base/text.h"
#include "console/binding.h"
#include "console/keyboard.h"
#include "console/screen.h"

namespace tav {
namespace {

// The box leaves two columns on either side of its text and one row above and below it,
// besides the option row.
constexpr int kMargin = 4;
constexpr int kOptionPad = 4;  // a blank either side, and two more to the next option
constexpr int kMaxWiden = 4;

// Breaks one line of the message (from..to of it) into box lines. A blank whose text
// before it fits the preferred width is a first-choice break; the first blank beyond
// it that still fits the widest width is the second choice.
void wrapLine(std::string_view msg, std::size_t from, std::size_t to, int pref, int widest,
              std::vector<std::string>& out) {
  const std::size_t first = out.size();
  std::size_t start = from;
  int firstBreak = -1;
  int secondBreak = -1;
  for (std::size_t i = start; i < to; ++i) {
    const int pos = static_cast<int>(i - start);
    // The very first byte of the message is never a break.
    if (msg[i] == ' ' && i != 0) {
      if (pos <= pref) {
        firstBreak = pos;
      } else if (pos <= widest && secondBreak < 0) {
        secondBreak = pos;
      }
    }
    const int length = pos + 1;
    int end = -1;     // where the line ends
    int resume = -1;  // where the next one starts
    if (length > pref && firstBreak >= 0) {
      end = firstBreak, resume = firstBreak + 1;
    } else if (length > widest) {
      end = secondBreak >= 0 ? secondBreak : widest;
      resume = secondBreak >= 0 ? secondBreak + 1 : widest;
    }
    if (end < 0) continue;
    out.emplace_back(msg.substr(start, static_cast<std::size_t>(end)));
    start += static_cast<std::size_t>(resume);
    i = start - 1;  // the bytes after the break are looked at again for the next line
    firstBreak = secondBreak = -1;
  }
  if (start < to || out.size() == first) out.emplace_back(msg.substr(start, to - start));
}

int textWidth(const std::vector<std::string>& lines) {
  std::size_t w = 0;
  for (const std::string& line : lines) w = std::max(w, line.size());
  return static_cast<int>(w);
}

std::vector<std::string> usableOptions(const Value& options) {
  std::vector<std::string> out;
  if (options.isArray()) {
    for (const Value& v : options.array()) {
      if (v.isText() && !v.text().empty()) out.push_back(v.text());
    }
  } else if (options.isText() && !options.text().empty()) {
    out.push_back(options.text());
  }
  if (out.empty()) out.emplace_back("Ok");
  return out;
}

// The option whose first letter is the key, without regard to case; -1 for none.
int optionByLetter(const std::vector<std::string>& options, int code) {
  for (std::size_t k = 0; k < options.size(); ++k) {
    if (textUpperByte(options[k][0]) == textUpperByte(static_cast<char>(code))) {
      return static_cast<int>(k);
    }
  }
  return -1;
}

void drawOptions(const AlertLayout& lay, const std::vector<std::string>& options, int selected) {
  const int row = lay.bottom - 1;
  for (std::size_t k = 0; k < options.size(); ++k) {
    const std::uint8_t attr = static_cast<int>(k) == selected ? kAlertSelected : kAlertColour;
    scrPutText(row, lay.optionCols[k], " " + options[k] + " ", attr);
  }
}

void drawBox(const AlertLayout& lay, const std::vector<std::string>& options) {
  scrFill(lay.top, lay.left, lay.bottom, lay.right, ' ', kAlertColour);
  for (std::size_t i = 0; i < lay.lines.size(); ++i) {
    const int row = lay.top + 1 + static_cast<int>(i);
    if (row > lay.bottom - 2) break;
    const int length = static_cast<int>(lay.lines[i].size());
    scrPutText(row, lay.left + 2 + (lay.innerWidth + 1 - length) / 2, lay.lines[i], kAlertColour);
  }
  drawOptions(lay, options, 0);
}

// Covers what the box stands on, and puts it back however ALERT is left, unless the
// error stream took the box down first (the cancel trace): then the cursor stays after
// that text.
class Covered {
 public:
  explicit Covered(const AlertLayout& lay) : depth_(scrCoverCount()) {
    scrCover(lay.top, lay.left, lay.bottom, lay.right);
  }
  ~Covered() {
    if (scrCoverCount() > depth_) scrUncover();
    scrRefresh();
  }
  Covered(const Covered&) = delete;
  Covered& operator=(const Covered&) = delete;

 private:
  int depth_;
};

// Keeps refreshes back while the box is drawn, so it appears at once.
struct DispHold {
  DispHold() { scrDispBegin(); }
  ~DispHold() { scrDispEnd(); }
  DispHold(const DispHold&) = delete;
  DispHold& operator=(const DispHold&) = delete;
};

// The option whose text a left click at (row, col) hits; -1 for none.
int optionAt(const AlertLayout& lay, const std::vector<std::string>& options, int row, int col) {
  if (row != lay.bottom - 1) return -1;
  for (std::size_t k = 0; k < options.size(); ++k) {
    const int first = lay.optionCols[k] + 1;
    if (col >= first && col < first + static_cast<int>(options[k].size()))
      return static_cast<int>(k);
  }
  return -1;
}

int boxAlert(std::string_view message, const std::vector<std::string>& options) {
  const AlertLayout lay = alertLayout(message, options, scrRows(), scrCols());
  const int count = static_cast<int>(options.size());
  int selected = 0;
  std::optional<Covered> covered;
  {
    DispHold hold;
    covered.emplace(lay);
    drawBox(lay, options);
  }
  for (;;) {
    const int code = INKEY(0, kEventAllKeysAndMouse);
    int next = selected;
    switch (code) {
      case 0:  // the input has ended: nothing else can answer
      case kKeyEnter:
      case ' ':
        return selected + 1;
      case kKeyEsc:
        return 0;
      case kKeyRight:
      case kKeyTab:
        next = (selected + 1) % count;
        break;
      case kKeyLeft:
      case kKeyShiftTab:
        next = (selected + count - 1) % count;
        break;
      case kMouseLeftDown: {
        int row = 0;
        int col = 0;
        keyMousePos(row, col);
        if (const int hit = optionAt(lay, options, row, col); hit >= 0) return hit + 1;
        break;
      }
      default:
        if (code >= 32 && code <= 255) {
          if (const int hit = optionByLetter(options, code); hit >= 0) return hit + 1;
        }
        break;
    }
    if (next != selected) {
      selected = next;
      drawOptions(lay, options, selected);
      scrRefresh();
    }
  }
}

// The form for a screen too small for a box: the question at the cursor, answered by
// a first letter.
int plainAlert(std::string_view message, const std::vector<std::string>& options) {
  std::string text;
  for (char c : message) {
    if (c == ';') {
      text += "\r\n";
    } else {
      text += c;
    }
  }
  text += " (";
  for (std::size_t k = 0; k < options.size(); ++k) {
    if (k > 0) text += ", ";
    text += options[k];
  }
  text += ") ";
  scrWrite(text);
  for (;;) {
    const int code = INKEY(0, kEventAllKeysAndMouse);
    if (code == kKeyEsc) return 0;
    if (code == 0) return 1;  // the input has ended: nothing else can answer
    if (code < 32 || code > 255) continue;
    if (const int hit = optionByLetter(options, code); hit >= 0) {
      scrWrite(std::string(1, static_cast<char>(code)));
      return hit + 1;
    }
  }
}

}  // namespace

std::vector<std::string> alertWrap(std::string_view message, int cols) {
  const int widest = std::max(cols - kMargin, 1);
  const int pref = std::max(widest * 3 / 4, 1);
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (;;) {
    const std::size_t semi = message.find(';', from);
    const std::size_t to = semi == std::string_view::npos ? message.size() : semi;
    wrapLine(message, from, to, pref, widest, lines);
    if (semi == std::string_view::npos) break;
    from = semi + 1;
  }
  return lines;
}

AlertLayout alertLayout(std::string_view message, const std::vector<std::string>& options, int rows,
                        int cols) {
  AlertLayout lay;
  lay.lines = alertWrap(message, cols);
  const int widest = cols - kMargin;
  const int pref = std::max(widest * 3 / 4, 1);
  int width = textWidth(lay.lines);
  if (lay.lines.size() == 1 && width < pref) width += std::min(kMaxWiden, pref - width);
  for (const std::string& option : options)
    lay.optionWidth += static_cast<int>(option.size()) + kOptionPad;
  lay.optionWidth = std::min(lay.optionWidth, widest);
  lay.innerWidth = std::max(width, lay.optionWidth);
  if (rows < static_cast<int>(lay.lines.size()) + kMargin) {
    lay.lines.resize(static_cast<std::size_t>(std::max(rows - kMargin, 0)));
  }
  const int count = static_cast<int>(lay.lines.size());
  lay.top = (rows - count - kMargin) / 2;
  lay.left = (cols - lay.innerWidth - kMargin) / 2;
  lay.bottom = lay.top + count + 3;
  lay.right = lay.left + lay.innerWidth + 3;
  int col = lay.left + (lay.innerWidth - lay.optionWidth) / 2 + 3;
  for (const std::string& option : options) {
    lay.optionCols.push_back(col);
    col += static_cast<int>(option.size()) + kOptionPad;
  }
  return lay;
}

std::string alertPlainBlock(std::string_view message, const std::vector<std::string>& options) {
  std::string block;
  for (char c : message) block += c == ';' ? '\n' : c;
  block += '\n';
  for (std::size_t k = 0; k < options.size(); ++k) {
    if (k > 0) block += "  ";
    block += options[k];
    // A letter that an earlier option starts with already chooses that one.
    if (optionByLetter(options, static_cast<unsigned char>(options[k][0])) == static_cast<int>(k)) {
      block += " (";
      block += textLowerByte(options[k][0]);
      block += ')';
    }
  }
  block += '\n';
  return block;
}

Value ALERT(const Value& message, const Value& options) {
  CallFrame frame("ALERT");
  if (!message.isText()) return {};
  const std::vector<std::string> usable = usableOptions(options);
  // Where no screen is drawn, the question is written out, so that whoever reads the
  // output sees what the answer is awaited for.
  bindPlainText(alertPlainBlock(message.text(), usable), true);
  const KeyQuestion question;
  if (scrRows() <= kMargin || scrCols() <= kMargin)
    return Value(plainAlert(message.text(), usable));
  return Value(boxAlert(message.text(), usable));
}

}  // namespace tav
