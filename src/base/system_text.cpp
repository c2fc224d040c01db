// Text as the Windows calls take it: names, long paths, console text, command lines.
#include "base/system_text.h"

#include <cstdint>
#include <utility>

#include "base/utf.h"

namespace tav {
namespace {

// The surrogate that three bytes ED A0..BF 80..BF at s spell, or 0 when they spell none.
std::uint32_t sysSurrogateAt(std::string_view s) {
  if (s.size() < 3) return 0;
  const auto b0 = static_cast<unsigned char>(s[0]);
  const auto b1 = static_cast<unsigned char>(s[1]);
  const auto b2 = static_cast<unsigned char>(s[2]);
  if (b0 != 0xED || b1 < 0xA0 || b1 > 0xBF || (b2 & 0xC0) != 0x80) return 0;
  return 0xD000u | ((b1 & 0x3Fu) << 6) | (b2 & 0x3Fu);
}

void sysPutUtf16(std::uint32_t cp, std::u16string& out) {
  if (cp < 0x10000) {
    out += static_cast<char16_t>(cp);
    return;
  }
  cp -= 0x10000;
  out += static_cast<char16_t>(0xD800 + (cp >> 10));
  out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
}

bool sysBlank(char c) { return c == ' ' || c == '\t'; }

// The run of backslashes at `at` and what follows it, added to the word; `at` moves past
// what was taken. Returns true when a quote after them acts (starts or ends a part).
bool sysTakeBackslashes(std::string_view line, std::size_t& at, std::string& word) {
  std::size_t n = 0;
  while (at + n < line.size() && line[at + n] == '\\') ++n;
  at += n;
  const bool quoteFollows = at < line.size() && line[at] == '"';
  if (!quoteFollows) {
    word.append(n, '\\');
    return false;
  }
  word.append(n / 2, '\\');
  if (n % 2 == 0) return true;
  word += '"';
  ++at;
  return false;
}

// One argument from `at` (at a non-blank byte) to the blank that ends it.
std::string sysTakeWord(std::string_view line, std::size_t& at) {
  std::string word;
  bool quoted = false;
  while (at < line.size() && (quoted || !sysBlank(line[at]))) {
    const char c = line[at];
    if (c == '\\') {
      if (!sysTakeBackslashes(line, at, word)) continue;
    } else if (c != '"') {
      word += c;
      ++at;
      continue;
    }
    // A quote that acts: inside a quoted part, a second quote right after it is a
    // literal quote and the part goes on.
    ++at;
    if (quoted && at < line.size() && line[at] == '"') {
      word += '"';
      ++at;
    } else {
      quoted = !quoted;
    }
  }
  return word;
}

}  // namespace

std::optional<std::u16string> sysNameUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  std::uint32_t lastHalf = 0;  // a high surrogate written on its own just before
  for (std::size_t at = 0; at < utf8.size();) {
    const std::string_view rest = utf8.substr(at);
    if (const std::uint32_t half = sysSurrogateAt(rest)) {
      // Two halves of a pair written apart would be a second spelling of one name.
      if (lastHalf != 0 && utfIsLowSurrogate(half)) return std::nullopt;
      out += static_cast<char16_t>(half);
      lastHalf = utfIsHighSurrogate(half) ? half : 0;
      at += 3;
      continue;
    }
    lastHalf = 0;
    if (rest.front() == '\0') return std::nullopt;
    const int n = utf8SequenceLength(rest);
    if (n <= 0) return std::nullopt;
    sysPutUtf16(utf8CodePoint(rest.substr(0, static_cast<std::size_t>(n))), out);
    at += static_cast<std::size_t>(n);
  }
  return out;
}

std::string sysNameUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (std::size_t at = 0; at < utf16.size(); ++at) {
    const std::uint32_t u = utf16[at];
    if (utfIsHighSurrogate(u) && at + 1 < utf16.size() && utfIsLowSurrogate(utf16[at + 1])) {
      utfPutUtf8(0x10000 + ((u - 0xD800) << 10) + (utf16[at + 1] - 0xDC00u), out);
      ++at;
    } else {
      // A lone surrogate takes the three bytes of its code point, as any unit below
      // U+10000 does.
      utfPutUtf8(u, out);
    }
  }
  return out;
}

std::u16string sysTextUtf16(std::string_view utf8) {
  Utf8Repair repair;
  std::string valid;
  repair.feed(utf8, valid);
  repair.finish(valid);
  std::u16string out;
  out.reserve(valid.size());
  for (std::size_t at = 0; at < valid.size();) {
    const std::string_view rest = std::string_view(valid).substr(at);
    const auto n = static_cast<std::size_t>(utf8SequenceLength(rest));
    sysPutUtf16(utf8CodePoint(rest.substr(0, n)), out);
    at += n;
  }
  return out;
}

std::u16string sysLongPath(std::u16string_view fullPath) {
  const auto isSlash = [](char16_t c) { return c == u'\\'; };
  const bool drivePath = fullPath.size() >= 3 && fullPath[1] == u':' && isSlash(fullPath[2]) &&
                         ((fullPath[0] >= u'A' && fullPath[0] <= u'Z') ||
                          (fullPath[0] >= u'a' && fullPath[0] <= u'z'));
  if (drivePath) return u"\\\\?\\" + std::u16string(fullPath);
  const bool twoSlashes = fullPath.size() > 2 && isSlash(fullPath[0]) && isSlash(fullPath[1]);
  if (!twoSlashes) return std::u16string(fullPath);
  // "\\?\" and "\\.\" (a device) are already the system's own forms.
  const bool ownForm =
      fullPath.size() >= 4 && (fullPath[2] == u'?' || fullPath[2] == u'.') && isSlash(fullPath[3]);
  if (ownForm || isSlash(fullPath[2])) return std::u16string(fullPath);
  return u"\\\\?\\UNC\\" + std::u16string(fullPath.substr(2));
}

std::vector<std::string> sysCommandWords(std::string_view line) {
  std::vector<std::string> words;
  std::size_t at = 0;
  // The program's name: no escapes; quotes only group, and are dropped.
  std::string name;
  bool quoted = false;
  for (; at < line.size() && (quoted || !sysBlank(line[at])); ++at) {
    if (line[at] == '"') {
      quoted = !quoted;
    } else {
      name += line[at];
    }
  }
  words.push_back(std::move(name));
  for (;;) {
    while (at < line.size() && sysBlank(line[at])) ++at;
    if (at >= line.size()) break;
    words.push_back(sysTakeWord(line, at));
  }
  return words;
}

}  // namespace tav
