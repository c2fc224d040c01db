// Unicode text pieces: UTF-8 encoding, UTF-16LE decoding, UTF-8 checking and repair.
#include "base/utf.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tav {
namespace {

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The outcome of looking at the sequence that starts s: its length when valid (n > 0);
// unfinished (n < 0); or invalid (n == 0), with `bad` the bytes of its longest valid
// start, at least 1, which count as one character to replace.
struct Sequence {
  int n;
  std::size_t bad;
};

Sequence scanSequence(std::string_view s) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char c = at(0);
  if (c < 0x80) return {1, 0};
  int n = 0;
  // The second byte's range rules out overlong forms, surrogates and code points past
  // U+10FFFF in one check.
  unsigned char low = 0x80, high = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    if (c == 0xE0) low = 0xA0;
    if (c == 0xED) high = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) low = 0x90;
    if (c == 0xF4) high = 0x8F;
  } else {
    return {0, 1};
  }
  for (std::size_t i = 1; i < static_cast<std::size_t>(n); ++i) {
    if (i >= s.size()) return {-1, 0};
    const unsigned char b = at(i);
    if (i == 1 ? (b < low || b > high) : !isContinuation(b)) return {0, i};
  }
  return {n, 0};
}

// The end of the run of ASCII bytes that starts at `at`: whole words are tested at once
// (memcpy makes the load safe at any alignment), the tail byte by byte.
std::size_t asciiRunEnd(std::string_view s, std::size_t at) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080u;
  const auto word = [&s](std::size_t i) {
    std::uint64_t w;
    std::memcpy(&w, s.data() + i, sizeof w);  // one load each, not a copy through memory
    return w;
  };
  // Most text is ASCII for long stretches: 64 bytes a step, then 8.
#if defined(__SSE2__)
  // Four loads of 16 bytes where the processor has them, their high bits read at once.
  const auto block = [&s](std::size_t i) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i));
  };
  while (at + 64 <= s.size()) {
    const __m128i any = _mm_or_si128(_mm_or_si128(block(at), block(at + 16)),
                                     _mm_or_si128(block(at + 32), block(at + 48)));
    if (_mm_movemask_epi8(any) != 0) break;
    at += 64;
  }
#else
  while (at + 64 <= s.size()) {
    const std::uint64_t any = word(at) | word(at + 8) | word(at + 16) | word(at + 24) |
                              word(at + 32) | word(at + 40) | word(at + 48) | word(at + 56);
    if (any & kHighBits) break;
    at += 64;
  }
#endif
  while (at + 8 <= s.size()) {
    if (word(at) & kHighBits) break;
    at += 8;
  }
  while (at < s.size() && static_cast<unsigned char>(s[at]) < 0x80) ++at;
  return at;
}

// The end of the run of whole valid sequences that starts at `at`: where a sequence that
// is invalid or unfinished starts, or the end.
std::size_t validRunEnd(std::string_view s, std::size_t at) {
  while (at < s.size()) {
    // The common case, ASCII, kept out of the full check eight bytes at a time.
    at = asciiRunEnd(s, at);
    if (at == s.size()) break;
    const Sequence q = scanSequence(s.substr(at));
    if (q.n <= 0) break;
    at += static_cast<std::size_t>(q.n);
  }
  return at;
}

// Walks UTF-8 bytes whose start may continue a sequence the last chunk cut (`held`, a
// valid unfinished start): valid(run) gets each run of valid sequences, invalid() is
// called once per character to replace. Leaves in `held` an unfinished sequence at the
// end. Replacements do not depend on where the chunks are cut.
template <typename Valid, typename Invalid>
void walkUtf8(std::string& held, std::string_view bytes, Valid&& valid, Invalid&& invalid) {
  while (!held.empty() && !bytes.empty()) {
    held += bytes.front();
    const Sequence q = scanSequence(held);
    if (q.n < 0) {
      bytes.remove_prefix(1);
      continue;
    }
    if (q.n > 0) {
      valid(std::string_view(held));
      bytes.remove_prefix(1);
    } else {
      // The new byte broke the held start: that start is one character to replace,
      // and the byte is looked at again on its own.
      invalid();
    }
    held.clear();
  }
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t end = validRunEnd(bytes, at);
    if (end > at) valid(bytes.substr(at, end - at));
    if (end == bytes.size()) return;
    const Sequence q = scanSequence(bytes.substr(end));
    if (q.n < 0) {
      held.assign(bytes.substr(end));
      return;
    }
    invalid();
    at = end + q.bad;
  }
}

}  // namespace

void utfPutUtf8(std::uint32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

int utf8SequenceLength(std::string_view s) { return scanSequence(s).n; }

std::size_t utfAsciiRunEnd(std::string_view s, std::size_t at) { return asciiRunEnd(s, at); }

std::uint32_t utf8CodePoint(std::string_view sequence) {
  const auto lead = static_cast<unsigned char>(sequence[0]);
  if (sequence.size() == 1) return lead;
  // The lead byte keeps 7 - length bits of the value; each further byte gives 6.
  std::uint32_t cp = lead & (0x7Fu >> sequence.size());
  for (std::size_t i = 1; i < sequence.size(); ++i) {
    cp = cp << 6 | (static_cast<unsigned char>(sequence[i]) & 0x3Fu);
  }
  return cp;
}

// ===== UTF-16LE =====

void Utf16LeDecoder::feed(std::string_view bytes, std::string& out) {
  std::size_t i = 0;
  if (oddByte_ >= 0 && !bytes.empty()) {
    putUnit(static_cast<std::uint32_t>(oddByte_) | static_cast<unsigned char>(bytes[0]) << 8, out);
    oddByte_ = -1;
    i = 1;
  }
  while (i + 1 < bytes.size()) {
    // Runs of ASCII, the common case of exports, go out a block at a time rather than a
    // character at a time; where the processor has the instructions, 8 units a step.
    char block[512];
    std::size_t n = 0;
    if (highHalf_ == 0) {
#if defined(__SSE2__)
      const __m128i notAscii = _mm_set1_epi16(static_cast<short>(0xFF80));
      while (i + 16 <= bytes.size() && n + 8 <= sizeof block) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + i));
        const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(units, notAscii), _mm_setzero_si128());
        if (_mm_movemask_epi8(ascii) != 0xFFFF) break;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(block + n), _mm_packus_epi16(units, units));
        n += 8;
        i += 16;
      }
#endif
      while (i + 1 < bytes.size() && n < sizeof block && bytes[i + 1] == '\0' &&
             static_cast<unsigned char>(bytes[i]) < 0x80) {
        block[n++] = bytes[i];
        i += 2;
      }
    }
    if (n > 0) {
      out.append(block, n);
      continue;
    }
    putUnit(static_cast<unsigned char>(bytes[i]) |
                static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8,
            out);
    i += 2;
  }
  if (i < bytes.size()) oddByte_ = static_cast<unsigned char>(bytes[i]);
}

void Utf16LeDecoder::finish(std::string& out) {
  if (highHalf_ != 0) utfPutUtf8(kUtfReplacement, out);
  highHalf_ = 0;
  oddByte_ = -1;  // half a code unit at the end is no character
}

void Utf16LeDecoder::putUnit(std::uint32_t unit, std::string& out) {
  if (highHalf_ != 0) {
    const std::uint32_t high = highHalf_;
    highHalf_ = 0;
    if (utfIsLowSurrogate(unit)) {
      utfPutUtf8(0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00), out);
      return;
    }
    utfPutUtf8(kUtfReplacement, out);  // and the unit after it stands on its own
  }
  if (utfIsHighSurrogate(unit)) {
    highHalf_ = unit;
  } else {
    utfPutUtf8(utfIsLowSurrogate(unit) ? kUtfReplacement : unit, out);
  }
}

// ===== UTF-8 =====

void Utf8Repair::feed(std::string_view bytes, std::string& out) {
  walkUtf8(
      held_, bytes, [&](std::string_view run) { out.append(run); },
      [&] {
        invalid_ = true;
        utfPutUtf8(kUtfReplacement, out);
      });
}

std::size_t Utf8Repair::feedInPlace(std::string& out, std::size_t from, std::size_t end) {
  held_.clear();  // the caller put it at `from`, before the bytes read
  const std::string_view bytes(out.data() + from, end - from);
  const std::size_t valid = validRunEnd(bytes, 0);
  if (valid == bytes.size()) return end;
  const std::string_view rest = bytes.substr(valid);
  if (scanSequence(rest).n < 0) {
    held_.assign(rest);
    return from + valid;
  }
  // From an invalid sequence on, the text no longer stands where its bytes were read.
  const std::string copy(rest);
  out.resize(from + valid);
  feed(copy, out);
  return out.size();
}

void Utf8Repair::finish(std::string& out) {
  if (held_.empty()) return;
  invalid_ = true;
  utfPutUtf8(kUtfReplacement, out);
  held_.clear();
}

void Utf8Check::feed(std::string_view bytes) {
  if (invalid_) return;
  walkUtf8(
      held_, bytes, [](std::string_view) {}, [&] { invalid_ = true; });
}

bool Utf8Check::finish() { return !invalid_ && held_.empty(); }

}  // namespace tav
