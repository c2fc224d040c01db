// Text primitives: byte-string cores over string_view and the procedure's operations on values.
//
// Every byte, NUL included, is data; no character set or locale applies. Positions are
// 1-based and a search that finds nothing gives 0; an empty search text is never found.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "base/value.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tav {

// ===== Cores =====

// The 1-based position of the first occurrence of search in s; 0 when there is none or
// search is empty.
std::size_t textAt(std::string_view search, std::string_view s);
// The part of s from 1-based start (0 counts as 1, negative counts from the end) of at
// most count bytes (no count: to the end; a count of 0 or below: nothing).
std::string_view textSubstr(std::string_view s, std::int64_t start,
                            std::optional<std::int64_t> count = std::nullopt);
// s without its trailing blanks (byte 32 only).
std::string_view textTrim(std::string_view s);
// s without its leading and trailing blanks (byte 32 only).
std::string_view textTrimBlanks(std::string_view s);
// The same, with the common case, nothing to trim, inline: items and keys pass here.
inline std::string_view textTrimBoth(std::string_view s) {
  if (!s.empty() && s.front() != ' ' && s.back() != ' ') return s;
  return textTrimBlanks(s);
}
// The bytes that names and numbers may be preceded by: blank, TAB, CR and LF. Looked up,
// not compared four times: numbers read from table fields skip their padding here.
inline constexpr std::array<bool, 256> kTextSpaces = [] {
  std::array<bool, 256> spaces{};
  for (const unsigned char c : {' ', '\t', '\r', '\n'}) spaces[c] = true;
  return spaces;
}();
constexpr bool textIsSpace(char c) { return kTextSpaces[static_cast<unsigned char>(c)]; }
// s without its leading blanks, TABs, CRs and LFs.
std::string_view textSkipSpace(std::string_view s);
// The first c in [at, end), or nullptr. For the search of line ends and separators,
// mostly a few dozen bytes away: the first 64 bytes are looked at inline, 16 at a time
// where the processor has the instructions, before the library's search takes over.
const char* textFindByte(const char* at, const char* end, char c);
// Copies the bytes from `at` up to the first a or b (or `end`) to `to`, and moves both
// past them: for writers that rebuild a value in one pass, stopping only at the bytes
// they change. Where the processor has the instructions it copies 16 bytes at a time,
// storing all 16 whatever they hold: `to` needs room for kTextCopySlack bytes past what
// it takes.
inline constexpr std::size_t kTextCopySlack = 16;
void textCopyUntil(const char*& at, const char* end, char*& to, char a, char b);
// Which pieces textSplit hands out.
enum class SplitPieces : std::uint8_t {
  kEvery,    // every piece as it stands, empty ones too: n separators make n + 1 pieces
  kTrimmed,  // each piece without the blanks around it; a piece left empty is dropped
};
// Calls put(piece) for each piece of s between the occurrences of sep (not empty), from
// the left. The pieces are views into s.
template <typename Put>
void textSplit(std::string_view s, std::string_view sep, SplitPieces pieces, Put&& put);
// The number of non-overlapping occurrences of search in s, scanned from the left.
std::size_t textCount(std::string_view s, std::string_view search);
// s with every occurrence of search replaced, or nothing when s has none (or search is
// empty): the caller keeps s itself then.
std::optional<std::string> textReplace(std::string_view s, std::string_view search,
                                       std::string_view replacement);
// The byte with a-z turned upper case; names and setting words are compared this way,
// never through a locale.
constexpr char textUpperByte(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
// The byte with A-Z turned lower case.
constexpr char textLowerByte(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
// s with a-z turned upper case.
std::string textUpper(std::string_view s);
// True when a and b are equal but for the case of A-Z and a-z.
bool textSameNoCase(std::string_view a, std::string_view b);
// The number with its thousands set apart by commas, as reports print counts: 1450 as
// "1,450".
std::string textThousands(std::uint64_t n);
// The number and the word that fits it: "1 record", "1,450 records".
std::string textCounted(std::uint64_t n, std::string_view one, std::string_view many);
// True when a join of these lengths stays below the 32-bit length limit.
bool textJoinFits(std::uint64_t lenA, std::uint64_t lenB);
// A file name as it may be shown on a terminal, so that no byte of it acts as a control
// sequence: ESC as \e, LF as \n, CR as \r, TAB as \t, every other byte below 0x20 and
// 0x7F as \xNN; a C1 control (U+0080 to U+009F) as its UTF-8 bytes \xC2\xNN; a byte
// of no valid UTF-8 sequence (a name in another code page) as \xNN where it is 0x80 to
// 0x9F, a C1 control to a terminal that reads bytes. Any other text stays as it is.
std::string textShownName(std::string_view name);

// ===== Operations =====
// Arguments are taken by value: a caller that moves its value in gets it back without a
// copy where the result equals it. An argument of the wrong kind raises the "BASE"
// argument error of the operation, whose substituted value is the result.

Value SPACE(const Value& n);
Value SUBSTR(Value s, const Value& start);
// With a count: a moved-in text is cut in place, and of a text the caller keeps only the
// part is copied, since the text may be long while the part is short.
Value SUBSTR(const Value& s, const Value& start, const Value& count);
Value SUBSTR(Value&& s, const Value& start, const Value& count);
Value AT(const Value& search, const Value& s);
Value STRTRAN(Value s, const Value& search, const Value& replacement);
Value LEN(const Value& s);
Value TRIM(Value s);
// a $ b: true when a occurs in b.
Value textContains(const Value& a, const Value& b);
// a + b: the join of two texts, or the sum of two numbers. A join of 4,294,967,295
// bytes or more raises "BASE" 1209 "String overflow".
Value textPlus(Value a, const Value& b);

// ===== Inline bodies =====

inline const char* textFindByte(const char* at, const char* end, char c) {
#if defined(__SSE2__)
  const __m128i wanted = _mm_set1_epi8(c);
  for (int i = 0; i < 4 && end - at >= 16; ++i, at += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const auto hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, wanted)));
    if (hits != 0) return at + std::countr_zero(hits);
  }
#endif
  if (at >= end) return nullptr;
  return static_cast<const char*>(std::memchr(at, c, static_cast<std::size_t>(end - at)));
}

inline void textCopyUntil(const char*& at, const char* end, char*& to, char a, char b) {
#if defined(__SSE2__)
  const __m128i wantA = _mm_set1_epi8(a);
  const __m128i wantB = _mm_set1_epi8(b);
  while (end - at >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), bytes);
    const auto stops = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(bytes, wantA), _mm_cmpeq_epi8(bytes, wantB))));
    if (stops != 0) {
      const int k = std::countr_zero(stops);
      at += k;
      to += k;
      return;
    }
    at += 16;
    to += 16;
  }
#endif
  while (at < end && *at != a && *at != b) *to++ = *at++;
}

namespace text_detail {
// Where sep (not empty) first stands in s from `at` on, or npos: its first byte found
// with textFindByte, the rest compared in place, as separators are a few bytes long.
inline std::size_t findSeparator(std::string_view s, std::string_view sep, std::size_t at) {
  const std::size_t last = s.size() - std::min(s.size(), sep.size() - 1);
  while (at < last) {
    const char* const hit = textFindByte(s.data() + at, s.data() + last, sep[0]);
    if (hit == nullptr) break;
    at = static_cast<std::size_t>(hit - s.data());
    std::size_t i = 1;
    while (i < sep.size() && s[at + i] == sep[i]) ++i;
    if (i == sep.size()) return at;
    ++at;
  }
  return std::string_view::npos;
}
}  // namespace text_detail

template <typename Put>
void textSplit(std::string_view s, std::string_view sep, SplitPieces pieces, Put&& put) {
  const bool trim = pieces == SplitPieces::kTrimmed;
  for (std::size_t at = 0;;) {
    const std::size_t end = text_detail::findSeparator(s, sep, at);
    std::string_view piece = s.substr(at, end == std::string_view::npos ? end : end - at);
    if (trim) piece = textTrimBoth(piece);
    if (!trim || !piece.empty()) put(piece);
    if (end == std::string_view::npos) return;
    at = end + sep.size();
  }
}

}  // namespace tav
