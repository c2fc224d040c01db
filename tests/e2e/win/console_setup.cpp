// Test tool: shapes the console as a user's console may be shaped, then runs a program in
// it and ends with its exit code, or with 5 when the program left the console's input mode
// other than it found it (the shell would then read its next line in that mode).
//
//   console_setup.exe ROWS TOP PROGRAM [ARGUMENTS...]
//
// The screen buffer becomes ROWS rows tall (its width kept), and the visible window keeps
// its size but starts at buffer row TOP, as after output has scrolled a console. A tall
// buffer with the window at its top is today's default console; TOP > 0 is a console that
// has been used for a while.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::wstring quoted(const wchar_t* arg) {
  std::wstring out = L"\"";
  for (const wchar_t* p = arg; *p != L'\0'; ++p) {
    if (*p == L'"') out += L'\\';
    out += *p;
  }
  return out + L"\"";
}

bool shapeConsole(HANDLE out, SHORT rows, SHORT top) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(out, &info)) return false;
  const SHORT height = static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top + 1);
  const SHORT width = static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1);
  if (!SetConsoleScreenBufferSize(out, COORD{info.dwSize.X, rows})) return false;
  const SMALL_RECT window{0, top, static_cast<SHORT>(width - 1),
                          static_cast<SHORT>(top + height - 1)};
  if (!SetConsoleWindowInfo(out, TRUE, &window)) return false;
  // The cursor where the shell would have left it: on the window's last row.
  return SetConsoleCursorPosition(out, COORD{0, window.Bottom}) != 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 4) {
    std::fputs("usage: console_setup ROWS TOP PROGRAM [ARGUMENTS...]\n", stderr);
    return 2;
  }
  const auto rows = static_cast<SHORT>(std::wcstol(argv[1], nullptr, 10));
  const auto top = static_cast<SHORT>(std::wcstol(argv[2], nullptr, 10));
  const HANDLE out =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (out == INVALID_HANDLE_VALUE || !shapeConsole(out, rows, top)) {
    std::fprintf(stderr, "console_setup: the console refused the shape (error %lu)\n",
                 GetLastError());
    return 3;
  }
  const HANDLE in =
      CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  DWORD modeBefore = 0;
  if (in == INVALID_HANDLE_VALUE || !GetConsoleMode(in, &modeBefore)) {
    std::fprintf(stderr, "console_setup: cannot read the input mode (error %lu)\n", GetLastError());
    return 3;
  }
  std::wstring command;
  for (int i = 3; i < argc; ++i) command += (i > 3 ? L" " : L"") + quoted(argv[i]);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si,
                      &pi)) {
    std::fprintf(stderr, "console_setup: cannot start the program (error %lu)\n", GetLastError());
    return 4;
  }
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  DWORD modeAfter = 0;
  GetConsoleMode(in, &modeAfter);
  if (modeAfter != modeBefore) {
    std::fprintf(stderr, "console_setup: input mode 0x%lx before the program, 0x%lx after\n",
                 modeBefore, modeAfter);
    return 5;
  }
  return static_cast<int>(code);
}
