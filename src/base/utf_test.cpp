// Tests of the Unicode pieces: each decoder fed in every chunking gives the same text.
#include "base/utf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace tav {
namespace {

// A std::string rather than a literal, so that the expected texts below can be joined with + to
// plain literals on either side.
const std::string kFffd = "\xEF\xBF\xBD";

// Feeds `in` to a decoder in chunks of `chunk` bytes and finishes it.
template <typename Decoder>
std::string run(std::string_view in, std::size_t chunk) {
  // The chunk must be at least 1, or the loop would never advance. Empty input feeds nothing and
  // reaches finish() alone; substr shortens the last chunk to what is left.
  Decoder d;
  std::string out;
  for (std::size_t at = 0; at < in.size(); at += chunk) d.feed(in.substr(at, chunk), out);
  d.finish(out);
  return out;
}

// Reads `in` straight into the end of the text in chunks of `chunk` bytes, the held start
// of a sequence before each, with room past the text that holds bytes of no text. Valid
// text leaves that room as it was.
std::string runInPlace(Utf8Repair& repair, std::string_view in, std::size_t chunk, bool valid) {
  std::string out;
  std::size_t end = 0;
  for (std::size_t at = 0; at < in.size(); at += chunk) {
    // A view into the repair object's own string, so its bytes are copied into out before
    // feedInPlace runs and may change what is held.
    const std::string_view held = repair.held();
    const std::string_view bytes = in.substr(at, chunk);
    // For "a\xC3\xA9" in chunks of 2, the first pass fills 2 bytes and ends the text at 1, holding
    // C3. The second then has filled = 1 + 1 + 1 = 3: C3 goes back at 1 and A9 follows at 2.
    const std::size_t filled = end + held.size() + bytes.size();
    // Never shrinks out, and leaves at least two bytes past the filled part, so a decoder that
    // took out.size() for the end of its input would show up in the text.
    out.resize(std::max(out.size(), filled + 2), '#');
    std::copy(held.begin(), held.end(), out.begin() + static_cast<std::ptrdiff_t>(end));
    std::copy(bytes.begin(), bytes.end(),
              out.begin() + static_cast<std::ptrdiff_t>(filled - bytes.size()));
    const std::size_t room = out.size();
    end = repair.feedInPlace(out, end, filled);
    // Checked before out is resized to end, which would otherwise hide an end past the text by
    // growing the string.
    EXPECT_LE(end, out.size());
    if (valid) {
      EXPECT_EQ(out.size(), room);
    }
  }
  // The room must go before finish(), which appends: a replacement for an unfinished sequence
  // would otherwise land after the filler.
  out.resize(end);
  repair.finish(out);
  return out;
}

TEST(Utf, EncodesAndDecodesEachLengthAtItsBoundaries) {
  // The values stand on both sides of each change of length: 7F/80, 7FF/800 and FFFF/10000, then
  // the last code point. NUL is built by count because a literal would end at it and give an empty
  // string.
  const struct {
    std::uint32_t cp;
    std::string utf8;
  } cases[] = {
      {0x00, std::string(1, '\0')},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const auto& c : cases) {
    // Text already in out shows that the encoder appends and does not overwrite.
    std::string out = "x";
    utfPutUtf8(c.cp, out);
    EXPECT_EQ(out, "x" + c.utf8) << std::hex << c.cp;
    EXPECT_EQ(utf8SequenceLength(c.utf8), static_cast<int>(c.utf8.size())) << std::hex << c.cp;
    EXPECT_EQ(utf8CodePoint(c.utf8), c.cp) << std::hex << c.cp;
  }
}

TEST(Utf, TellsValidInvalidAndUnfinishedSequences) {
  // The line between 0 and -1 is whether more bytes could still help: E2 82 41 is settled as 0 by
  // its third byte, while C3 alone may yet become valid. In the last case the z is not counted.
  const struct {
    const char* what;
    std::string in;
    int length;
  } cases[] = {
      {"stray continuation", "\x80", 0},
      {"overlong two-byte", "\xC0\xAF", 0},
      {"overlong three-byte", "\xE0\x80\xAF", 0},
      {"surrogate", "\xED\xA0\x80", 0},
      {"past U+10FFFF", "\xF4\x90\x80\x80", 0},
      {"F5 lead", "\xF5\x80\x80\x80", 0},
      {"broken third byte", "\xE2\x82\x41", 0},
      {"unfinished two-byte", "\xC3", -1},
      {"unfinished four-byte", "\xF0\x9F\x98", -1},
      {"valid with more after it", "\xC3\xA9z", 2},
  };
  for (const auto& c : cases) EXPECT_EQ(utf8SequenceLength(c.in), c.length) << c.what;
}

TEST(Utf, DecodesUtf16LeInAnyChunking) {
  // The lengths are given because the input holds NUL bytes. The literals split before A and B
  // keep those letters from being read as further digits of the hex escape.
  const struct {
    const char* what;
    std::string in;
    std::string out;
  } cases[] = {
      {"ASCII and a mark", std::string("\xFF\xFEP\0T\0", 6), "\xEF\xBB\xBFPT"},
      {"two-byte and three-byte", std::string("\xE9\0\xAC\x20", 4), "\xC3\xA9\xE2\x82\xAC"},
      {"surrogate pair", std::string("\x3D\xD8\x00\xDE", 4), "\xF0\x9F\x98\x80"},
      {"high surrogate then ASCII",
       std::string("\x3D\xD8"
                   "A\0",
                   4),
       kFffd + "A"},
      {"lone low surrogate",
       std::string("\x00\xDE"
                   "B\0",
                   4),
       kFffd + "B"},
      {"high surrogate at the end", std::string("A\0\x3D\xD8", 4), "A" + kFffd},
      {"odd last byte dropped", std::string("A\0B", 3), "A"},
      {"NUL is a character", std::string("\0\0", 2), std::string(1, '\0')},
  };
  for (const auto& c : cases) {
    // Chunks of 1 cut every code unit in half, and chunks of 2 part a surrogate pair between its
    // halves, so both held states are crossed.
    for (std::size_t chunk = 1; chunk <= c.in.size(); ++chunk) {
      EXPECT_EQ(run<Utf16LeDecoder>(c.in, chunk), c.out) << c.what << ", chunks of " << chunk;
    }
  }
  // Runs of ASCII are taken several units at a time: other characters at every place
  // around those steps, surrogate pairs across them, runs longer than a block.
  std::string in, out;
  // The pair at i = 15 starts at byte 30 and so lies across byte 32, a multiple of 16. From 601 to
  // 619 there is no ASCII at all.
  for (int i = 0; i < 1500; ++i) {
    if (i % 37 == 7 || (i > 600 && i < 620)) {
      in += std::string("\xE9\0", 2);
      out += "\xC3\xA9";
    } else if (i % 53 == 15) {
      in += std::string("\x3D\xD8\x00\xDE", 4);
      out += "\xF0\x9F\x98\x80";
    } else {
      const char letter = static_cast<char>('a' + i % 26);
      in += std::string{letter, '\0'};
      out += letter;
    }
  }
  // Odd sizes such as 7 and 17 make every second chunk begin inside a code unit; 16 and 1000 keep
  // units whole but can still part a pair.
  for (const std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{16}, std::size_t{17},
                                  std::size_t{1000}, in.size()}) {
    EXPECT_EQ(run<Utf16LeDecoder>(in, chunk), out) << "long text, chunks of " << chunk;
  }
}

TEST(Utf, RepairsUtf8AlikeInAnyChunking) {
  const struct {
    const char* what;
    std::string in;
    std::string out;
  } cases[] = {
      {"valid passes", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z",
       "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z"},
      {"stray continuation", "a\x80z", "a" + kFffd + "z"},
      {"Windows byte", "Caf\xE9!", "Caf" + kFffd + "!"},
      {"start broken by ASCII is one replacement", "\xE2\x82z", kFffd + "z"},
      {"start broken by a lead byte", "\xE2\xC3\xA9", kFffd + "\xC3\xA9"},
      {"overlong: one per byte", "\xC0\xAF", kFffd + kFffd},
      {"unfinished at the end", "ab\xF0\x9F\x98", "ab" + kFffd},
      {"valid after a replacement", "\xFFz\xC3\xA9\xE2\x82\xAC", kFffd + "z\xC3\xA9\xE2\x82\xAC"},
      {"replacements between valid runs",
       "a\xC3\xA9\x80"
       "b\xF0\x9F\x98\x80\xE2\x82",
       "a\xC3\xA9" + kFffd + "b\xF0\x9F\x98\x80" + kFffd},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    // Every invalid input in the table changes when repaired, so equality marks the valid ones.
    const bool valid = c.in == c.out;
    // The lower bound of 1 lets the empty case run once.
    for (std::size_t chunk = 1; chunk <= std::max<std::size_t>(c.in.size(), 1); ++chunk) {
      EXPECT_EQ(run<Utf8Repair>(c.in, chunk), c.out) << c.what << ", chunks of " << chunk;
      Utf8Check check;
      Utf8Repair repair;
      std::string out;
      for (std::size_t at = 0; at < c.in.size(); at += chunk) {
        check.feed(std::string_view(c.in).substr(at, chunk));
        repair.feed(std::string_view(c.in).substr(at, chunk), out);
      }
      // Must come before sawInvalid() is read: a sequence cut by the end of the input is replaced
      // only here.
      repair.finish(out);
      EXPECT_EQ(check.finish(), valid) << c.what << ", chunks of " << chunk;
      EXPECT_EQ(repair.sawInvalid(), !valid) << c.what << ", chunks of " << chunk;
      Utf8Repair inPlace;
      EXPECT_EQ(runInPlace(inPlace, c.in, chunk, valid), c.out)
          << c.what << ", read in place in chunks of " << chunk;
      EXPECT_EQ(inPlace.sawInvalid(), !valid) << c.what << ", read in place in chunks of " << chunk;
    }
  }
}

// ASCII is stepped over a word or more at a time: a byte that is not ASCII must be found
// wherever it stands in a long stretch, valid or not.
TEST(Utf, FindsAByteBeyondAsciiAnywhereInALongStretch) {
  const std::string ascii(150, 'a');
  for (std::size_t at = 0; at < ascii.size(); ++at) {
    const std::string before = ascii.substr(0, at), after = ascii.substr(at + 1);
    for (const auto& [in, out] :
         {std::pair{before + "\x80" + after, before + kFffd + after},
          std::pair{before + "\xC3\xA9" + after, before + "\xC3\xA9" + after}}) {
      // With chunks of 64, the two-byte character at 63 is split, C3 ending one chunk and A9
      // starting the next; chunks of 7 do so at 6, 13 and so on.
      for (const std::size_t chunk : {in.size(), std::size_t{64}, std::size_t{7}}) {
        EXPECT_EQ(run<Utf8Repair>(in, chunk), out) << "at " << at << ", chunks of " << chunk;
      }
    }
  }
}

}  // namespace
}  // namespace tav
