// Process helpers on Windows: GetLocalTime, GetModuleFileNameW, and GetConsoleWindow with
// GetConsoleProcessList.
#include <windows.h>

#include <vector>

#include "base/process.h"

namespace tav {

LocalTime procLocalTime() {
  SYSTEMTIME now{};
  ::GetLocalTime(&now);
  LocalTime t;
  t.year = now.wYear;
  t.month = now.wMonth;
  t.day = now.wDay;
  t.hour = now.wHour;
  t.minute = now.wMinute;
  t.second = now.wSecond;
  t.millisecond = now.wMilliseconds;
  return t;
}

std::string procProgramPath() {
  // GetModuleFileNameW cuts silently at the buffer size, so grow while it fills it.
  std::vector<wchar_t> wide(MAX_PATH);
  DWORD n = 0;
  for (int attempt = 0; attempt < 6; ++attempt) {
    n = ::GetModuleFileNameW(nullptr, wide.data(), static_cast<DWORD>(wide.size()));
    if (n == 0) return {};
    if (n < wide.size()) break;
    wide.resize(wide.size() * 2);
  }
  if (n >= wide.size()) return {};
  const int len = static_cast<int>(n);
  const int bytes =
      ::WideCharToMultiByte(CP_ACP, 0, wide.data(), len, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return {};
  std::string path(static_cast<std::size_t>(bytes), '\0');
  ::WideCharToMultiByte(CP_ACP, 0, wide.data(), len, path.data(), bytes, nullptr, nullptr);
  return path;
}

bool procOwnsConsole() {
  // A console with no window shown (one drawn on a terminal, a hidden one) is not closed
  // in front of the user when the program ends: there is nothing to keep open.
  const HWND window = ::GetConsoleWindow();
  if (window == nullptr || !::IsWindowVisible(window)) return false;
  // Two entries are enough to tell "this program alone" from "shared with a shell".
  DWORD processes[2] = {};
  return ::GetConsoleProcessList(processes, 2) == 1;
}

}  // namespace tav
