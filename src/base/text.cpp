// Text primitives: byte-string cores and the procedure's operations on values.
#include "base/text.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "base/error.h"
#include "base/utf.h"

namespace tav {
namespace {

// Sub codes of the "BASE" argument errors, one per operation.
constexpr int kSubSpace = 1105;
constexpr int kSubSubstr = 1110;
constexpr int kSubAt = 1108;
constexpr int kSubStrtran = 1126;
constexpr int kSubLen = 1111;
constexpr int kSubTrim = 1100;
constexpr int kSubContains = 1109;
constexpr int kSubPlus = 1081;
constexpr int kSubStringOverflow = 1209;

// Texts keep their length in 32 bits; a join must stay below the all-ones value.
constexpr std::uint64_t kMaxTextLength = 0xFFFFFFFEu;

Value raiseBase(int genCode, int subCode, std::string_view operation, Array args) {
  ErrorRecord rec = errNew("BASE", genCode, subCode, kCanSubstitute);
  rec.operation = std::string(operation);
  rec.args = std::move(args);
  return errLaunchSubst(rec);
}

Value raiseArgument(int subCode, std::string_view operation, Array args) {
  return raiseBase(kGenArgument, subCode, operation, std::move(args));
}

Value lengthValue(std::size_t n) { return Value(static_cast<std::int64_t>(n)); }

// Numbers added as whole numbers while both are whole and the sum fits.
Value addNumbers(const Value& a, const Value& b) {
  if (a.isInteger() && b.isInteger()) {
    const std::int64_t x = a.integer();
    const std::int64_t y = b.integer();
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    if ((y >= 0 && x <= kMax - y) || (y < 0 && x >= kMin - y)) return Value(x + y);
  }
  return Value(a.number() + b.number());
}

// Out of line, so that findFrom stays small enough to be inlined in the loops.
std::size_t findText(std::string_view s, std::string_view search, std::size_t from) {
  return s.find(search, from);
}
// The first occurrence of search (not empty) in s at or after from. Most searches are one
// byte (a separator, a line end): those go to the byte search alone, where the search for
// a text calls a compare for every byte it stops at.
inline std::size_t findFrom(std::string_view s, std::string_view search, std::size_t from) {
  return search.size() == 1 ? s.find(search.front(), from) : findText(s, search, from);
}

// The occurrences of one byte, which cannot overlap: counted in blocks into a one-byte
// counter, which the compiler adds up sixteen bytes at a time (a block is a multiple of
// sixteen, so only the last one has a rest to count byte by byte); a search call per
// occurrence costs more where they are dense, as in a line of empty columns.
std::size_t countByte(std::string_view s, char c) {
  constexpr std::size_t kBlock = 240;
  std::size_t count = 0;
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t end = std::min(s.size(), i + kBlock);
    std::uint8_t block = 0;
    for (; i < end; ++i) block = static_cast<std::uint8_t>(block + (s[i] == c));
    count += block;
  }
  return count;
}

}  // namespace

// ===== Cores =====

std::size_t textAt(std::string_view search, std::string_view s) {
  if (search.empty() || search.size() > s.size()) return 0;
  const std::size_t pos = findFrom(s, search, 0);
  return pos == std::string_view::npos ? 0 : pos + 1;
}

std::string_view textSubstr(std::string_view s, std::int64_t start,
                            std::optional<std::int64_t> count) {
  const auto len = static_cast<std::int64_t>(s.size());
  std::int64_t k = 0;
  if (start > 0) {
    k = start - 1;
  } else if (start < 0) {
    k = len + start < 0 ? 0 : len + start;
  }
  if (k >= len) return {};
  std::int64_t m = len - k;
  if (count && *count < m) m = *count;
  if (m <= 0) return {};
  return s.substr(static_cast<std::size_t>(k), static_cast<std::size_t>(m));
}

std::string_view textTrim(std::string_view s) {
  // Table fields end in long runs of blanks, hundreds of bytes: 32 at a time while four
  // whole words are blank, then eight at a time while one is.
  constexpr std::uint64_t kEightBlanks = 0x2020202020202020ull;
  // The bits in which the eight bytes before end differ from blanks.
  const auto nonBlank = [&s](std::size_t end) {
    std::uint64_t word = 0;
    std::memcpy(&word, s.data() + end - 8, 8);
    return word ^ kEightBlanks;
  };
  std::size_t n = s.size();
  while (n >= 32 && (nonBlank(n) | nonBlank(n - 8) | nonBlank(n - 16) | nonBlank(n - 24)) == 0) {
    n -= 32;
  }
  while (n >= 8 && nonBlank(n) == 0) n -= 8;
  while (n > 0 && s[n - 1] == ' ') --n;
  return s.substr(0, n);
}

std::string_view textTrimBlanks(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return textTrim(s.substr(i));
}

std::string_view textSkipSpace(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && textIsSpace(s[i])) ++i;
  return s.substr(i);
}

std::size_t textCount(std::string_view s, std::string_view search) {
  if (search.empty() || search.size() > s.size()) return 0;
  if (search.size() == 1) return countByte(s, search.front());
  std::size_t count = 0;
  for (std::size_t pos = findFrom(s, search, 0); pos != std::string_view::npos;
       pos = findFrom(s, search, pos + search.size())) {
    ++count;
  }
  return count;
}

std::optional<std::string> textReplace(std::string_view s, std::string_view search,
                                       std::string_view replacement) {
  if (search.empty() || search.size() > s.size()) return std::nullopt;
  // Most texts hold none: one search tells, before any count.
  const std::size_t first = findFrom(s, search, 0);
  if (first == std::string_view::npos) return std::nullopt;
  const std::size_t found = 1 + textCount(s.substr(first + search.size()), search);
  const std::size_t size = s.size() - found * search.size() + found * replacement.size();
  // Made at its final size and filled through a pointer: the rewrite replaces thousands
  // of separators per megabyte, and an append checks the room for each part.
  std::string out(size, '\0');
  char* to = out.data();
  // The second pass scans s as it was; the replacement is written, never scanned.
  std::size_t from = 0;
  for (std::size_t pos = first; pos != std::string_view::npos; pos = findFrom(s, search, from)) {
    to = std::copy(s.begin() + from, s.begin() + pos, to);
    to = std::copy(replacement.begin(), replacement.end(), to);
    from = pos + search.size();
  }
  std::copy(s.begin() + from, s.end(), to);
  return out;
}

std::string textUpper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = textUpperByte(c);
  return out;
}

namespace {

void textAppendHex(unsigned char b, std::string& out) {
  constexpr char kHex[] = "0123456789ABCDEF";
  out += "\\x";
  out += kHex[b >> 4];
  out += kHex[b & 15];
}

// The escape of a byte below 0x20 or 0x7F.
void textAppendControl(unsigned char b, std::string& out) {
  switch (b) {
    case 0x1B:
      out += "\\e";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
    default:
      textAppendHex(b, out);
  }
}

}  // namespace

std::string textShownName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  while (!name.empty()) {
    const auto b = static_cast<unsigned char>(name[0]);
    if (b < 0x20 || b == 0x7F) {
      textAppendControl(b, out);
      name.remove_prefix(1);
      continue;
    }
    if (b < 0x80) {
      out += name[0];
      name.remove_prefix(1);
      continue;
    }
    const int n = utf8SequenceLength(name);
    if (n <= 0) {
      // No valid sequence (or one cut off): the byte alone.
      if (b <= 0x9F) {
        textAppendHex(b, out);
      } else {
        out += name[0];
      }
      name.remove_prefix(1);
      continue;
    }
    const std::string_view sequence = name.substr(0, static_cast<std::size_t>(n));
    const std::uint32_t cp = utf8CodePoint(sequence);
    if (cp <= 0x9F) {
      for (const char c : sequence) textAppendHex(static_cast<unsigned char>(c), out);
    } else {
      out += sequence;
    }
    name.remove_prefix(sequence.size());
  }
  return out;
}

std::string textThousands(std::uint64_t n) {
  std::string digits = std::to_string(n);
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, 1, ',');
  return digits;
}

std::string textCounted(std::uint64_t n, std::string_view one, std::string_view many) {
  return textThousands(n) + ' ' + std::string(n == 1 ? one : many);
}

bool textSameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (textUpperByte(a[i]) != textUpperByte(b[i])) return false;
  }
  return true;
}

bool textJoinFits(std::uint64_t lenA, std::uint64_t lenB) {
  return lenA <= kMaxTextLength && lenB <= kMaxTextLength - lenA;
}

// ===== Operations =====

Value SPACE(const Value& n) {
  if (!n.isNumber()) return raiseArgument(kSubSpace, "SPACE", {n});
  const std::int64_t count = n.integer();
  if (count <= 0) return Value(std::string());
  return Value(std::string(static_cast<std::size_t>(count), ' '));
}

Value SUBSTR(Value s, const Value& start) {
  if (!s.isText() || !start.isNumber()) return raiseArgument(kSubSubstr, "SUBSTR", {s, start});
  std::string& t = s.text();
  const std::string_view part = textSubstr(t, start.integer());
  // The part is a suffix of t: cut in place, no new text.
  t.erase(0, t.size() - part.size());
  return s;
}

Value SUBSTR(const Value& s, const Value& start, const Value& count) {
  if (!s.isText() || !start.isNumber() || !count.isNumber()) {
    return raiseArgument(kSubSubstr, "SUBSTR", {s, start, count});
  }
  return Value(textSubstr(s.text(), start.integer(), count.integer()));
}

Value SUBSTR(Value&& s, const Value& start, const Value& count) {
  // The kept value's overload raises the argument error, with the same arguments.
  if (!s.isText() || !start.isNumber() || !count.isNumber()) {
    return SUBSTR(std::as_const(s), start, count);
  }
  std::string& t = s.text();
  const std::string_view part = textSubstr(t, start.integer(), count.integer());
  if (part.size() == t.size()) return s;
  if (part.empty()) {
    t.clear();
    return s;
  }
  const auto offset = static_cast<std::size_t>(part.data() - t.data());
  t.resize(offset + part.size());
  t.erase(0, offset);
  return s;
}

Value AT(const Value& search, const Value& s) {
  if (!search.isText() || !s.isText()) return raiseArgument(kSubAt, "AT", {search, s});
  return lengthValue(textAt(search.text(), s.text()));
}

Value STRTRAN(Value s, const Value& search, const Value& replacement) {
  if (!s.isText() || !search.isText()) {
    return raiseArgument(kSubStrtran, "STRTRAN", {s, search, replacement});
  }
  const std::string_view with =
      replacement.isText() ? std::string_view(replacement.text()) : std::string_view();
  std::optional<std::string> out = textReplace(s.text(), search.text(), with);
  if (!out) return s;
  return Value(std::move(*out));
}

Value LEN(const Value& s) {
  if (!s.isText()) return raiseArgument(kSubLen, "LEN", {s});
  return lengthValue(s.text().size());
}

Value TRIM(Value s) {
  if (!s.isText()) return raiseArgument(kSubTrim, "TRIM", {s});
  std::string& t = s.text();
  t.resize(textTrim(t).size());
  return s;
}

Value textContains(const Value& a, const Value& b) {
  if (!a.isText() || !b.isText()) return raiseArgument(kSubContains, "$", {a, b});
  return Value(textAt(a.text(), b.text()) > 0);
}

Value textPlus(Value a, const Value& b) {
  if (a.isNumber() && b.isNumber()) return addNumbers(a, b);
  if (!a.isText() || !b.isText()) return raiseArgument(kSubPlus, "+", {a, b});
  if (!textJoinFits(a.text().size(), b.text().size())) {
    // The arguments are not copied into the record: they are gigabytes long.
    return raiseBase(kGenStringOverflow, kSubStringOverflow, "+", {});
  }
  a.text().append(b.text());
  return a;
}

}  // namespace tav
