// Process helpers on Windows: GetLocalTime, GetModuleFileNameW, the console control
// events that remove an unfinished file, and GetConsoleWindow with GetConsoleProcessList.
#include <windows.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "base/file_io_win32.h"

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
  return win32NarrowName(std::wstring_view(wide.data(), n));
}

namespace {

// The file a console event removes. The handler runs on a thread of its own while the
// main thread may be writing, so the name is kept ready in a fixed buffer; the file was
// created with deletion shared (fsCreateNew), so it can go while still open.
wchar_t removedOnEnd[32768];
// Taken by the handler before it reads the name, and by the main thread while it holds
// the ends back: a handler that comes then waits for the release.
SRWLOCK endingLock = SRWLOCK_INIT;
int holdDepth = 0;
bool handlerInstalled = false;

BOOL WINAPI win32EndByEvent(DWORD event) noexcept {
  UINT code = 130;  // Ctrl+C and Ctrl+Break, as an interrupt
  if (event == CTRL_CLOSE_EVENT) code = 129;
  if (event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) code = 143;
  ::AcquireSRWLockExclusive(&endingLock);
  if (removedOnEnd[0] != L'\0') ::DeleteFileW(removedOnEnd);
  ::ExitProcess(code);
  return TRUE;
}

// Shift, Ctrl, Alt and the lock keys alone are no key press a user means.
bool win32ModifierOnly(WORD key) {
  switch (key) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
    case VK_LWIN:
    case VK_RWIN:
      return true;
    default:
      return false;
  }
}

}  // namespace

void procHoldEnding() {
  if (holdDepth++ == 0) ::AcquireSRWLockExclusive(&endingLock);
}

void procReleaseEnding() {
  if (holdDepth == 0 || --holdDepth > 0) return;
  ::ReleaseSRWLockExclusive(&endingLock);
}

bool procRemoveOnEnd(std::string_view name) {
  const std::wstring wide = win32WideName(name);
  if (wide.empty() || wide.size() >= std::size(removedOnEnd)) return false;
  const ProcEndingHold hold;
  std::memcpy(removedOnEnd, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
  if (!handlerInstalled) handlerInstalled = ::SetConsoleCtrlHandler(win32EndByEvent, TRUE) != 0;
  return true;
}

void procForgetOnEnd() {
  const ProcEndingHold hold;
  removedOnEnd[0] = L'\0';
}

bool procExpandsWildcards() { return true; }

bool procOwnsConsole() {
  // A console with no window shown (one drawn on a terminal, a hidden one) is not closed
  // in front of the user when the program ends: there is nothing to keep open.
  const HWND window = ::GetConsoleWindow();
  if (window == nullptr || !::IsWindowVisible(window)) return false;
  // Two entries are enough to tell "this program alone" from "shared with a shell".
  DWORD processes[2] = {};
  return ::GetConsoleProcessList(processes, 2) == 1;
}

void procWaitForKey() {
  const HANDLE stdIn = ::GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  // Keys from a pipe or file: nobody sits at this window to press one.
  if (stdIn == INVALID_HANDLE_VALUE || stdIn == nullptr || !::GetConsoleMode(stdIn, &mode)) return;
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
  const HANDLE out = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, share, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
  const HANDLE in = ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, share, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
  if (out != INVALID_HANDLE_VALUE && in != INVALID_HANDLE_VALUE && ::GetConsoleMode(in, &mode)) {
    static constexpr wchar_t kHold[] = L"Press any key to close this window.";
    DWORD written = 0;
    ::WriteConsoleW(out, kHold, static_cast<DWORD>(std::size(kHold) - 1), &written, nullptr);
    // Keys typed during the run must not close the window unread; Ctrl+C is a key here.
    ::SetConsoleMode(in, 0);
    ::FlushConsoleInputBuffer(in);
    INPUT_RECORD rec{};
    DWORD n = 0;
    while (::ReadConsoleInputW(in, &rec, 1, &n)) {
      if (n == 1 && rec.EventType == KEY_EVENT && rec.Event.KeyEvent.bKeyDown &&
          !win32ModifierOnly(rec.Event.KeyEvent.wVirtualKeyCode)) {
        break;
      }
    }
    ::SetConsoleMode(in, mode);
  }
  if (out != INVALID_HANDLE_VALUE) ::CloseHandle(out);
  if (in != INVALID_HANDLE_VALUE) ::CloseHandle(in);
}

}  // namespace tav
