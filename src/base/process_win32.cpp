// Process helpers on Windows: GetLocalTime, GetModuleFileNameW, the console control
// events that remove an unfinished file, and GetConsoleWindow with GetConsoleProcessList.
#include <windows.h>

#include <atomic>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "base/file_io_win32.h"

#include "base/handler_flags.h"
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

// The files a console event removes, kept ready for the handler in fixed buffers (each
// file was created with deletion shared, fsCreateNew, so it can go while still open).
// Outside handler_flags.h because only this backend has wide names; like the flags
// there, they live as long as the process, since the handler may come at any moment.
wchar_t removedOnEnd[kProcEndRemovals][32768];
// The main thread's holds, nested; only it reads them (handlerFlags.endingHeld tells
// the handler). For the process, as the hold may span a run's records being made anew.
int holdDepth = 0;
// The handler is registered once for the process and stays registered.
bool handlerInstalled = false;

[[noreturn]] void win32EndNow(UINT code) noexcept {
  for (const wchar_t* name : removedOnEnd) {
    if (name[0] != L'\0') ::DeleteFileW(name);
  }
  // A run whose outcome is settled ends with it, not with the event's code.
  const int settled = handlerFlags.settledExit.load();
  ::ExitProcess(settled >= 0 ? static_cast<UINT>(settled) : code);
}

// Lock-free (see HandlerFlags::endingHeld): during a hold the main thread ends the
// process at the release, and the handler waits without returning, since a close event
// would end the process the moment it returned.
BOOL WINAPI win32EndByEvent(DWORD event) noexcept {
  UINT code = 130;  // Ctrl+C and Ctrl+Break, as an interrupt
  if (event == CTRL_CLOSE_EVENT) code = 129;
  if (event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) code = 143;
  handlerFlags.endPending.store(code);
  if (!handlerFlags.endingHeld.load()) win32EndNow(code);
  for (;;) ::Sleep(INFINITE);
}

// Ends the process for an end the handler announced, if any; main thread only.
void win32TakePendingEnd() {
  if (const UINT code = handlerFlags.endPending.load(); code != 0) win32EndNow(code);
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
  if (holdDepth++ > 0) return;
  handlerFlags.endingHeld.store(true);
  win32TakePendingEnd();
}

void procReleaseEnding() {
  if (holdDepth == 0 || --holdDepth > 0) return;
  handlerFlags.endingHeld.store(false);
  win32TakePendingEnd();
}

int procRemoveOnEnd(std::string_view name) {
  const std::wstring wide = win32WideName(name);
  if (wide.empty() || wide.size() >= std::size(removedOnEnd[0])) return -1;
  const ProcEndingHold hold;
  for (int slot = 0; slot < kProcEndRemovals; ++slot) {
    wchar_t* kept = removedOnEnd[slot];
    if (kept[0] != L'\0') continue;
    std::memcpy(kept, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
    if (!handlerInstalled) {
      handlerInstalled = ::SetConsoleCtrlHandler(win32EndByEvent, TRUE) != 0;
    }
    return slot;
  }
  return -1;
}

void procForgetOnEnd(int slot) {
  if (slot < 0 || slot >= kProcEndRemovals) return;
  const ProcEndingHold hold;
  removedOnEnd[slot][0] = L'\0';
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
