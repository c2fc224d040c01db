// Process helpers: the local date and time, the program's own path and its console.
#pragma once

#include <string>

namespace tav {

// A moment of local time, as the system's clock and time zone give it.
struct LocalTime {
  int year = 0;    // e.g. 2024
  int month = 0;   // 1..12
  int day = 0;     // 1..31
  int hour = 0;    // 0..23
  int minute = 0;  // 0..59
  int second = 0;  // 0..59 (60 for a leap second where the system has one)
  int millisecond = 0;
};

// The current local date and time.
LocalTime procLocalTime();

// The full path of the running program as a byte string (the ANSI code page on
// Windows); empty when the system cannot tell.
std::string procProgramPath();

// True when the console the program runs in was made for it alone (on Windows: started
// by a double-click, with no shell attached to the same console), so that its window
// closes the moment the program ends. False when a shell shares the console, when the
// program has no console or its console no window (one drawn on a terminal), and always
// on POSIX systems, where a terminal outlives its programs.
bool procOwnsConsole();

}  // namespace tav
