// The POSIX binding in piped mode, with a pipe standing in for standard input.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "base/settings.h"
#include "console/binding.h"
#include "console/keyboard.h"

namespace tav {
namespace {

class PipedBinding : public ::testing::Test {
 protected:
  void SetUp() override {
    settingsInit();
    keyQueueReset();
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
    settingsRelease();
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

TEST_F(PipedBinding, EndOfInputIsReportedOnceToAKeyWait) {
  start();
  send("a");
  closeInput();
  // Between waits (the key poll of a running conversion) the end stays unreported.
  EXPECT_EQ(readKeys(), Codes{'a'});
  EXPECT_EQ(readKeys(), Codes{});
  KeyWait wait;
  // Keys already queued come first.
  ASSERT_TRUE(keyPut('q'));
  EXPECT_EQ(bindKeyRead(kEventKeyboard), 0);
  keyQueueReset();
  EXPECT_EQ(readKeys(), Codes{kKeyBreak});
  EXPECT_EQ(readKeys(), Codes{});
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

TEST_F(PipedBinding, TerminationSetsTheBreakFlagUntilTheEnd) {
  struct sigaction before {};
  ASSERT_EQ(::sigaction(SIGTERM, nullptr, &before), 0);
  start();
  ASSERT_EQ(::raise(SIGTERM), 0);
  send("k");
  // The break comes before the keys, and only once.
  EXPECT_EQ(readKeys(), (Codes{kKeyBreak, 'k'}));
  bindEnd();
  struct sigaction after {};
  ASSERT_EQ(::sigaction(SIGTERM, nullptr, &after), 0);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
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
