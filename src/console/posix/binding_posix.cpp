// The console binding on POSIX systems: a terminal, or piped standard input.
//
// Sections: the binding state; signals; terminal start and end; refresh, bell and read
// back; key reading.
//
// Terminal mode (standard input is a terminal): the screen is drawn on the terminal at its
// size with the sequences listed in term_render.h, plus these: "ESC [ ? 1000 h" and
// "ESC [ ? 1006 h" (and their "l" forms) turn SGR mouse reporting on and off, BEL sounds
// the bell, "ESC [ 0 m" gives back the terminal's own colours at the end. Input is read
// raw and decoded by key_decode.h. The main screen buffer is used, not the alternate one:
// what the run leaves on the screen, the error report after Quit above all, stays
// readable after the program ends, as it does in a console window.
//
// Piped mode (standard input is not a terminal): nothing is drawn, the screen is 25 x 80,
// keys are decoded from the bytes of standard input, and its end counts as the console
// being closed once the program waits for a key that can no longer come.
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
#include <string>
#include <vector>

#include "console/binding.h"
#include "console/key_decode.h"
#include "console/keyboard.h"
#include "console/term_render.h"

namespace tav {
namespace {

constexpr int kDefaultRows = 25;
constexpr int kDefaultCols = 80;
constexpr std::size_t kReadChunk = 256;
constexpr int kHandledSignals[] = {SIGHUP, SIGTERM, SIGINT};
constexpr std::size_t kSignalCount = sizeof kHandledSignals / sizeof kHandledSignals[0];

constexpr char kMouseOn[] = "\x1b[?1000h\x1b[?1006h";
constexpr char kMouseOff[] = "\x1b[?1006l\x1b[?1000l";

// {====== the binding state

struct PosixBinding {
  bool started = false;
  bool terminal = false;  // standard input is a terminal
  int outFd = -1;         // the terminal, opened for writing; owned
  bool termiosSaved = false;
  termios savedTermios{};
  bool rawSet = false;
  bool signalsSet = false;
  struct sigaction savedActions[kSignalCount] {};
  bool mouseOn = false;
  int rows = kDefaultRows;
  int cols = kDefaultCols;
  std::vector<Cell> shown;  // what the terminal shows, for a read back
  int cursorRow = 0;        // the cursor of the last refresh
  int cursorCol = 0;
  TermRenderer renderer;
  KeyDecoder decoder;
  bool inputEnded = false;   // piped input reached its end, or the terminal went away
  bool endReported = false;  // ... and the break flag was set for it
  int mouseRow = 0;
  int mouseCol = 0;
  std::string out;  // bytes of one refresh, kept to reuse its capacity
};

PosixBinding& posixBinding() {
  static PosixBinding b;
  return b;
}

std::int64_t posixNowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Writes every byte, going on after a short write or an interruption; gives up on error
// (a terminal that went away cannot be drawn on, and the run ends through the break flag).
void posixWriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

void posixSend(std::string_view bytes) {
  const PosixBinding& b = posixBinding();
  if (b.outFd >= 0) posixWriteAll(b.outFd, bytes.data(), bytes.size());
}

// }======

// {====== signals

// Hang-up and termination end the run as a closed console does; an interrupt sent to the
// process (the terminal sends none while it is raw) as Ctrl+Break does. Only the atomic
// is touched here.
void posixOnSignal(int) noexcept { breakFlag().store(true); }

void posixSetSignals(PosixBinding& b) {
  struct sigaction act {};
  act.sa_handler = posixOnSignal;
  sigemptyset(&act.sa_mask);
  act.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < kSignalCount; ++i) {
    sigaction(kHandledSignals[i], &act, &b.savedActions[i]);
  }
  b.signalsSet = true;
}

void posixRestoreSignals(PosixBinding& b) {
  if (!b.signalsSet) return;
  for (std::size_t i = 0; i < kSignalCount; ++i) {
    sigaction(kHandledSignals[i], &b.savedActions[i], nullptr);
  }
  b.signalsSet = false;
}

// }======

// {====== terminal start and end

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

void posixTerminalSize(PosixBinding& b) {
  winsize ws{};
  if (::ioctl(b.outFd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    b.rows = ws.ws_row;
    b.cols = ws.ws_col;
  }
}

// Raw input: no line editing, no echo, no signals from keys (Ctrl+C is key 3), no flow
// control, CR not turned into LF; reads return at once. Output processing stays on, so
// the error stream's CR LF and LF print as line breaks.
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

void posixRestoreTerminal(PosixBinding& b) {
  if (b.outFd >= 0) {
    std::string bye;
    if (b.mouseOn) bye += kMouseOff;
    // The terminal's own colours and a visible cursor; the shell's prompt then starts on
    // a line of its own.
    bye += "\x1b[0m\x1b[?25h";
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
  posixTerminalSize(b);
  // Line breaks scroll what the terminal showed into its history instead of drawing over
  // it; the program clears the screen before it shows anything.
  std::string hello(static_cast<std::size_t>(b.rows), '\n');
  hello.insert(0, "\r");
  hello += kMouseOn;
  posixSend(hello);
  b.mouseOn = true;
  return true;
}

// }======

// {====== key reading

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

// Whether the end of the input is to be reported as the console being closed: only to a
// key wait (INKEY, which the prompt and the alert box use) that has no queued key left.
// Reported to the key poll between waits, it would cancel a conversion whose keys were
// all given before it started; reported while keys wait in the queue, it would come
// before them, since a wait reads the binding before it looks at the queue.
bool posixEndAwaited() { return keyWaiting() && keyQueued() == 0; }

// }======

}  // namespace

bool bindStart(ScreenImage& out, std::string& failText) {
  PosixBinding& b = posixBinding();
  if (b.started) bindEnd();
  b = PosixBinding();
  b.terminal = ::isatty(STDIN_FILENO) == 1;
  posixSetSignals(b);
  if (b.terminal && !posixStartTerminal(b, failText)) {
    bindEnd();
    return false;
  }
  b.shown.assign(static_cast<std::size_t>(b.rows) * static_cast<std::size_t>(b.cols), Cell{});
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
  b.out.clear();
  b.renderer.render(view, b.out);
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
  posixSend(b.out);
}

int bindKeyRead(int mask) {
  PosixBinding& b = posixBinding();
  if (!b.started) return 0;
  if (breakFlag().exchange(false)) return kKeyBreak;
  if (!b.decoder.ready()) posixPumpInput(b);
  if (b.decoder.ready()) {
    const DecodedKey key = b.decoder.take();
    if (!posixIsMouse(key.code)) return key.code;
    if ((mask & ~kEventKeyboard) == 0) return 0;
    b.mouseRow = key.row;
    b.mouseCol = key.col;
    return key.code;
  }
  // The end of the input is reported once, after every key that came before it.
  if (b.inputEnded && !b.endReported && posixEndAwaited()) {
    b.endReported = true;
    breakFlag().store(true);
  }
  return breakFlag().exchange(false) ? kKeyBreak : 0;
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

void bindEnd() {
  PosixBinding& b = posixBinding();
  posixRestoreTerminal(b);
  posixRestoreSignals(b);
  b.started = false;
}

}  // namespace tav
