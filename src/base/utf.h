// Unicode text pieces shared by every reader of exports: UTF-8 encoding, UTF-16LE
// decoding and UTF-8 checking and repair, each streaming over chunks of any size.
//
// No process state: every decoder is an object its caller owns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tav {

// The byte-order mark in UTF-8: U+FEFF.
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
// The byte-order mark in UTF-16LE.
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
// The two halves of a UTF-16 surrogate pair: high first, then low.
constexpr bool utfIsHighSurrogate(std::uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
constexpr bool utfIsLowSurrogate(std::uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// The character that stands for what cannot be decoded (EF BF BD in UTF-8).
constexpr std::uint32_t kUtfReplacement = 0xFFFD;

// Appends the UTF-8 sequence of a code point below 0x110000 to out.
void utfPutUtf8(std::uint32_t cp, std::string& out);

// The length of the valid UTF-8 sequence that starts s (1 for ASCII); 0 when s starts
// with a byte that no valid sequence begins with (an overlong form, a surrogate, a code
// point past U+10FFFF, a stray continuation byte); -1 when s is a valid but unfinished
// start of a sequence (more bytes are needed to tell). s must not be empty.
int utf8SequenceLength(std::string_view s);
// The end of the run of ASCII bytes that starts at `at`: s.size(), or the first byte of
// 0x80 or more. Most text of exports is such a run.
std::size_t utfAsciiRunEnd(std::string_view s, std::size_t at);

// The code point of a valid UTF-8 sequence (one that utf8SequenceLength measured).
std::uint32_t utf8CodePoint(std::string_view sequence);

// Decodes UTF-16LE code units into UTF-8. A surrogate pair becomes one 4-byte sequence,
// an unpaired surrogate U+FFFD; half a code unit or a high surrogate is held across
// calls. finish() puts a held high surrogate as U+FFFD and drops a held odd byte.
class Utf16LeDecoder {
 public:
  void feed(std::string_view bytes, std::string& out);
  void finish(std::string& out);

 private:
  void putUnit(std::uint32_t unit, std::string& out);

  int oddByte_ = -1;            // the first byte of a code unit whose second has not come
  std::uint32_t highHalf_ = 0;  // a high surrogate waiting for its low half, or 0
};

// Copies UTF-8 text, each byte that starts no valid sequence replaced by U+FFFD (an
// unfinished sequence at the very end by one U+FFFD). An unfinished sequence at the end
// of a chunk is held for the next.
class Utf8Repair {
 public:
  void feed(std::string_view bytes, std::string& out);
  // The same for bytes read straight into out, which are checked where they stand and
  // copied only from an invalid sequence on. out[from, end) holds the sequence held from
  // the last bytes (held(), which the caller puts there) and the bytes read after it.
  // Returns where the text ends now; out keeps what stands past that end (room a caller
  // may read into next) unless a repair rewrote the rest, which makes out end there too.
  std::size_t feedInPlace(std::string& out, std::size_t from, std::size_t end);
  // The start of a sequence cut by the end of the last bytes, which the next ones finish.
  std::string_view held() const { return held_; }
  void finish(std::string& out);
  // True once anything was replaced: the text fed so far is not valid UTF-8.
  bool sawInvalid() const { return invalid_; }

 private:
  std::string held_;  // the start of a sequence cut by the chunk's end (at most 3 bytes)
  bool invalid_ = false;
};

// Tells whether bytes fed in chunks of any size are valid UTF-8 as a whole, with no copy.
class Utf8Check {
 public:
  void feed(std::string_view bytes);
  // True when every byte fed belongs to a complete valid sequence.
  bool finish();
  // True once a byte fed so far was found invalid: no later byte can change the answer.
  bool sawInvalid() const { return invalid_; }

 private:
  std::string held_;
  bool invalid_ = false;
};

}  // namespace tav
