// The code page 437 table, both ways.
#include "console/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

#include "base/utf.h"

namespace tav {
namespace {

// Bytes 0..31: the figure space and the PC's picture characters; 32..126 are ASCII.
// clang-format off
constexpr std::array<char16_t, 32> kLow = {
    0x2007, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};
// clang-format on

// Byte 127 is shown as the house sign: a terminal draws nothing for DEL, which would
// shift every later cell of the row one column left.
constexpr char16_t kDelGlyph = 0x2302;

constexpr std::array<char16_t, 128> kHigh = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

constexpr char16_t unicodeOf(int byte) {
  if (byte < 32) return kLow[static_cast<std::size_t>(byte)];
  if (byte < 127) return static_cast<char16_t>(byte);
  if (byte == 127) return kDelGlyph;
  return kHigh[static_cast<std::size_t>(byte - 128)];
}

using Pair = std::pair<char16_t, std::uint8_t>;

// The reverse table, sorted by character at compile time for a binary search.
constexpr std::array<Pair, 256> makeReverse() {
  std::array<Pair, 256> rev{};
  for (int b = 0; b < 256; ++b) {
    rev[static_cast<std::size_t>(b)] = {unicodeOf(b), static_cast<std::uint8_t>(b)};
  }
  std::sort(rev.begin(), rev.end());
  return rev;
}

constexpr std::array<Pair, 256> kReverse = makeReverse();

}  // namespace

char32_t cp437ToUnicode(std::uint8_t byte) { return unicodeOf(byte); }

int cp437FromUnicode(char32_t ch) {
  if (ch > 0xFFFF) return -1;
  const auto key = static_cast<char16_t>(ch);
  const auto it = std::lower_bound(kReverse.begin(), kReverse.end(), key,
                                   [](const Pair& p, char16_t k) { return p.first < k; });
  if (it == kReverse.end() || it->first != key) return -1;
  return it->second;
}

std::uint8_t cp437ByteOf(char32_t ch) {
  const int byte = cp437FromUnicode(ch);
  if (byte >= 0) return static_cast<std::uint8_t>(byte);
  return ch < 256 ? static_cast<std::uint8_t>(ch) : std::uint8_t{'?'};
}

void cp437AppendUtf8(std::string& out, std::uint8_t byte) { utfPutUtf8(unicodeOf(byte), out); }

}  // namespace tav
