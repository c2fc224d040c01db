// The code page 437 table: both directions, the fallbacks of the reverse lookup, UTF-8.
#include "console/cp437.h"

#include <gtest/gtest.h>

namespace tav {
namespace {

// A full round trip also proves that no two bytes share a character: with a duplicate, the reverse
// search would find the lower byte and the higher one would fail here.
TEST(Cp437, EveryByteRoundTripsThroughItsOwnCharacter) {
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    const char32_t ch = cp437ToUnicode(byte);
    EXPECT_EQ(cp437FromUnicode(ch), b) << "byte " << b;
    // The table byte must win over the fallback: 0xE9 shows as U+0398, which without its entry
    // would come back as '?'.
    EXPECT_EQ(cp437ByteOf(ch), byte) << "byte " << b;
  }
}

// The cases include both ends of each range the lookup branches on: 0x00 and 0x1F, space and '~',
// 0x7F alone, 0x80 and 0xFF.
TEST(Cp437, PictureAndSpecialCharacters) {
  const struct {
    std::uint8_t byte;
    char32_t ch;
  } cases[] = {
      {0x00, 0x2007}, {0x01, 0x263A}, {0x07, 0x2022}, {0x0A, 0x25D9}, {0x0D, 0x266A},
      {0x14, 0x00B6}, {0x1B, 0x2190}, {0x1F, 0x25BC}, {' ', ' '},     {'~', '~'},
      {0x7F, 0x2302}, {0x80, 0x00C7}, {0x99, 0x00D6}, {0xB3, 0x2502}, {0xC9, 0x2554},
      {0xDB, 0x2588}, {0xE1, 0x00DF}, {0xE6, 0x00B5}, {0xF9, 0x2219}, {0xFA, 0x00B7},
      {0xFF, 0x00A0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(static_cast<std::uint32_t>(cp437ToUnicode(c.byte)), static_cast<std::uint32_t>(c.ch))
        << "byte " << int{c.byte};
  }
}

TEST(Cp437, CharactersTheTableLacks) {
  const struct {
    char32_t ch;
    int table;          // cp437FromUnicode
    std::uint8_t byte;  // cp437ByteOf
  } cases[] = {
      // Control characters keep their value, so does any other below 256; the rest
      // becomes a question mark.
      {0x0000, -1, 0x00}, {0x0001, -1, 0x01},   {0x001F, -1, 0x1F}, {0x007F, -1, 0x7F},
      {0x00A9, -1, 0xA9}, {0x00E9, 0x82, 0x82}, {0x20AC, -1, '?'},  {0x1F600, -1, '?'},
  };
  // U+00E9 is below 256 but has an entry, so it gives 0x82, not its own value. U+1F600 is turned
  // away before the key is narrowed to 16 bits.
  for (const auto& c : cases) {
    EXPECT_EQ(cp437FromUnicode(c.ch), c.table)
        << "U+" << std::hex << static_cast<std::uint32_t>(c.ch);
    EXPECT_EQ(cp437ByteOf(c.ch), c.byte) << "U+" << std::hex << static_cast<std::uint32_t>(c.ch);
  }
}

TEST(Cp437, Utf8OfScreenBytes) {
  const struct {
    std::uint8_t byte;
    const char* utf8;
  } cases[] = {
      {'A', "A"},
      {0x99, "\xC3\x96"},
      {0x00, "\xE2\x80\x87"},
      {0x01, "\xE2\x98\xBA"},
      {0xDB, "\xE2\x96\x88"},
      {0x9F, "\xC6\x92"},
  };
  for (const auto& c : cases) {
    // Starting from "x" shows that the call appends: 0x9F becomes U+0192, so the result is "x"
    // followed by C6 92.
    std::string out = "x";
    cp437AppendUtf8(out, c.byte);
    EXPECT_EQ(out, std::string("x") + c.utf8) << "byte " << int{c.byte};
  }
}

}  // namespace
}  // namespace tav
