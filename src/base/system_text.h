// Text as the Windows calls take it: names between UTF-8 and UTF-16, the long form of a
// path, text for the console, and the words of a command line. Platform-free, so that
// every host tests what the Windows backends rely on.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tav {

// A name kept as UTF-8 inside the program, in the UTF-16 the wide system calls take.
// A file name on Windows may hold a surrogate without its other half; such a unit is
// kept as the three bytes its code point would have in UTF-8 (see sysNameUtf8), and
// taken back here. No other ill-formed byte is guessed at: bytes that are not UTF-8
// (overlong forms, stray continuation bytes, a cut sequence, a surrogate pair written
// as two halves) and the NUL byte, which would end the name early, give nullopt, so
// that no name ever reaches another file than the one it spells.
std::optional<std::u16string> sysNameUtf16(std::string_view utf8);

// The other way: a name the system gave, as UTF-8; a lone surrogate as its three bytes.
// sysNameUtf16 gives back exactly the name it was given.
std::string sysNameUtf8(std::u16string_view utf16);

// UTF-8 text in UTF-16 for the console to show: each byte that starts no valid
// sequence shows as U+FFFD, so whatever the bytes, the rest of the text shows.
std::u16string sysTextUtf16(std::string_view utf8);

// The form of a full path that passes any length to the system: a drive path
// ("C:\a\b") becomes "\\?\C:\a\b" and a network path ("\\server\share\a") becomes
// "\\?\UNC\server\share\a". A path already in such a form ("\\?\", "\\.\" for a
// device) and a path that is not full are given back as they are. The path must use
// backslashes and hold no "." or ".." component: the long form takes every character
// as written (the system's full-path call makes such a path).
std::u16string sysLongPath(std::u16string_view fullPath);

// The words of a Windows command line, the program's name first, split by the rules
// the C run-time applies for a program's arguments: blanks (space, tab) part words
// outside double quotes; a quote starts or ends a quoted part; inside one, two quotes
// give one; 2n backslashes before a quote give n and the quote acts; 2n+1 give n and a
// literal quote; backslashes elsewhere are themselves. The program's name ends at the
// first blank outside quotes, which it drops; it takes no escapes.
// Works on UTF-8 bytes: every byte these rules name is ASCII.
std::vector<std::string> sysCommandWords(std::string_view line);

}  // namespace tav
