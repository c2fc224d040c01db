// Terminal input bytes to key codes: control bytes, escape sequences, SGR and X10 mouse
// reports, and UTF-8 characters through the code page 437 table.
#include "console/key_decode.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

#include "base/utf.h"
#include "console/cp437.h"
#include "console/keyboard.h"

namespace tav {
namespace {

// A parameter run longer than this is no sequence any terminal sends.
constexpr std::size_t kMaxCsiParams = 32;

// The function key n (1..12).
int functionKey(int n) {
  if (n == 1) return kKeyF1;
  if (n <= 10) return 1 - n;  // F2..F10 are -1..-9
  return n == 11 ? kKeyF11 : kKeyF12;
}

// Final bytes shared by CSI and SS3 sequences; 0 when the byte names no key.
int finalKey(char final) {
  switch (final) {
    case 'A':
      return kKeyUp;
    case 'B':
      return kKeyDown;
    case 'C':
      return kKeyRight;
    case 'D':
      return kKeyLeft;
    case 'H':
      return kKeyHome;
    case 'F':
      return kKeyEnd;
    case 'P':
      return functionKey(1);
    case 'Q':
      return functionKey(2);
    case 'R':
      return functionKey(3);
    case 'S':
      return functionKey(4);
    default:
      return 0;
  }
}

// The key of "ESC [ n ~"; 0 for numbers that name none (the paste brackets, for one).
int tildeKey(int n) {
  switch (n) {
    case 1:
    case 7:
      return kKeyHome;
    case 2:
      return kKeyInsert;
    case 3:
      return kKeyDelete;
    case 4:
    case 8:
      return kKeyEnd;
    case 5:
      return kKeyPageUp;
    case 6:
      return kKeyPageDown;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return functionKey(n - 10);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return functionKey(n - 11);
    case 23:
    case 24:
      return functionKey(n - 12);
    default:
      return 0;
  }
}

// Splits "a;b;c" into up to three numbers; an empty one stays 0. Returns how many there
// were, or -1 for anything else.
int parseParams(std::string_view text, std::array<int, 3>& out) {
  out = {0, 0, 0};
  std::size_t k = 0;
  while (!text.empty()) {
    if (k == out.size()) return -1;
    const std::size_t semi = text.find(';');
    const std::string_view part = text.substr(0, semi);
    if (!part.empty()) {
      const auto res = std::from_chars(part.data(), part.data() + part.size(), out[k]);
      if (res.ec != std::errc{} || res.ptr != part.data() + part.size()) return -1;
    }
    ++k;
    if (semi == std::string_view::npos) break;
    text.remove_prefix(semi + 1);
  }
  return static_cast<int>(k);
}

// The mouse code of a report's button word; 0 for events the program has no code for
// (the middle button). Bit 6 marks the wheel, bit 5 motion; the modifier bits are ignored.
int mouseCode(int button, bool release) {
  if (button & 64) return (button & 1) ? kMouseWheelBack : kMouseWheelForward;
  if (button & 32) return kMouseMove;
  switch (button & 3) {
    case 0:
      return release ? kMouseLeftUp : kMouseLeftDown;
    case 2:
      return release ? kMouseRightUp : kMouseRightDown;
    default:
      return 0;
  }
}

// The written form of the cancel key in piped keys, and what says a line is none.
constexpr std::string_view kCancelLine = "cancel";
constexpr std::size_t kNotWritten = static_cast<std::size_t>(-1);

}  // namespace

int keyAltLetter(char ch) {
  static constexpr std::array<std::uint8_t, 26> kScanCode = {
      30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // a..m
      49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // n..z
  };
  if (ch >= 'a' && ch <= 'z') return 256 + kScanCode[static_cast<std::size_t>(ch - 'a')];
  if (ch >= 'A' && ch <= 'Z') return 256 + kScanCode[static_cast<std::size_t>(ch - 'A')];
  return 0;
}

void KeyDecoder::feed(std::string_view bytes, std::int64_t nowMs) {
  if (bytes.empty()) return;
  pending_.append(bytes);
  lastByteMs_ = nowMs;
  decodeAll(false);
}

void KeyDecoder::flush(std::int64_t nowMs) {
  if (waiting() && nowMs - lastByteMs_ >= kKeyEscWaitMs) decodeAll(true);
}

void KeyDecoder::finish() { decodeAll(true); }

DecodedKey KeyDecoder::take() {
  if (keys_.empty()) return {};
  const DecodedKey key = keys_.front();
  keys_.pop_front();
  return key;
}

void KeyDecoder::decodeAll(bool force) {
  while (!pending_.empty()) {
    std::size_t used = writtenKeys_ && lineStart_ ? decodeWritten(force) : kNotWritten;
    if (used == kNotWritten) {
      const char first = pending_[0];
      used = decodeOne(force);
      if (used != 0) lineStart_ = first == '\r' || first == '\n';
    }
    if (used == 0) break;
    pending_.erase(0, used);
  }
}

std::size_t KeyDecoder::decodeWritten(bool force) {
  const std::size_t word = kCancelLine.size();
  for (std::size_t i = 0; i < std::min(word, pending_.size()); ++i) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(pending_[i])));
    if (c != kCancelLine[i]) return kNotWritten;
  }
  if (pending_.size() <= word) {
    // The line's end is still to come; at the input's end the word alone is the line.
    if (!force) return 0;
    if (pending_.size() < word) return kNotWritten;
  } else if (pending_[word] != '\r' && pending_[word] != '\n') {
    return kNotWritten;
  }
  put(keyAltLetter('c'));
  lineStart_ = true;
  if (pending_.size() == word) return word;
  // A LF that follows the CR later is the same line end.
  afterCr_ = pending_[word] == '\r';
  return word + 1;
}

std::size_t KeyDecoder::decodeOne(bool force) {
  const auto b = static_cast<unsigned char>(pending_[0]);
  const bool afterCr = afterCr_;
  afterCr_ = false;
  switch (b) {
    case 0x1B:
      return decodeEscape(force);
    case '\r':
      put(kKeyEnter);
      afterCr_ = true;
      return 1;
    case '\n':
      // CR LF (a pasted or piped Windows line end) is one Enter, not two.
      if (!afterCr) put(kKeyEnter);
      return 1;
    case 0x7F:
      put(kKeyBackspace);
      return 1;
    case 0x00:
      return 1;  // Ctrl+Space: no key of the program
    case 0x03:
      keys_.push_back(DecodedKey{3, 0, 0, true});
      return 1;
    default:
      break;
  }
  if (b >= 0x80) return decodeUtf8(force);
  put(b);  // Ctrl letters 1..26, Tab, Backspace (8) and the printable characters
  return 1;
}

std::size_t KeyDecoder::decodeEscape(bool force) {
  if (pending_.size() < 2) {
    if (!force) return 0;
    put(kKeyEsc);
    return 1;
  }
  const char c = pending_[1];
  if (c == '[') return decodeCsi(force);
  if (c == 'O') {
    if (pending_.size() < 3) {
      if (!force) return 0;
      put(keyAltLetter('O'));
      return 2;
    }
    const char final = pending_[2];
    if (final == 'M') {
      put(kKeyEnter);  // the keypad's Enter in application mode
    } else if (const int key = finalKey(final)) {
      put(key);
    } else if (final < 0x40 || final > 0x7E) {
      put(keyAltLetter('O'));  // Alt+O, and the byte after it is a key of its own
      return 2;
    }
    return 3;
  }
  if (const int alt = keyAltLetter(c)) {
    put(alt);
    return 2;
  }
  if (c >= 0x20 && c <= 0x7E) {
    put(static_cast<unsigned char>(c));  // Alt with a character that has no Alt code
    return 2;
  }
  // Esc followed by a control byte, a second Esc or a non-ASCII byte: Esc, then that key.
  put(kKeyEsc);
  return 1;
}

std::size_t KeyDecoder::decodeCsi(bool force) {
  const std::size_t size = pending_.size();
  // A console's "ESC [ [ A".."ESC [ [ E" for F1..F5.
  if (size >= 3 && pending_[2] == '[') {
    if (size < 4) {
      if (!force) return 0;
      put(kKeyEsc);
      return 1;
    }
    const char c = pending_[3];
    if (c >= 'A' && c <= 'E') put(functionKey(c - 'A' + 1));
    return 4;
  }
  // X10 mouse report: ESC [ M and three bytes, each 32 plus its value.
  if (size >= 3 && pending_[2] == 'M') {
    if (size < 6) {
      if (!force) return 0;
      put(kKeyEsc);
      return 1;
    }
    const int button = static_cast<unsigned char>(pending_[3]) - 32;
    const int col = static_cast<unsigned char>(pending_[4]) - 33;
    const int row = static_cast<unsigned char>(pending_[5]) - 33;
    const bool release = (button & 3) == 3 && (button & 64) == 0;
    // A cell byte below 33 names no cell: the report is broken, as an SGR one with a
    // coordinate of 0 is, and gives nothing rather than a place off the screen.
    const int code = mouseCode(release ? 0 : button, release);
    if (code != 0 && row >= 0 && col >= 0) keys_.push_back(DecodedKey{code, row, col});
    return 6;
  }
  std::size_t j = 2;
  while (j < size && pending_[j] >= 0x20 && pending_[j] <= 0x3F) ++j;
  if (j == size) {
    if (!force && j - 2 <= kMaxCsiParams) return 0;
    put(kKeyEsc);
    return 1;
  }
  const char final = pending_[j];
  if (final < 0x40 || final > 0x7E) return j;  // broken off: drop what came so far
  const std::string_view params(pending_.data() + 2, j - 2);
  std::array<int, 3> num{};
  if (!params.empty() && params[0] == '<') {
    // SGR mouse report: button ; column ; row, the cell counted from 1.
    if ((final == 'M' || final == 'm') && parseParams(params.substr(1), num) == 3 && num[1] >= 1 &&
        num[2] >= 1) {
      if (const int code = mouseCode(num[0], final == 'm')) {
        keys_.push_back(DecodedKey{code, num[2] - 1, num[1] - 1});
      }
    }
    return j + 1;
  }
  if (final == 'Z') {
    put(kKeyShiftTab);
  } else if (final == '~') {
    if (parseParams(params, num) >= 1) {
      if (const int key = tildeKey(num[0])) put(key);
    }
  } else if (const int key = finalKey(final)) {
    put(key);  // modifier parameters ("1;5A" for Ctrl+Up) give the plain key
  }
  return j + 1;
}

std::size_t KeyDecoder::decodeUtf8(bool force) {
  const int need = utf8SequenceLength(pending_);
  // A byte that starts no valid character is taken as the character byte itself, so a
  // terminal or pipe sending single bytes still reaches the program unchanged.
  if (need == 0 || (need < 0 && force)) {
    put(static_cast<unsigned char>(pending_[0]));
    return 1;
  }
  if (need < 0) return 0;
  const auto length = static_cast<std::size_t>(need);
  if (const std::uint8_t byte =
          cp437ByteOf(utf8CodePoint(std::string_view(pending_).substr(0, length)))) {
    put(byte);
  }
  return length;
}

}  // namespace tav
