// The console binding on POSIX systems: a terminal, or piped standard input.
//
// Sections: the binding state; signals; terminal start and end; drawing; key reading.
//
// Terminal mode (standard input is a terminal): the screen is drawn on the terminal with
// the sequences listed in term_render.h, plus these: "ESC [ ? 1000 h" and "ESC [ ? 1006 h"
// (and their "l" forms) turn SGR mouse reporting on and off, only while a key wait wants
// mouse events, so that the user can select text with the mouse otherwise; "ESC [ 2 J"
// clears the terminal before the whole screen is drawn again after a resize; BEL sounds
// the bell; "ESC [ 0 m" and "ESC [ ? 25 h" give back the terminal's own colours and
// cursor at the end. Input is read raw and decoded by key_decode.h; the byte 3 (Ctrl+C)
// is the break key. The main screen buffer is used, not the alternate one: what the run
// leaves on the screen, the error report after Quit above all, stays readable after the
// program ends, as it does in a console window. The screen keeps the size the terminal
// had at the start; a terminal resized later shows the part of it that fits.
//
// Piped mode (standard input is not a terminal): nothing is drawn, the screen is 25 x 80,
// line output that reaches the screen goes to standard output as plain text, and keys are
// decoded from the bytes of standard input. Its end is reported to every key read once
// every key before it was read (kKeyInputEnded); the key wait decides what it means.
//
// Signals are installed without SA_RESTART, so that one cuts short any call that waits.
// Hang-up, termination and interrupt set the break flag and endSignal, unless the caller
// left them ignored, and stop every wait for a pipe or terminal that does not move (fsStopWaits);
// SIGPIPE is ignored, so that a reader of standard output that went away cannot end the
// run with its tables open. In terminal mode a resize is noted for the next refresh or
// key read, and a fault signal gives the terminal back before the fault ends the process.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "base/file_io_posix.h"
#include "base/file_io_state.h"
#include "base/handler_flags.h"
#include "console/binding.h"
#include "console/break_flag.h"
#include "console/key_decode.h"
#include "console/keyboard.h"
#include "console/plain_text.h"
#include "console/term_render.h"

namespace tav {
namespace {

constexpr int kDefaultRows = 25;
constexpr int kDefaultCols = 80;
constexpr std::size_t kReadChunk = 256;

constexpr std::string_view kMouseOn = "\x1b[?1000h\x1b[?1006h";
constexpr std::string_view kMouseOff = "\x1b[?1006l\x1b[?1000l";
// The terminal's own colours and a visible cursor, as the program found them.
constexpr std::string_view kOwnLook = "\x1b[0m\x1b[?25h";

enum class PosixSignalUse { kEnd, kIgnore, kResize, kFault };
struct PosixSignal {
  int number;
  PosixSignalUse use;
  bool terminalOnly;
};
constexpr PosixSignal kSignals[] = {
    {SIGHUP, PosixSignalUse::kEnd, false},     {SIGTERM, PosixSignalUse::kEnd, false},
    {SIGINT, PosixSignalUse::kEnd, false},     {SIGPIPE, PosixSignalUse::kIgnore, false},
    {SIGWINCH, PosixSignalUse::kResize, true}, {SIGSEGV, PosixSignalUse::kFault, true},
    {SIGBUS, PosixSignalUse::kFault, true},    {SIGFPE, PosixSignalUse::kFault, true},
    {SIGILL, PosixSignalUse::kFault, true},    {SIGABRT, PosixSignalUse::kFault, true},
};
constexpr std::size_t kSignalCount = sizeof kSignals / sizeof kSignals[0];

// ===== The binding state =====

struct PosixBinding {
  bool started = false;
  bool terminal = false;  // standard input is a terminal
  int outFd = -1;         // the terminal, opened for writing; owned
  bool termiosSaved = false;
  termios savedTermios{};
  bool rawSet = false;
  bool signalSet[kSignalCount]{};
  struct sigaction savedActions[kSignalCount] {};
  bool mouseOn = false;
  int rows = kDefaultRows;  // the screen, as found at the start
  int cols = kDefaultCols;
  std::vector<Cell> shown;  // what the terminal shows, for a read back or a redraw
  int cursorRow = 0;        // the cursor of the last refresh
  int cursorCol = 0;
  bool cursorHidden = false;
  TermRenderer renderer;
  KeyDecoder decoder;
  bool inputEnded = false;  // piped input reached its end, or the terminal went away
  PlainText plain{"\n"};    // line output for standard output in piped mode
  int mouseRow = 0;
  int mouseCol = 0;
  std::string out;  // bytes of one refresh, kept to reuse its capacity
};

// The binding's record, for the process rather than a run: it holds the terminal's modes
// as the program found them, which the end gives back after the run's records are gone,
// and the console record is made anew (each test, each run) while the terminal stays.
PosixBinding& posixBinding() {
  static PosixBinding b;
  return b;
}

// What gives the terminal back after a fault, prepared while the terminal is set up and
// read by the fault handler only while handlerFlags.faultArmed is up; the flags the
// handlers set are with the process's other handler-touched values (handler_flags.h).
struct PosixSignalState {
  int faultFd = -1;
  termios faultTermios{};
  char faultBytes[64]{};
  std::size_t faultSize = 0;
};

// Made before the program runs (constant initialisation, no first-use guard in the
// handler) and kept for the process, as the fault handler may come at any moment.
constinit PosixSignalState posixSignal;

PosixSignalState& posixSignalState() { return posixSignal; }

std::int64_t posixNowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Writes every byte, going on after a short write or an interruption; gives up on error
// (a terminal or reader that went away cannot be written to), and, once the run is asked
// to end, on an interruption or a reader that takes nothing, so that no write outlives a
// termination signal.
void posixWriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    if (!posixReadyToWrite(fd)) return;
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR && !fsWaitsStopped()) continue;
    if (n < 0) posixGiveUpIfInterrupted(fd, errno);
    if (n <= 0) return;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

void posixSend(std::string_view bytes) {
  const PosixBinding& b = posixBinding();
  if (b.outFd >= 0) posixWriteAll(b.outFd, bytes.data(), bytes.size());
}

// ===== Signals =====

// A SIGINT that reaches here was sent (kill, a script's timeout): Ctrl+C typed in the
// raw terminal arrives as the byte 3 and is the cancel key. A script must not take the
// signalled run for one that ran to its end, so it ends like the other two.
void posixOnEnd(int number) noexcept {
  endSignal().store(number);
  fsStopWaits();
  breakFlag().store(true);
}

void posixOnResize(int) noexcept { handlerFlags.terminalResized.store(true); }

// Runs with the default action already back in place (SA_RESETHAND) and the signal not
// blocked (SA_NODEFER): only write and tcsetattr, both async-signal-safe, then the signal
// again, which now ends the process as it would have without this program's terminal.
void posixOnFault(int number) noexcept {
  PosixSignalState& s = posixSignalState();
  if (handlerFlags.faultArmed.exchange(false)) {
    (void)!::write(s.faultFd, s.faultBytes, s.faultSize);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &s.faultTermios);
  }
  ::raise(number);
}

void posixSetSignals(PosixBinding& b) {
  for (std::size_t i = 0; i < kSignalCount; ++i) {
    const PosixSignal& sig = kSignals[i];
    if (sig.terminalOnly && !b.terminal) continue;
    // What the caller ignored stays ignored (nohup, a background job of a script).
    struct sigaction inherited {};
    if (sig.use == PosixSignalUse::kEnd && ::sigaction(sig.number, nullptr, &inherited) == 0 &&
        inherited.sa_handler == SIG_IGN) {
      continue;
    }
    struct sigaction act {};
    sigemptyset(&act.sa_mask);
    act.sa_flags = 0;  // no SA_RESTART: a signal must end any wait
    switch (sig.use) {
      case PosixSignalUse::kEnd:
        act.sa_handler = posixOnEnd;
        break;
      case PosixSignalUse::kIgnore:
        act.sa_handler = SIG_IGN;
        break;
      case PosixSignalUse::kResize:
        act.sa_handler = posixOnResize;
        break;
      case PosixSignalUse::kFault:
        act.sa_handler = posixOnFault;
        act.sa_flags = SA_RESETHAND | SA_NODEFER;
        break;
    }
    b.signalSet[i] = ::sigaction(sig.number, &act, &b.savedActions[i]) == 0;
  }
}

void posixRestoreSignals(PosixBinding& b) {
  for (std::size_t i = 0; i < kSignalCount; ++i) {
    if (b.signalSet[i]) ::sigaction(kSignals[i].number, &b.savedActions[i], nullptr);
    b.signalSet[i] = false;
  }
}

// ===== Terminal start and end =====

// The terminal of standard input, for writing: by its own name first, so that screen
// text goes to the terminal even when standard output is redirected.
int posixOpenTerminal() {
  if (const char* name = ::ttyname(STDIN_FILENO)) {
    const int fd = ::open(name, O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) return fd;
  }
  const int fd = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0) return fd;
  return ::isatty(STDOUT_FILENO) ? ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3) : -1;
}

// The terminal's size now; false when it cannot be had.
bool posixTerminalSize(const PosixBinding& b, int& rows, int& cols) {
  winsize ws{};
  if (::ioctl(b.outFd, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return false;
  rows = ws.ws_row;
  cols = ws.ws_col;
  return true;
}

// Raw input: no line editing, no echo, no signals from keys (Ctrl+C is read as the byte
// 3), no flow control, CR not turned into LF; reads return at once. Output processing
// stays on, so the error stream's CR LF and LF print as line breaks.
bool posixSetRaw(PosixBinding& b) {
  if (::tcgetattr(STDIN_FILENO, &b.savedTermios) != 0) return false;
  b.termiosSaved = true;
  termios raw = b.savedTermios;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  // TCSANOW keeps keys typed before the start: they answer the first wait.
  if (::tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) return false;
  b.rawSet = true;
  return true;
}

// Prepares, once the terminal is raw, what a fault signal writes and sets back.
void posixArmFaultRestore(const PosixBinding& b) {
  PosixSignalState& s = posixSignalState();
  handlerFlags.faultArmed.store(false);
  s.faultFd = b.outFd;
  s.faultTermios = b.savedTermios;
  std::string bytes(kMouseOff);
  bytes += kOwnLook;
  bytes += "\r\n";
  static_assert(kMouseOff.size() + kOwnLook.size() + 2 <= sizeof s.faultBytes);
  std::memcpy(s.faultBytes, bytes.data(), bytes.size());
  s.faultSize = bytes.size();
  handlerFlags.faultArmed.store(true);
}

void posixRestoreTerminal(PosixBinding& b) {
  handlerFlags.faultArmed.store(false);
  if (b.outFd >= 0) {
    std::string bye(b.mouseOn ? kMouseOff : "");
    bye += kOwnLook;
    // The shell's prompt then starts on a line of its own.
    if (b.cursorCol != 0) bye += "\r\n";
    posixSend(bye);
    b.mouseOn = false;
  }
  if (b.rawSet) {
    while (::tcsetattr(STDIN_FILENO, TCSANOW, &b.savedTermios) != 0 && errno == EINTR) {
    }
    b.rawSet = false;
  }
  if (b.outFd >= 0) {
    ::close(b.outFd);
    fsForgetGivenUp(b.outFd);
    b.outFd = -1;
  }
}

bool posixStartTerminal(PosixBinding& b, std::string& failText) {
  b.outFd = posixOpenTerminal();
  if (b.outFd < 0) {
    failText = "Can't allocate console (output)";
    return false;
  }
  if (!posixSetRaw(b)) {
    failText = "Can't allocate console (input)";
    return false;
  }
  posixArmFaultRestore(b);
  posixTerminalSize(b, b.rows, b.cols);
  b.renderer.setClip(b.rows, b.cols);
  handlerFlags.terminalResized.store(false);
  // Line breaks scroll what the terminal showed into its history instead of drawing over
  // it; the program clears the screen before it shows anything.
  std::string hello(1, '\r');
  hello.append(static_cast<std::size_t>(b.rows), '\n');
  posixSend(hello);
  return true;
}

// ===== Drawing =====

// After a resize: the whole screen again, on a cleared terminal, cut to its new size.
void posixRedrawAll(PosixBinding& b) {
  int rows = b.rows;
  int cols = b.cols;
  posixTerminalSize(b, rows, cols);
  b.renderer.forgetAll();
  b.renderer.setClip(rows, cols);
  const std::vector<std::uint8_t> all(b.shown.size(), 1);
  RefreshView view;
  view.rows = b.rows;
  view.cols = b.cols;
  view.cells = b.shown.data();
  view.changed = all.data();
  view.top = 0;
  view.left = 0;
  view.bottom = b.rows - 1;
  view.right = b.cols - 1;
  view.cursorRow = b.cursorRow;
  view.cursorCol = b.cursorCol;
  view.cursorHidden = b.cursorHidden;
  b.out += "\x1b[0m\x1b[2J";
  b.renderer.render(view, b.out);
}

// Draws everything again when the terminal was resized since the last look.
void posixTakeResize(PosixBinding& b) {
  if (!b.terminal || !handlerFlags.terminalResized.exchange(false)) return;
  b.out.clear();
  posixRedrawAll(b);
  posixSend(b.out);
}

// ===== Key reading =====

// Reads what standard input has ready, without waiting. False when nothing was read.
bool posixReadInput(PosixBinding& b) {
  pollfd p{STDIN_FILENO, POLLIN, 0};
  if (::poll(&p, 1, 0) <= 0 || (p.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) == 0) {
    return false;
  }
  if (p.revents & POLLNVAL) {  // standard input closed: nothing will ever come
    b.inputEnded = true;
    return false;
  }
  char buf[kReadChunk];
  const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
  if (n > 0) {
    b.decoder.feed(std::string_view(buf, static_cast<std::size_t>(n)), posixNowMs());
    return true;
  }
  // A raw terminal reads 0 bytes when none is typed; in a pipe or file 0 is the end.
  const bool ended = n == 0 ? !b.terminal : (errno != EINTR && errno != EAGAIN);
  if (ended) b.inputEnded = true;
  return false;
}

bool posixMoreWaiting() {
  pollfd p{STDIN_FILENO, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0;
}

void posixPumpInput(PosixBinding& b) {
  if (b.inputEnded) {
    b.decoder.finish();
    return;
  }
  const bool read = posixReadInput(b);
  if (b.terminal) {
    // A lone Esc is told from a sequence's start only by the pause after it.
    b.decoder.flush(posixNowMs());
  } else if (b.inputEnded || (read && !posixMoreWaiting())) {
    // Piped bytes that are all there are cannot be the start of anything longer.
    b.decoder.finish();
  }
}

bool posixIsMouse(int code) { return code >= kMouseMove && code <= kMouseWheelBack; }

}  // namespace

bool bindStart(ScreenImage& out, std::string& failText) {
  PosixBinding& b = posixBinding();
  if (b.started) bindEnd();
  b = PosixBinding();
  b.terminal = ::isatty(STDIN_FILENO) == 1;
  if (!b.terminal) b.decoder.readWrittenKeys();
  posixSetSignals(b);
  if (b.terminal && !posixStartTerminal(b, failText)) {
    bindEnd();
    return false;
  }
  b.shown.assign(static_cast<std::size_t>(b.rows) * static_cast<std::size_t>(b.cols), kBlankCell);
  out.rows = b.rows;
  out.cols = b.cols;
  out.cells = b.shown;
  out.cursorRow = 0;
  out.cursorCol = 0;
  b.started = true;
  return true;
}

void bindRefresh(const RefreshView& view) {
  PosixBinding& b = posixBinding();
  if (!b.started || !b.terminal || view.rows != b.rows || view.cols != b.cols) return;
  if (view.cells != nullptr && view.changed != nullptr) {
    for (int r = std::max(view.top, 0); r <= std::min(view.bottom, b.rows - 1); ++r) {
      for (int c = std::max(view.left, 0); c <= std::min(view.right, b.cols - 1); ++c) {
        const auto at = static_cast<std::size_t>(r * b.cols + c);
        if (view.changed[at]) b.shown[at] = view.cells[at];
      }
    }
  }
  b.cursorRow = view.cursorRow;
  b.cursorCol = view.cursorCol;
  b.cursorHidden = view.cursorHidden;
  b.out.clear();
  // A resize since the last refresh: the whole screen, these changes with it.
  if (handlerFlags.terminalResized.exchange(false)) {
    posixRedrawAll(b);
  } else {
    b.renderer.render(view, b.out);
  }
  posixSend(b.out);
}

void bindMouseReporting(bool on) {
  PosixBinding& b = posixBinding();
  if (!b.started || !b.terminal || b.mouseOn == on) return;
  posixSend(on ? kMouseOn : kMouseOff);
  b.mouseOn = on;
}

void bindPlainText(std::string_view text, bool ownLine) {
  PosixBinding& b = posixBinding();
  if (!b.started || b.terminal) return;
  const std::string plain = b.plain.take(text, ownLine);
  posixWriteAll(STDOUT_FILENO, plain.data(), plain.size());
}

int bindKeyRead(int mask) {
  PosixBinding& b = posixBinding();
  if (!b.started) return 0;
  if (breakFlag().exchange(false)) return kKeyBreak;
  posixTakeResize(b);
  if (!b.decoder.ready()) posixPumpInput(b);
  if (b.decoder.ready()) {
    const DecodedKey key = b.decoder.take();
    // Ctrl+C on a terminal is the break key, as Ctrl+Break is on a console; a pipe's
    // byte 3 is a key like any other.
    if (key.ctrlC && b.terminal) return kKeyBreak;
    if (!posixIsMouse(key.code)) return key.code;
    if ((mask & ~kEventKeyboard) == 0) return 0;
    b.mouseRow = key.row;
    b.mouseCol = key.col;
    return key.code;
  }
  if (breakFlag().exchange(false)) return kKeyBreak;
  return b.inputEnded && !b.decoder.waiting() ? kKeyInputEnded : 0;
}

bool bindReadBack(std::string_view /*written*/, ScreenImage& image) {
  PosixBinding& b = posixBinding();
  if (!b.started || !b.terminal) return false;
  struct stat err {};
  struct stat term {};
  const bool onTerminal = ::isatty(STDERR_FILENO) == 1 && ::fstat(STDERR_FILENO, &err) == 0 &&
                          ::fstat(b.outFd, &term) == 0 && err.st_rdev == term.st_rdev;
  if (onTerminal) {
    // A terminal cannot be read back: the screen applies the bytes itself, and the next
    // refresh must place the cursor anew, since the text moved it.
    b.renderer.forgetCursor();
    return false;
  }
  // The text went to a file or pipe: the terminal still shows what it showed.
  image.rows = b.rows;
  image.cols = b.cols;
  image.cells = b.shown;
  image.cursorRow = b.cursorRow;
  image.cursorCol = b.cursorCol;
  return true;
}

void bindBell() {
  const PosixBinding& b = posixBinding();
  if (b.started && b.terminal) posixSend("\a");
}

void bindMousePos(int& row, int& col) {
  const PosixBinding& b = posixBinding();
  row = b.mouseRow;
  col = b.mouseCol;
}

// A terminal stays open after the program: nothing to hold.
void bindHoldWindow() {}

void bindLastLine(std::string_view text) {
  PosixBinding& b = posixBinding();
  if (!b.started) return;
  if (!b.terminal) {
    bindPlainText(text, true);
    return;
  }
  // The screen's last row as the terminal now has it: a terminal made smaller since the
  // start shows only the screen's top part.
  int rows = b.rows;
  int cols = b.cols;
  posixTerminalSize(b, rows, cols);
  rows = std::min(rows, b.rows);
  std::string bytes = "\x1b[" + std::to_string(rows) + ";1H\r\n";
  bytes += kOwnLook;
  bytes += text;
  bytes += "\r\n";
  posixSend(bytes);
  b.cursorCol = 0;
}

void bindEnd() {
  PosixBinding& b = posixBinding();
  posixRestoreTerminal(b);
  // Whatever reads standard output gets its last line whole.
  if (b.started && !b.terminal) {
    const std::string last = b.plain.finish();
    posixWriteAll(STDOUT_FILENO, last.data(), last.size());
  }
  posixRestoreSignals(b);
  b.started = false;
}

}  // namespace tav
