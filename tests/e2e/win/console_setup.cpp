// Test tool: shapes the console as a user's console may be shaped, then runs a program in
// it and ends with its exit code, or with 5 when the program left the console's input mode
// other than it found it (the shell would then read its next line in that mode).
//
//   console_setup.exe [--cleared] [--fill N] [--dump FILE] [--keys FILE | --pipe FILE]
//                     [--out FILE] ROWS TOP PROGRAM [ARGUMENTS...]
//
// The screen buffer becomes ROWS rows tall (its width kept), and the visible window keeps
// its size but starts at buffer row TOP, as after output has scrolled a console. A tall
// buffer with the window at its top is today's default console; TOP > 0 is a console that
// has been used for a while. The cursor is left on the window's last row, where a shell
// leaves it after output; with --cleared at the window's top-left cell, as after "cls".
//
// --fill N then writes the lines "old 1" to "old N" at the cursor, as a shell's earlier
// output, each ended as the shell ends a command line. --dump FILE writes, after the
// program, what the console holds: a first line "cursor ROW COL window TOP BOTTOM" (buffer
// coordinates), then every buffer row from 0 to the window's bottom in UTF-8, trailing
// blanks cut.
//
// As a batch file runs a program: --keys FILE gives it FILE as standard input ("< FILE"),
// --pipe FILE a pipe that brings FILE's bytes and then ends ("type FILE |"), and --out
// FILE makes FILE its standard output ("> FILE"); the console stays the program's.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

namespace {

std::wstring quoted(const wchar_t* arg) {
  std::wstring out = L"\"";
  for (const wchar_t* p = arg; *p != L'\0'; ++p) {
    if (*p == L'"') out += L'\\';
    out += *p;
  }
  return out + L"\"";
}

bool shapeConsole(HANDLE out, SHORT rows, SHORT top, bool cleared) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(out, &info)) return false;
  const SHORT height = static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top + 1);
  const SHORT width = static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1);
  if (!SetConsoleScreenBufferSize(out, COORD{info.dwSize.X, rows})) return false;
  const SMALL_RECT window{0, top, static_cast<SHORT>(width - 1),
                          static_cast<SHORT>(top + height - 1)};
  if (!SetConsoleWindowInfo(out, TRUE, &window)) return false;
  // The cursor where the shell would have left it: on the window's last row, or at its
  // top after the window was cleared.
  return SetConsoleCursorPosition(out, COORD{0, cleared ? window.Top : window.Bottom}) != 0;
}

void fill(HANDLE out, long lines) {
  for (long i = 1; i <= lines; ++i) {
    const std::wstring line = L"old " + std::to_wstring(i) + L"\r\n";
    DWORD written = 0;
    WriteConsoleW(out, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  }
}

// One console row as UTF-8 text, trailing blanks cut; an empty cell counts as a blank.
std::string utf8Row(const std::vector<CHAR_INFO>& row) {
  std::wstring wide;
  for (const CHAR_INFO& c : row) wide += c.Char.UnicodeChar == 0 ? L' ' : c.Char.UnicodeChar;
  wide.erase(wide.find_last_not_of(L' ') + 1);
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, text.data(), n, nullptr, nullptr);
  return text;
}

// The console's rows as UTF-8 text.
bool dump(HANDLE out, const wchar_t* path) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(out, &info)) return false;
  std::FILE* f = _wfopen(path, L"wb");
  if (f == nullptr) return false;
  std::fprintf(f, "cursor %d %d window %d %d\n", info.dwCursorPosition.Y, info.dwCursorPosition.X,
               info.srWindow.Top, info.srWindow.Bottom);
  const SHORT width = info.dwSize.X;
  std::vector<CHAR_INFO> row(static_cast<std::size_t>(width));
  for (SHORT r = 0; r <= info.srWindow.Bottom; ++r) {
    SMALL_RECT region{0, r, static_cast<SHORT>(width - 1), r};
    std::string text;
    if (ReadConsoleOutputW(out, row.data(), COORD{width, 1}, COORD{0, 0}, &region)) {
      text = utf8Row(row);
    }
    std::fprintf(f, "%s\n", text.c_str());
  }
  return std::fclose(f) == 0;
}

HANDLE openInherited(const wchar_t* path, bool write) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  return CreateFileW(path, write ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ, &sa,
                     write ? CREATE_ALWAYS : OPEN_EXISTING, 0, nullptr);
}

// A pipe whose read end the child inherits, holding the file's bytes; the write end is
// closed, so that the reader meets the end after them.
HANDLE pipeOf(const wchar_t* path) {
  std::FILE* f = _wfopen(path, L"rb");
  if (f == nullptr) return INVALID_HANDLE_VALUE;
  std::string bytes;
  char buf[512];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
  std::fclose(f);
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &sa, 0)) return INVALID_HANDLE_VALUE;
  DWORD written = 0;
  WriteFile(writeEnd, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(writeEnd);
  return readEnd;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  long fillLines = 0;
  const wchar_t* dumpPath = nullptr;
  HANDLE childIn = INVALID_HANDLE_VALUE;
  HANDLE childOut = INVALID_HANDLE_VALUE;
  bool cleared = false;
  int first = 1;
  if (first < argc && std::wcscmp(argv[first], L"--cleared") == 0) {
    cleared = true;
    ++first;
  }
  for (; first + 1 < argc; first += 2) {
    const wchar_t* value = argv[first + 1];
    if (std::wcscmp(argv[first], L"--fill") == 0) {
      fillLines = std::wcstol(value, nullptr, 10);
    } else if (std::wcscmp(argv[first], L"--dump") == 0) {
      dumpPath = value;
    } else if (std::wcscmp(argv[first], L"--keys") == 0) {
      childIn = openInherited(value, false);
    } else if (std::wcscmp(argv[first], L"--pipe") == 0) {
      childIn = pipeOf(value);
    } else if (std::wcscmp(argv[first], L"--out") == 0) {
      childOut = openInherited(value, true);
    } else {
      break;
    }
    if ((std::wcscmp(argv[first], L"--keys") == 0 || std::wcscmp(argv[first], L"--pipe") == 0) &&
        childIn == INVALID_HANDLE_VALUE) {
      std::fprintf(stderr, "console_setup: cannot open %ls (error %lu)\n", value, GetLastError());
      return 3;
    }
  }
  if (argc - first < 3) {
    std::fputs(
        "usage: console_setup [--cleared] [--fill N] [--dump FILE] [--keys FILE | --pipe FILE]"
        " [--out FILE] ROWS TOP PROGRAM [ARGUMENTS...]\n",
        stderr);
    return 2;
  }
  const auto rows = static_cast<SHORT>(std::wcstol(argv[first], nullptr, 10));
  const auto top = static_cast<SHORT>(std::wcstol(argv[first + 1], nullptr, 10));
  const HANDLE out =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (out == INVALID_HANDLE_VALUE || !shapeConsole(out, rows, top, cleared)) {
    std::fprintf(stderr, "console_setup: the console refused the shape (error %lu)\n",
                 GetLastError());
    return 3;
  }
  fill(out, fillLines);
  const HANDLE in =
      CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  DWORD modeBefore = 0;
  if (in == INVALID_HANDLE_VALUE || !GetConsoleMode(in, &modeBefore)) {
    std::fprintf(stderr, "console_setup: cannot read the input mode (error %lu)\n", GetLastError());
    return 3;
  }
  std::wstring command;
  for (int i = first + 2; i < argc; ++i) {
    command += (i > first + 2 ? L" " : L"") + quoted(argv[i]);
  }
  STARTUPINFOW si{};
  si.cb = sizeof si;
  if (childIn != INVALID_HANDLE_VALUE || childOut != INVALID_HANDLE_VALUE) {
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = childIn != INVALID_HANDLE_VALUE ? childIn : GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = childOut != INVALID_HANDLE_VALUE ? childOut : GetStdHandle(STD_OUTPUT_HANDLE);
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  }
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si,
                      &pi)) {
    std::fprintf(stderr, "console_setup: cannot start the program (error %lu)\n", GetLastError());
    return 4;
  }
  if (childIn != INVALID_HANDLE_VALUE) CloseHandle(childIn);
  if (childOut != INVALID_HANDLE_VALUE) CloseHandle(childOut);
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  if (dumpPath != nullptr && !dump(out, dumpPath)) {
    std::fprintf(stderr, "console_setup: cannot write the dump (error %lu)\n", GetLastError());
    return 3;
  }
  DWORD modeAfter = 0;
  GetConsoleMode(in, &modeAfter);
  if (modeAfter != modeBefore) {
    std::fprintf(stderr, "console_setup: input mode 0x%lx before the program, 0x%lx after\n",
                 modeBefore, modeAfter);
    return 5;
  }
  return static_cast<int>(code);
}
