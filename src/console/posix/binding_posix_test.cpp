// The POSIX binding in piped mode, with a pipe standing in for standard input.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "base/settings.h"
#include "console/binding.h"
#include "console/break_flag.h"
#include "console/keyboard.h"

namespace tav {
namespace {

class PipedBinding : public ::testing::Test {
 protected:
  void SetUp() override {
    breakFlag().store(false);
    savedIn_ = ::dup(STDIN_FILENO);
    ASSERT_GE(savedIn_, 0);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ASSERT_EQ(::dup2(fds[0], STDIN_FILENO), STDIN_FILENO);
    ::close(fds[0]);
    writeEnd_ = fds[1];
  }

  void TearDown() override {
    bindEnd();
    closeInput();
    ::dup2(savedIn_, STDIN_FILENO);
    ::close(savedIn_);
    breakFlag().store(false);
  }

  void start() {
    ScreenImage image;
    std::string failText;
    ASSERT_TRUE(bindStart(image, failText)) << failText;
  }

  void send(std::string_view bytes) {
    ASSERT_EQ(::write(writeEnd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  void closeInput() {
    if (writeEnd_ >= 0) ::close(writeEnd_);
    writeEnd_ = -1;
  }

  // Key reads up to the first 0.
  static std::vector<int> readKeys(int mask = kEventKeyboard) {
    std::vector<int> codes;
    for (int i = 0; i < 64; ++i) {
      const int code = bindKeyRead(mask);
      if (code == 0) break;
      codes.push_back(code);
    }
    return codes;
  }

  int savedIn_ = -1;
  int writeEnd_ = -1;
};

using Codes = std::vector<int>;

TEST_F(PipedBinding, StartsAtTwentyFiveByEightyAndDrawsNothing) {
  ScreenImage image;
  std::string failText;
  ASSERT_TRUE(bindStart(image, failText));
  EXPECT_EQ(image.rows, 25);
  EXPECT_EQ(image.cols, 80);
  ASSERT_EQ(image.cells.size(), 25u * 80u);
  EXPECT_EQ(image.cells[0], (Cell{' ', 0x07, false}));
  EXPECT_EQ(image.cursorRow, 0);
  EXPECT_EQ(image.cursorCol, 0);
  // Nothing to read back: the screen takes the error stream's bytes itself.
  EXPECT_FALSE(bindReadBack("text", image));
}

TEST_F(PipedBinding, KeysFromTheBytesOfStandardInput) {
  start();
  EXPECT_EQ(readKeys(), Codes{});
  // A lone Esc at the end of what is there is the Esc key; no pause is waited for.
  send("x\r\n\033[A\033c\303\226\033");
  EXPECT_EQ(readKeys(), (Codes{'x', 13, 5, 302, 0x99, 27}));
  send("c");
  EXPECT_EQ(readKeys(), Codes{'c'});
}

TEST_F(PipedBinding, EndOfInputIsReportedAfterTheLastKeyToEveryRead) {
  start();
  send("a\x03\x1b");
  EXPECT_EQ(readKeys(), (Codes{'a', 3, kKeyEsc}));  // a pipe's byte 3 is Ctrl+C, no break
  EXPECT_EQ(bindKeyRead(kEventKeyboard), 0);        // the input is still open
  closeInput();
  // However often it is asked: a second and a third wait must end as the first did.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(bindKeyRead(kEventKeyboard), kKeyInputEnded);
  breakFlag().store(true);
  EXPECT_EQ(bindKeyRead(kEventKeyboard), kKeyBreak);
}

TEST_F(PipedBinding, LineOutputGoesToStandardOutputAsPlainText) {
  const int savedOut = ::dup(STDOUT_FILENO);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ASSERT_EQ(::dup2(fds[1], STDOUT_FILENO), STDOUT_FILENO);
  ::close(fds[1]);
  start();
  bindPlainText("\r\nPrompt...");
  bindPlainText("x");
  bindPlainText("Error;\r\nQuit (q)\n", true);  // on a line of its own
  bindPlainText("a\rb\r\n", true);              // already at a line's start
  bindPlainText("open");
  bindEnd();  // the last line is ended
  ::dup2(savedOut, STDOUT_FILENO);
  ::close(savedOut);
  std::string got(256, '\0');
  const ssize_t n = ::read(fds[0], got.data(), got.size());
  ::close(fds[0]);
  got.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  EXPECT_EQ(got, "\nPrompt...x\nError;\nQuit (q)\na\rb\nopen\n");
}

TEST_F(PipedBinding, MouseCodesOnlyForAMouseMask) {
  start();
  send("\x1b[<0;7;3M");
  EXPECT_EQ(bindKeyRead(kEventKeyboard), 0);  // taken, but given as no key
  send("\x1b[<0;12;4M\x1b[<0;12;4m");
  EXPECT_EQ(readKeys(kEventAllKeysAndMouse), (Codes{kMouseLeftDown, kMouseLeftUp}));
  int row = -1;
  int col = -1;
  bindMousePos(row, col);
  EXPECT_EQ(row, 3);
  EXPECT_EQ(col, 11);
}

TEST_F(PipedBinding, SignalsSetTheBreakFlagUntilTheEnd) {
  struct Case {
    int number;
    int endSignal;  // what the exit code is made from
  };
  // A SIGINT here was sent, not typed (a raw terminal reads Ctrl+C as a key).
  const Case cases[] = {{SIGTERM, SIGTERM}, {SIGHUP, SIGHUP}, {SIGINT, SIGINT}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    endSignal().store(0);
    struct sigaction before {};
    ASSERT_EQ(::sigaction(c.number, nullptr, &before), 0);
    start();
    struct sigaction during {};
    ASSERT_EQ(::sigaction(c.number, nullptr, &during), 0);
    EXPECT_EQ(during.sa_flags & SA_RESTART, 0);  // a wait in a system call ends too
    ASSERT_EQ(::raise(c.number), 0);
    send("k");
    // The break comes before the keys, and only once.
    EXPECT_EQ(readKeys(), (Codes{kKeyBreak, 'k'}));
    EXPECT_EQ(endSignal().load(), c.endSignal);
    bindEnd();
    struct sigaction after {};
    ASSERT_EQ(::sigaction(c.number, nullptr, &after), 0);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
  }
  endSignal().store(0);
}

// A signal the caller ignored (nohup, a script's background job) neither breaks the run
// nor sets its exit code, and is still ignored after the end.
TEST_F(PipedBinding, SignalsTheCallerIgnoredStayIgnored) {
  for (const int number : {SIGHUP, SIGINT, SIGTERM}) {
    SCOPED_TRACE(number);
    endSignal().store(0);
    struct sigaction before {};
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(number, &ignore, &before), 0);
    start();
    ASSERT_EQ(::raise(number), 0);
    send("k");
    EXPECT_EQ(readKeys(), Codes{'k'});
    EXPECT_EQ(endSignal().load(), 0);
    bindEnd();
    struct sigaction after {};
    ASSERT_EQ(::sigaction(number, &before, &after), 0);
    EXPECT_EQ(after.sa_handler, SIG_IGN);
  }
}

TEST_F(PipedBinding, NothingBeforeTheStartOrAfterTheEnd) {
  send("z");
  EXPECT_EQ(bindKeyRead(kEventKeyboard), 0);
  start();
  bindEnd();
  bindEnd();
  EXPECT_EQ(bindKeyRead(kEventKeyboard), 0);
  // The byte was never taken: a new start finds it.
  start();
  EXPECT_EQ(readKeys(), Codes{'z'});
}

}  // namespace
}  // namespace tav
