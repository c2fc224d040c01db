// The console binding on Windows: the console's cells, cursor, input events and control
// handler.
//
// Sections: the binding state; the control handler; start; piped keys and plain text;
// key reading; end. Screen bytes are shown and read through the code page 437 table
// whatever code page the console uses, because cells are written and read as UTF-16.
//
// The screen is the console's visible window where the user has it. At start, line
// breaks written at the cursor move what the console showed up into its scrollback, as
// any program's output would; the buffer's size is never changed, and no row above the
// screen is written. At the end the cursor goes below the last row the run left, so the
// shell's next prompt follows it.
//
// Standard input that is not a console (a pipe, a file: "tavrin < keys.txt" in a batch
// file) gives the keys, decoded by key_decode.h as on a POSIX system's piped input, and
// its end is reported to every key read once every key before it was read
// (kKeyInputEnded). Standard output that is not a console gets what line output shows on
// the screen as plain text with CR LF line ends. The screen is drawn on the console in
// both cases.
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/file_io_win32.h"
#include "base/process.h"
#include "console/binding.h"
#include "console/break_flag.h"
#include "console/cp437.h"
#include "console/key_decode.h"
#include "console/keyboard.h"
#include "console/plain_text.h"
#include "console/win/console_window.h"

namespace tav {
namespace {

constexpr DWORD kInputBatch = 32;
constexpr DWORD kCursorSize = 13;
constexpr DWORD kCtrl = LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED;
constexpr DWORD kAlt = LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED;
// The system ends the process about five seconds after the close event; the run gets
// most of that for its close-down.
constexpr int kCloseWaitMs = 4000;
constexpr int kClosePauseMs = 20;
constexpr DWORD kPipeChunk = 256;
// The screen kept when there is no console at all.
constexpr int kRowsWithoutConsole = 25;
constexpr int kColsWithoutConsole = 80;

// ===== The binding state =====

struct Win32Binding {
  bool started = false;
  HANDLE out = INVALID_HANDLE_VALUE;  // "CONOUT$", owned
  HANDLE in = INVALID_HANDLE_VALUE;   // "CONIN$", owned
  bool handlerSet = false;
  DWORD inMode = 0;  // the input mode found at start, given back at the end
  bool inModeKept = false;
  HMENU sysMenu = nullptr;  // the console window's menu and its Close item's state
  UINT closeState = 0;
  bool closeKept = false;
  int rows = 0;  // the screen: the window's size
  int cols = 0;
  int top = 0;  // the screen's top-left cell in the buffer
  int left = 0;
  std::vector<CHAR_INFO> mirror;  // what the console shows, rows * cols
  int cursorRow = -1;             // last written cursor; -1 when none yet
  int cursorCol = -1;
  int cursorHidden = -1;
  bool cursorLeft = false;  // the closing line has put the cursor below the screen
  INPUT_RECORD records[kInputBatch]{};
  DWORD recordCount = 0;
  DWORD recordNext = 0;
  int repeatCode = 0;  // a key event with a repeat count gives its code that many times
  int repeatLeft = 0;
  bool mouseEnabled = true;
  DWORD buttons = 0;  // mouse buttons down after the last mouse event
  int mouseRow = 0;
  int mouseCol = 0;
  HANDLE keysIn = INVALID_HANDLE_VALUE;    // standard input when it is not a console
  KeyDecoder decoder;                      // its bytes, decoded as piped keys
  bool inputEnded = false;                 // it has ended, or cannot be read
  HANDLE plainOut = INVALID_HANDLE_VALUE;  // standard output when it is not a console
  PlainText plain{"\r\n"};
};

// The binding's record, for the process rather than a run: it holds the console's modes
// as the program found them, which the end gives back after the run's records are gone.
Win32Binding& win32Binding() {
  static Win32Binding b;
  return b;
}

CHAR_INFO win32CellOf(const Cell& cell) {
  CHAR_INFO ci{};
  ci.Char.UnicodeChar = static_cast<WCHAR>(cp437ToUnicode(cell.ch));
  ci.Attributes = cell.attr;
  return ci;
}

Cell win32ScreenCellOf(const CHAR_INFO& ci) {
  return Cell{cp437ByteOf(ci.Char.UnicodeChar), static_cast<std::uint8_t>(ci.Attributes & 0xFF),
              false};
}

void win32CloseHandle(HANDLE& h) {
  if (h != INVALID_HANDLE_VALUE && h != nullptr) CloseHandle(h);
  h = INVALID_HANDLE_VALUE;
}

// ===== The control handler =====

void win32Pause(int ms) { Sleep(static_cast<DWORD>(ms)); }

// Runs on a thread of the system: Ctrl+Break, Ctrl+C and the console being closed set
// the break flag; log-off and shut-down keep the system's handling. Ctrl+C arrives here
// only while keys come from standard input: with keys from the console, processed input
// is off and Ctrl+C is a key. After the close event the system ends the process as soon
// as the handler returns, so the handler holds it until the run has closed its tables
// and files as on a cancel; the run's own exit ends the wait.
BOOL WINAPI win32OnControl(DWORD event) noexcept {
  if (event == CTRL_BREAK_EVENT || event == CTRL_C_EVENT) {
    breakFlag().store(true);
    return TRUE;
  }
  if (event == CTRL_CLOSE_EVENT) {
    breakAwaitCloseDown(kCloseWaitMs, kClosePauseMs, win32Pause);
    return TRUE;
  }
  return FALSE;
}

// ===== Start =====

HANDLE win32OpenDevice(const wchar_t* name) {
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, OPEN_EXISTING, 0, nullptr);
}

ConsoleRect win32RectOf(const SMALL_RECT& r) { return {r.Left, r.Top, r.Right, r.Bottom}; }

SMALL_RECT win32SmallRectOf(const ConsoleRect& r) {
  return {static_cast<SHORT>(r.left), static_cast<SHORT>(r.top), static_cast<SHORT>(r.right),
          static_cast<SHORT>(r.bottom)};
}

// Writes UTF-16 text at the console's cursor, as a program's output: line breaks move
// the cursor down and scroll the window, or the buffer at its end.
void win32WriteText(HANDLE out, const wchar_t* text, DWORD size) {
  DWORD written = 0;
  if (size > 0) WriteConsoleW(out, text, size, &written, nullptr);
}

// Makes the screen the visible window where it is: line breaks at the cursor first move
// what the console showed up into its scrollback; then the window is set where the
// cursor ended (a console need not have followed it), and the screen is sized to it.
void win32PlaceScreen(Win32Binding& b) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(b.out, &info)) return;
  const ConsoleSize buffer{info.dwSize.X, info.dwSize.Y};
  const int rows = std::min(win32WindowSize(win32RectOf(info.srWindow)).rows, buffer.rows);
  const int breaks = win32StartBreaks(rows, info.dwCursorPosition.X);
  std::wstring lines;
  for (int i = 0; i < breaks; ++i) lines += L"\r\n";
  win32WriteText(b.out, lines.data(), static_cast<DWORD>(lines.size()));
  CONSOLE_SCREEN_BUFFER_INFO after{};
  if (!GetConsoleScreenBufferInfo(b.out, &after)) after = info;
  const ConsoleRect screen =
      win32ScreenWindow(win32RectOf(info.srWindow), buffer, after.dwCursorPosition.Y);
  const SMALL_RECT window = win32SmallRectOf(screen);
  SetConsoleWindowInfo(b.out, TRUE, &window);
  const ConsoleSize size = win32WindowSize(screen);
  b.rows = size.rows;
  b.cols = size.cols;
  b.top = screen.top;
  b.left = screen.left;
  CHAR_INFO blank{};
  blank.Char.UnicodeChar = L' ';
  blank.Attributes = 0x07;
  b.mirror.assign(static_cast<std::size_t>(b.rows) * static_cast<std::size_t>(b.cols), blank);
}

// Reads the screen's cells from the console into the mirror, row by row (one large read
// can exceed what the console hands out at once). Failed rows keep what the mirror had.
void win32ReadScreen(Win32Binding& b) {
  std::vector<CHAR_INFO> row(static_cast<std::size_t>(b.cols));
  const COORD size{static_cast<SHORT>(b.cols), 1};
  for (int r = 0; r < b.rows; ++r) {
    SMALL_RECT region{static_cast<SHORT>(b.left), static_cast<SHORT>(b.top + r),
                      static_cast<SHORT>(b.left + b.cols - 1), static_cast<SHORT>(b.top + r)};
    if (!ReadConsoleOutputW(b.out, row.data(), size, COORD{0, 0}, &region)) continue;
    std::copy(row.begin(), row.end(), b.mirror.begin() + static_cast<std::ptrdiff_t>(r * b.cols));
  }
}

// Fills the image from the console: the screen's cells and the cursor, brought onto the
// screen when output below the window left it further down. Text written to the console
// since the last look (the error stream's) may have moved the window down with the
// cursor: the screen then goes with the window, as long as the window kept its size.
void win32TakeConsole(Win32Binding& b, ScreenImage& image) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (b.rows <= 0 || b.cols <= 0 || !GetConsoleScreenBufferInfo(b.out, &info)) return;
  const ConsoleRect window = win32RectOf(info.srWindow);
  if (win32WindowSize(window) == ConsoleSize{b.cols, b.rows}) {
    b.top = window.top;
    b.left = window.left;
  }
  win32ReadScreen(b);
  image.rows = b.rows;
  image.cols = b.cols;
  image.cells.resize(b.mirror.size());
  std::transform(b.mirror.begin(), b.mirror.end(), image.cells.begin(), win32ScreenCellOf);
  image.cursorRow = info.dwCursorPosition.Y - b.top;
  image.cursorCol = info.dwCursorPosition.X - b.left;
  win32ClampCursor(image.cursorRow, image.cursorCol, ConsoleSize{b.cols, b.rows});
}

void win32KeepCloseItem(Win32Binding& b) {
  const HWND window = GetConsoleWindow();
  if (window == nullptr) return;
  b.sysMenu = GetSystemMenu(window, FALSE);
  if (b.sysMenu == nullptr) return;
  const UINT state = GetMenuState(b.sysMenu, SC_CLOSE, MF_BYCOMMAND);
  if (state == static_cast<UINT>(-1)) return;
  b.closeState = state;
  b.closeKept = true;
}

// No console to draw on: the screen lives in memory at the usual size, as on a POSIX
// system with piped input, and only the plain text shows what it holds.
void win32StartWithoutConsole(Win32Binding& b, ScreenImage& image) {
  win32CloseHandle(b.out);
  win32CloseHandle(b.in);
  b.rows = kRowsWithoutConsole;
  b.cols = kColsWithoutConsole;
  b.top = 0;
  b.left = 0;
  b.mirror.assign(static_cast<std::size_t>(b.rows * b.cols), win32CellOf(kBlankCell));
  image.rows = b.rows;
  image.cols = b.cols;
  image.cells.assign(b.mirror.size(), kBlankCell);
  image.cursorRow = 0;
  image.cursorCol = 0;
}

bool win32Fail(std::string& failText, const char* text) {
  failText = text;
  bindEnd();
  return false;
}

// ===== Piped keys and plain text =====

// A standard handle that is not a console (a pipe, a file, the NUL device), or
// INVALID_HANDLE_VALUE when it is a console or there is none.
HANDLE win32NonConsole(DWORD which) {
  const HANDLE h = GetStdHandle(which);
  DWORD mode = 0;
  if (h == INVALID_HANDLE_VALUE || h == nullptr || GetConsoleMode(h, &mode)) {
    return INVALID_HANDLE_VALUE;
  }
  return h;
}

// Reads what standard input has ready, without waiting: a pipe is asked how many bytes
// wait in it (a read would block until its writer writes or goes), a file or device is
// read at once. False when nothing was read; an end or an error ends the input.
bool win32ReadPiped(Win32Binding& b) {
  DWORD ready = kPipeChunk;
  if (GetFileType(b.keysIn) == FILE_TYPE_PIPE) {
    // Fails with a broken pipe once the writer is gone and every byte was read.
    if (!PeekNamedPipe(b.keysIn, nullptr, 0, nullptr, &ready, nullptr)) {
      b.inputEnded = true;
      return false;
    }
    if (ready == 0) return false;
  }
  char buf[kPipeChunk];
  DWORD n = 0;
  if (!ReadFile(b.keysIn, buf, std::min<DWORD>(ready, kPipeChunk), &n, nullptr) || n == 0) {
    b.inputEnded = true;
    return false;
  }
  b.decoder.feed(std::string_view(buf, n), static_cast<std::int64_t>(GetTickCount64()));
  return true;
}

// Whether more bytes wait in standard input; a file's next read tells, so it counts as
// ready until that read finds its end.
bool win32MorePiped(const Win32Binding& b) {
  if (GetFileType(b.keysIn) != FILE_TYPE_PIPE) return true;
  DWORD ready = 0;
  return PeekNamedPipe(b.keysIn, nullptr, 0, nullptr, &ready, nullptr) && ready > 0;
}

void win32PumpPiped(Win32Binding& b) {
  const bool read = !b.inputEnded && win32ReadPiped(b);
  // Piped bytes that are all there are cannot be the start of anything longer.
  if (b.inputEnded || (read && !win32MorePiped(b))) b.decoder.finish();
}

// One key read from standard input, as from a POSIX system's piped input: its byte 3 is
// a key like any other (the console's Ctrl+C and Ctrl+Break set the break flag).
int win32PipedKey(Win32Binding& b, int mask) {
  if (!b.decoder.ready()) win32PumpPiped(b);
  if (b.decoder.ready()) {
    const DecodedKey key = b.decoder.take();
    if (key.code < kMouseMove || key.code > kMouseWheelBack) return key.code;
    if ((mask & ~kEventKeyboard) == 0) return 0;
    b.mouseRow = key.row;
    b.mouseCol = key.col;
    return key.code;
  }
  return b.inputEnded && !b.decoder.waiting() ? kKeyInputEnded : 0;
}

// Every byte to the handle, going on after a short write; gives up on an error (a reader
// that went away cannot be written to).
void win32WriteAll(HANDLE h, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD n = 0;
    if (!WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr) || n == 0) {
      return;
    }
    bytes.remove_prefix(n);
  }
}

// ===== Key reading =====

int win32FunctionKey(WORD vk) {
  const int n = vk - VK_F1 + 1;
  if (n == 1) return kKeyF1;
  if (n <= 10) return 1 - n;
  return n == 11 ? kKeyF11 : kKeyF12;
}

// The code of a named key, or 0 for keys named by their character.
int win32NamedKey(WORD vk, bool shift) {
  switch (vk) {
    case VK_UP:
      return kKeyUp;
    case VK_DOWN:
      return kKeyDown;
    case VK_LEFT:
      return kKeyLeft;
    case VK_RIGHT:
      return kKeyRight;
    case VK_HOME:
      return kKeyHome;
    case VK_END:
      return kKeyEnd;
    case VK_PRIOR:
      return kKeyPageUp;
    case VK_NEXT:
      return kKeyPageDown;
    case VK_INSERT:
      return kKeyInsert;
    case VK_DELETE:
      return kKeyDelete;
    case VK_TAB:
      return shift ? kKeyShiftTab : kKeyTab;
    case VK_RETURN:
      return kKeyEnter;
    case VK_ESCAPE:
      return kKeyEsc;
    case VK_BACK:
      return kKeyBackspace;
    default:
      break;
  }
  if (vk >= VK_F1 && vk <= VK_F12) return win32FunctionKey(vk);
  return 0;
}

int win32KeyCode(const KEY_EVENT_RECORD& k) {
  if (!k.bKeyDown) return 0;
  const DWORD mods = k.dwControlKeyState;
  const bool ctrl = (mods & kCtrl) != 0;
  const bool alt = (mods & kAlt) != 0;
  if (const int named = win32NamedKey(k.wVirtualKeyCode, (mods & SHIFT_PRESSED) != 0)) {
    return named;
  }
  const WCHAR ch = k.uChar.UnicodeChar;
  // Control characters keep their value; every other character goes through the table.
  const int byte = ch < 32 ? ch : cp437ByteOf(ch);
  const WORD vk = k.wVirtualKeyCode;
  const bool letter = vk >= 'A' && vk <= 'Z';
  // Ctrl and Alt together are AltGr on many layouts: the character it makes counts.
  if (ctrl && alt && byte >= 32) return byte;
  if (alt && !ctrl && letter) return keyAltLetter(static_cast<char>(vk));
  if (ctrl && !alt && letter) return vk - 'A' + 1;
  return byte;  // 0 for Shift, Ctrl, Alt, Caps Lock and other keys without a character
}

int win32MouseCode(Win32Binding& b, const MOUSE_EVENT_RECORD& m) {
  const DWORD before = b.buttons;
  b.buttons = m.dwButtonState & (FROM_LEFT_1ST_BUTTON_PRESSED | RIGHTMOST_BUTTON_PRESSED);
  switch (m.dwEventFlags) {
    case MOUSE_MOVED:
      return kMouseMove;
    case DOUBLE_CLICK:
      if (m.dwButtonState & FROM_LEFT_1ST_BUTTON_PRESSED) return kMouseLeftDouble;
      return (m.dwButtonState & RIGHTMOST_BUTTON_PRESSED) ? kMouseRightDouble : 0;
    case MOUSE_WHEELED:
      return static_cast<SHORT>(HIWORD(m.dwButtonState)) > 0 ? kMouseWheelForward : kMouseWheelBack;
    case 0:
      break;
    default:
      return 0;
  }
  const DWORD changed = before ^ b.buttons;
  if (changed & FROM_LEFT_1ST_BUTTON_PRESSED) {
    return (b.buttons & FROM_LEFT_1ST_BUTTON_PRESSED) ? kMouseLeftDown : kMouseLeftUp;
  }
  if (changed & RIGHTMOST_BUTTON_PRESSED) {
    return (b.buttons & RIGHTMOST_BUTTON_PRESSED) ? kMouseRightDown : kMouseRightUp;
  }
  return 0;
}

// The next input record, reading a batch when none is left; false when none is waiting.
bool win32NextRecord(Win32Binding& b, INPUT_RECORD& record) {
  if (b.recordNext >= b.recordCount) {
    b.recordNext = b.recordCount = 0;
    // A zero-time wait never blocks; some consoles fill their input queue only when the
    // input handle is waited on, so the count alone would stay 0 there.
    WaitForSingleObject(b.in, 0);
    DWORD waiting = 0;
    if (!GetNumberOfConsoleInputEvents(b.in, &waiting) || waiting == 0) return false;
    if (!ReadConsoleInputW(b.in, b.records, kInputBatch, &b.recordCount)) {
      b.recordCount = 0;
      return false;
    }
  }
  if (b.recordNext >= b.recordCount) return false;
  record = b.records[b.recordNext++];
  return true;
}

// ===== End =====

using SetMenuCloseFn = BOOL(WINAPI*)(BOOL);

void win32RestoreCloseItem(Win32Binding& b) {
  if (!b.closeKept) return;
  const UINT greyed = b.closeState & (MF_GRAYED | MF_DISABLED);
  EnableMenuItem(b.sysMenu, SC_CLOSE, MF_BYCOMMAND | greyed);
  // Not every system has it: looked up at run time.
  if (const HMODULE kernel = GetModuleHandleW(L"kernel32.dll")) {
    if (const FARPROC proc = GetProcAddress(kernel, "SetConsoleMenuClose")) {
      SetMenuCloseFn setMenuClose;
      static_assert(sizeof setMenuClose == sizeof proc);
      std::memcpy(&setMenuClose, &proc, sizeof proc);
      setMenuClose(greyed == 0);
    }
  }
  b.closeKept = false;
}

// The lowest screen row that holds text, -1 for none.
int win32LastTextRow(const Win32Binding& b) {
  for (int r = b.rows - 1; r >= 0; --r) {
    const auto row = b.mirror.begin() + static_cast<std::ptrdiff_t>(r * b.cols);
    const bool text = std::any_of(row, row + b.cols, [](const CHAR_INFO& ci) {
      return ci.Char.UnicodeChar != L' ' && ci.Char.UnicodeChar != 0;
    });
    if (text) return r;
  }
  return -1;
}

// Leaves the console's cursor, shown, at the start of the row below everything the run
// left on the screen, scrolling by a line when that row lies below the window: the
// shell's next prompt then comes below the program's last row, never in its middle.
void win32LeaveCursor(Win32Binding& b) {
  if (b.out == INVALID_HANDLE_VALUE || b.rows <= 0) return;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(b.out, &info)) return;
  int cursorRow = info.dwCursorPosition.Y - b.top;
  int cursorCol = info.dwCursorPosition.X - b.left;
  win32ClampCursor(cursorRow, cursorCol, ConsoleSize{b.cols, b.rows});
  const int row = win32EndRow(win32LastTextRow(b), cursorRow, cursorCol, b.rows);
  const SHORT bufferRow = static_cast<SHORT>(b.top + std::min(row, b.rows - 1));
  SetConsoleCursorPosition(b.out, COORD{0, bufferRow});
  if (row >= b.rows) win32WriteText(b.out, L"\r\n", 2);
  if (b.cursorHidden == 1) {
    const CONSOLE_CURSOR_INFO shown{kCursorSize, TRUE};
    SetConsoleCursorInfo(b.out, &shown);
  }
}

}  // namespace

bool bindStart(ScreenImage& image, std::string& failText) {
  Win32Binding& b = win32Binding();
  if (b.started) bindEnd();
  b = Win32Binding();
  const char* ostype = std::getenv("OSTYPE");
  if (ostype != nullptr && std::strcmp(ostype, "msys") == 0) FreeConsole();
  b.keysIn = win32NonConsole(STD_INPUT_HANDLE);
  b.plainOut = win32NonConsole(STD_OUTPUT_HANDLE);
  if (b.keysIn != INVALID_HANDLE_VALUE) b.decoder.readWrittenKeys();
  // Keys from a file or pipe and the text to one: the run needs nobody's console, and a
  // process without one (a scheduled task, a program's child) must not get a window.
  const bool consoleFree = b.keysIn != INVALID_HANDLE_VALUE && b.plainOut != INVALID_HANDLE_VALUE;
  if (!consoleFree) AllocConsole();  // fails when the process has a console already
  const HANDLE stdIn = GetStdHandle(STD_INPUT_HANDLE);
  if (stdIn == INVALID_HANDLE_VALUE) return win32Fail(failText, "Can't allocate console");
  b.handlerSet = SetConsoleCtrlHandler(win32OnControl, TRUE) != 0;
  b.out = win32OpenDevice(L"CONOUT$");
  if (b.out != INVALID_HANDLE_VALUE) b.in = win32OpenDevice(L"CONIN$");
  if (b.out != INVALID_HANDLE_VALUE && b.in != INVALID_HANDLE_VALUE) {
    win32PlaceScreen(b);
    win32TakeConsole(b, image);
  }
  if (image.rows <= 0 || image.cols <= 0) {
    if (!consoleFree) {
      const bool noInput = b.out != INVALID_HANDLE_VALUE && b.in == INVALID_HANDLE_VALUE;
      return win32Fail(
          failText, noInput ? "Can't allocate console (input)" : "Can't allocate console (output)");
    }
    win32StartWithoutConsole(b, image);
  }
  if (b.keysIn == INVALID_HANDLE_VALUE) {
    b.inModeKept = GetConsoleMode(b.in, &b.inMode) != 0;
    // Mouse input only: no processed input, so Ctrl+C is the key 3 and never a signal.
    SetConsoleMode(b.in, ENABLE_MOUSE_INPUT);
  }
  win32KeepCloseItem(b);
  b.started = true;
  return true;
}

void bindRefresh(const RefreshView& view) {
  Win32Binding& b = win32Binding();
  if (!b.started || view.rows != b.rows || view.cols != b.cols) return;
  if (view.cells != nullptr && view.changed != nullptr && view.top <= view.bottom) {
    const int top = std::max(view.top, 0);
    const int bottom = std::min(view.bottom, b.rows - 1);
    const int left = std::max(view.left, 0);
    const int right = std::min(view.right, b.cols - 1);
    for (int r = top; r <= bottom; ++r) {
      for (int c = left; c <= right; ++c) {
        const auto at = static_cast<std::size_t>(r * b.cols + c);
        if (view.changed[at]) b.mirror[at] = win32CellOf(view.cells[at]);
      }
    }
    if (top <= bottom && left <= right) {
      SMALL_RECT region{static_cast<SHORT>(b.left + left), static_cast<SHORT>(b.top + top),
                        static_cast<SHORT>(b.left + right), static_cast<SHORT>(b.top + bottom)};
      const COORD size{static_cast<SHORT>(b.cols), static_cast<SHORT>(b.rows)};
      WriteConsoleOutputW(b.out, b.mirror.data(), size,
                          COORD{static_cast<SHORT>(left), static_cast<SHORT>(top)}, &region);
    }
  }
  const int hidden = view.cursorHidden ? 1 : 0;
  if (hidden != b.cursorHidden) {
    const CONSOLE_CURSOR_INFO info{kCursorSize, view.cursorHidden ? FALSE : TRUE};
    SetConsoleCursorInfo(b.out, &info);
    b.cursorHidden = hidden;
  }
  const bool inside = view.cursorRow >= 0 && view.cursorRow < b.rows && view.cursorCol >= 0 &&
                      view.cursorCol < b.cols;
  if (!view.cursorHidden && inside &&
      (view.cursorRow != b.cursorRow || view.cursorCol != b.cursorCol)) {
    SetConsoleCursorPosition(b.out, COORD{static_cast<SHORT>(b.left + view.cursorCol),
                                          static_cast<SHORT>(b.top + view.cursorRow)});
    b.cursorRow = view.cursorRow;
    b.cursorCol = view.cursorCol;
  }
}

int bindKeyRead(int mask) {
  Win32Binding& b = win32Binding();
  if (!b.started) return 0;
  if (breakFlag().exchange(false)) return kKeyBreak;
  if (b.keysIn != INVALID_HANDLE_VALUE) return win32PipedKey(b, mask);
  if (b.repeatLeft > 0) {
    --b.repeatLeft;
    return b.repeatCode;
  }
  INPUT_RECORD record{};
  if (!win32NextRecord(b, record)) return 0;
  if (record.EventType == KEY_EVENT) {
    const KEY_EVENT_RECORD& k = record.Event.KeyEvent;
    const int code = win32KeyCode(k);
    if (code != 0 && k.wRepeatCount > 1) {
      b.repeatCode = code;
      b.repeatLeft = k.wRepeatCount - 1;
    }
    return code;
  }
  if (record.EventType == MOUSE_EVENT) {
    const MOUSE_EVENT_RECORD& m = record.Event.MouseEvent;
    const int code = win32MouseCode(b, m);
    if (!b.mouseEnabled || (mask & ~kEventKeyboard) == 0 || code == 0) return 0;
    b.mouseRow = m.dwMousePosition.Y - b.top;
    b.mouseCol = m.dwMousePosition.X - b.left;
    return code;
  }
  return 0;  // window size, menu and focus events
}

// The console reports the mouse whenever the mask asks for it (mouse input stays on).
void bindMouseReporting(bool /*on*/) {}

void bindPlainText(std::string_view text, bool ownLine) {
  Win32Binding& b = win32Binding();
  if (!b.started || b.plainOut == INVALID_HANDLE_VALUE) return;
  win32WriteAll(b.plainOut, b.plain.take(text, ownLine));
}

bool bindReadBack(std::string_view /*written*/, ScreenImage& image) {
  Win32Binding& b = win32Binding();
  if (!b.started) return false;
  win32TakeConsole(b, image);
  if (image.rows <= 0 || image.cols <= 0) return false;
  // The console moved its cursor itself: the next refresh must not take it as written.
  b.cursorRow = image.cursorRow;
  b.cursorCol = image.cursorCol;
  return true;
}

void bindBell() {
  const Win32Binding& b = win32Binding();
  if (!b.started) return;
  DWORD written = 0;
  WriteConsoleW(b.out, L"\a", 1, &written, nullptr);
}

void bindMousePos(int& row, int& col) {
  const Win32Binding& b = win32Binding();
  row = b.mouseRow;
  col = b.mouseCol;
}

void bindLastLine(std::string_view text) {
  Win32Binding& b = win32Binding();
  if (!b.started) return;
  // A batch file reading standard output gets the line as its own plain-text line.
  if (b.plainOut != INVALID_HANDLE_VALUE) win32WriteAll(b.plainOut, b.plain.take(text, true));
  if (b.out == INVALID_HANDLE_VALUE) return;
  // Below the program's last row, where the end would leave the cursor; the end then
  // leaves it below this line, so that the next prompt cannot write over it.
  win32LeaveCursor(b);
  b.cursorLeft = true;
  // One column short of the window: a line that fills a row would add an empty one.
  for (const std::string& line : plainWrapAtBlanks(text, b.cols - 1)) {
    win32WriteConsole(b.out, line + "\r\n");
  }
}

void bindEnd() {
  Win32Binding& b = win32Binding();
  win32RestoreCloseItem(b);
  if (b.started && !b.cursorLeft) win32LeaveCursor(b);
  b.mirror.clear();
  b.mirror.shrink_to_fit();
  // Whatever reads standard output gets its last line whole.
  if (b.started && b.plainOut != INVALID_HANDLE_VALUE) win32WriteAll(b.plainOut, b.plain.finish());
  // A shell that reads its next command line in the mode this program set would show no
  // echo and take no line edits.
  if (b.inModeKept && b.in != INVALID_HANDLE_VALUE) SetConsoleMode(b.in, b.inMode);
  b.inModeKept = false;
  win32CloseHandle(b.out);
  win32CloseHandle(b.in);
  // While the close event's handler waits for this very close-down, removing it could
  // wait on the handler list the system holds for the handler: the process ends anyway.
  if (b.handlerSet && !breakCloseDownAwaited()) SetConsoleCtrlHandler(win32OnControl, FALSE);
  b.handlerSet = false;
  b.started = false;
}

void bindHoldWindow() {
  if (procOwnsConsole()) procWaitForKey();
}

}  // namespace tav
