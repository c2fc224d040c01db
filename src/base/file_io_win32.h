// What the Windows backend files share: the name conversion and console text.
#pragma once

#include <string>
#include <string_view>

namespace tav {

// A name the program keeps as UTF-8, in UTF-16 for the wide system calls: its full path
// in the long form ("\\?\C:\...", "\\?\UNC\server\..."), which passes a path of any
// length whatever the system's setting; a device stays in its "\\.\" form. Empty when
// the name is empty or not UTF-8 (sysNameUtf16): the caller then fails with
// ERROR_INVALID_NAME rather than reach any file. Defined in file_io_win32.cpp.
std::wstring win32WideName(std::string_view name);
// True when the name is one of the system's device names ("NUL", "CON", "COM1", in any
// case and folder), which no file can take. Defined in file_io_win32.cpp.
bool win32IsDeviceName(std::string_view name);
// The other way: a name the system gave, as UTF-8 (sysNameUtf8).
std::string win32NarrowName(std::wstring_view name);

// Shows UTF-8 text on a console (a HANDLE to one) as UTF-16, each character as it is
// whatever the console's code page; false when the console took not all of it.
bool win32WriteConsole(void* console, std::string_view text);

}  // namespace tav
