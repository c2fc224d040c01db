// The byte <-> Unicode table through which screen bytes are shown and typed characters read.
#pragma once

#include <cstdint>
#include <string>

namespace tav {

// The character a screen byte shows as: bytes 1..31 as their picture characters, byte 0
// as a figure space (so an empty cell still takes its column), 127 as the house sign, the
// rest as the IBM PC code page 437 has them. Every byte has its own character.
char32_t cp437ToUnicode(std::uint8_t byte);

// The byte that shows as this character, or -1 when no byte does.
int cp437FromUnicode(char32_t ch);

// The byte a typed or read-back character stands for: its table byte; a character the
// table lacks keeps its own value below 256 (so control characters 0..31 stay themselves)
// and becomes '?' otherwise.
std::uint8_t cp437ByteOf(char32_t ch);

// Appends the UTF-8 form of the character a screen byte shows as.
void cp437AppendUtf8(std::string& out, std::uint8_t byte);

}  // namespace tav
