// What the Windows backend files of the base layer share: the one name conversion.
#pragma once

#include <string>
#include <string_view>

namespace tav {

// The byte-string name converted from the ANSI code page to UTF-16, as the wide
// system calls take it. Defined in file_io_win32.cpp; Windows builds only.
std::wstring win32WideName(std::string_view name);
// The other way: a UTF-16 name in the ANSI code page.
std::string win32NarrowName(std::wstring_view name);

}  // namespace tav
