// Tests of the keyboard queue, event classes, INKEY, __WAIT, the key poll and the cancel request.
#include "console/keyboard.h"

#include <gtest/gtest.h>

#include "base/call_stack.h"
#include "base/error.h"
#include "base/settings.h"
#include "console/test_console.h"

namespace tav {
namespace {

using testing::ConsoleTest;
using Rows = std::vector<std::string>;

class KeyboardTest : public ConsoleTest {};

TEST_F(KeyboardTest, QueueHoldsOneFewerThanItsSlots) {
  for (const int slots : {50, 3, 1}) {
    SCOPED_TRACE(slots);
    settings().typeahead = slots;
    keyQueueReset();
    for (int i = 0; i < slots - 1; ++i) EXPECT_TRUE(keyPut('a' + i % 26));
    EXPECT_FALSE(keyPut('z'));  // full: dropped
    EXPECT_EQ(keyQueued(), slots - 1);
  }
  // The ring wraps around: codes come out oldest first across the seam.
  settings().typeahead = 3;
  keyQueueReset();
  keys = {0, 0, 0, 0};
  keyPut('1');
  keyPut('2');
  EXPECT_EQ(INKEY(0), '1');
  keyPut('3');
  EXPECT_FALSE(keyPut('4'));
  EXPECT_EQ(INKEY(0), '2');
  EXPECT_EQ(INKEY(0), '3');
  EXPECT_EQ(keyQueued(), 0);
}

TEST_F(KeyboardTest, MouseMovesAreNotQueuedTwiceInARow) {
  EXPECT_TRUE(keyPut(kMouseMove));
  EXPECT_FALSE(keyPut(kMouseMove));
  EXPECT_TRUE(keyPut('a'));
  EXPECT_TRUE(keyPut(kMouseMove));
  EXPECT_EQ(keyQueued(), 3);
  keyQueueReset();
  // After the queue has been read empty, a move after a move is queued again.
  keys = {kMouseMove, 0};
  EXPECT_EQ(INKEY(0, kEventMove), kMouseMove);
  EXPECT_TRUE(keyPut(kMouseMove));
}

TEST(KeyClass, CodesFallIntoTheirClasses) {
  const std::pair<int, int> cases[] = {
      {1001, 1},  {1011, 1},    {1016, 1},    {1002, 2},   {1006, 2},   {1003, 4},
      {1004, 8},  {1007, 8},    {1005, 16},   {1008, 32},  {1010, 32},  {1014, 64},
      {1015, 64}, {1101, 1024}, {1106, 1024}, {1017, 128}, {1107, 128}, {'a', 128},
      {-41, 128}, {256, 128},   {302, 128},   {0, 128},
  };
  for (const auto& [code, cls] : cases) EXPECT_EQ(keyClass(code), cls) << code;
}

TEST_F(KeyboardTest, InkeyPassesOnlyTheClassesOfItsMask) {
  keys = {kMouseLeftDown, kMouseMove, 0, 'a'};
  EXPECT_EQ(INKEY(0), 'a');  // the event mask setting is 128: mouse codes dropped
  keys = {kMouseMove, kMouseLeftDown, 'b'};
  EXPECT_EQ(INKEY(0, kEventLeftDown), kMouseLeftDown);
  EXPECT_EQ(keyQueued(), 0);  // the move was dropped on the way
  settings().eventMask = kEventLeftDown | kEventKeyboard;
  keys = {kMouseRightDown, 'c'};
  EXPECT_EQ(INKEY(0), 'c');
}

TEST_F(KeyboardTest, InkeyWithATimeLimitGivesZeroWhenNothingComes) {
  ScopedHook source(keySetSource, [](int) { return 0; });
  EXPECT_EQ(INKEY(0.05), 0);
}

TEST_F(KeyboardTest, InkeyWithoutAQueueTakesKeysAsTheyCome) {
  settings().typeahead = 0;
  keyQueueReset();
  keys = {kMouseMove, 0, 'x'};
  EXPECT_EQ(INKEY(0), 'x');
  EXPECT_EQ(keyQueued(), 0);
}

TEST_F(KeyboardTest, WaitEchoesCodes32To255Only) {
  struct Case {
    int code;
    bool echoed;
  } const cases[] = {
      {'a', true},        {' ', true},      {255, true},     {0x99, true},
      {kKeyEnter, false}, {kKeyEsc, false}, {3, false},      {kKeyF1, false},
      {kKeyF2, false},    {kKeyF12, false}, {kKeyUp, false}, {kKeyShiftTab, false},
      {31, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    start(5, 40);
    keys = {c.code};
    const Value got = __WAIT();
    const std::string expected(1, static_cast<char>(c.echoed ? c.code : 0));
    EXPECT_EQ(got, Value(expected));
    const bool visible = c.echoed && c.code != ' ';
    EXPECT_EQ(rows(1, 1), (Rows{"Press any key to continue..." + (visible ? expected : "")}));
    EXPECT_EQ(scrCursorCol(), c.echoed ? 29 : 28);
  }
}

TEST_F(KeyboardTest, WaitShowsItsPromptAndIgnoresNoKeyCodes) {
  keys = {0, 0, kMouseMove, 0, 'k'};
  EXPECT_EQ(__WAIT("Go on?"), Value("k"));
  EXPECT_EQ(rows(0, 1), (Rows{"", "Go on?k"}));
  EXPECT_EQ(keys.size(), 0u);
}

TEST_F(KeyboardTest, KeyWaitingBeforeThePromptEndsTheWaitAtOnce) {
  keyPut('q');
  keys = {0};
  EXPECT_EQ(__WAIT(), Value("q"));
  EXPECT_EQ(keyReads, 1);
}

TEST_F(KeyboardTest, CancelKeyWritesTheTraceAndEndsTheRun) {
  for (const int code : {kKeyBreak, kKeyAltC}) {
    SCOPED_TRACE(code);
    errText.clear();
    CallFrame run("TAVRIN", "conversion");
    run.setLine(12);
    keys = {'a', code};
    keyPoll();  // queues the 'a'
    EXPECT_THROW(__WAIT(), RunEnd);
    EXPECT_EQ(errText,
              "\r\nCancelled at: INKEY (0)\r\n__WAIT (0)\r\nTAVRIN (12) in conversion\r\n");
    // The key queued before the prompt ended nothing: the wait read on to the cancel.
    EXPECT_EQ(keys.size(), 0u);
    keyQueueReset();
  }
}

TEST_F(KeyboardTest, CancelKeysAreOrdinaryKeysWhileCancelIsOff) {
  settings().cancel = false;
  keys = {kKeyBreak, kKeyAltC, 0, 0};
  keyPoll();
  keyPoll();
  EXPECT_EQ(keyQueued(), 2);
  EXPECT_EQ(INKEY(0), kKeyBreak);
  EXPECT_EQ(INKEY(0), kKeyAltC);
  EXPECT_TRUE(errText.empty());
}

TEST_F(KeyboardTest, EndedInputFailsAWaitOnceTheKeysBeforeItAreRead) {
  CallFrame run("TAVRIN");
  run.setLine(16);
  // Typeahead on and off: the queue, then the reader's own keys, come first.
  for (const int typeahead : {50, 0}) {
    SCOPED_TRACE(typeahead);
    settings().typeahead = typeahead;
    keyQueueReset();
    errText.clear();
    if (typeahead > 0) keyPut('q');
    keys = {'r', kKeyInputEnded, kKeyInputEnded};
    if (typeahead > 0) {
      keys.push_back(kKeyInputEnded);  // the 'r' waits behind the 'q'
      EXPECT_EQ(INKEY(0), 'q');
    }
    EXPECT_EQ(INKEY(0), 'r');
    ERRORLEVEL(0);
    EXPECT_THROW(INKEY(0), RunEnd);
    EXPECT_EQ(errText, kKeyNeverCame);
    EXPECT_EQ(ERRORLEVEL(0), 1);
    // A later wait meets the same end and ends the same way.
    EXPECT_THROW(__WAIT(), RunEnd);
    EXPECT_EQ(ERRORLEVEL(0), 1);
    EXPECT_TRUE(keys.empty());
  }
}

// A wait marked as one after which nothing more is done takes the end as a cancel.
TEST_F(KeyboardTest, EndedInputCancelsAMarkedWait) {
  CallFrame run("TAVRIN");
  run.setLine(16);
  keys = {'r', kKeyInputEnded, kKeyInputEnded};
  const InputEndCancels marked;
  EXPECT_EQ(INKEY(0), 'r');
  ERRORLEVEL(0);
  EXPECT_THROW(INKEY(0), RunEnd);
  EXPECT_EQ(errText, "\r\nCancelled at: INKEY (0)\r\nTAVRIN (16)\r\n");
  EXPECT_EQ(ERRORLEVEL(0), 0);
}

TEST_F(KeyboardTest, EndedInputGivesNothingToAQuestionAndNothingToThePoll) {
  keys = {kKeyInputEnded, kKeyInputEnded, 'x', kKeyInputEnded};
  {
    const KeyQuestion question;
    EXPECT_EQ(INKEY(0), 0);
    EXPECT_EQ(INKEY(0, kEventAllKeysAndMouse), 0);
  }
  keyPoll();  // the poll between waits takes the end for no key at all
  keyPoll();
  EXPECT_EQ(keyQueued(), 1);
  EXPECT_TRUE(errText.empty());
}

TEST(KeyWantsMouse, OnlyMasksWithAMouseClass) {
  const std::pair<int, bool> cases[] = {
      {kEventKeyboard, false},
      {kEventAllKeysAndMouse, true},
      {kEventLeftDown, true},
      {kEventMove | kEventKeyboard, true},
      {kEventWheel, true},
      {kEventGesture | kEventKeyboard, false},
      {0, false},
  };
  for (const auto& [mask, wanted] : cases) EXPECT_EQ(keyWantsMouse(mask), wanted) << mask;
}

TEST_F(KeyboardTest, KeyPollQueuesKeysAndCancels) {
  keys = {0, 'x', kKeyAltD};
  keyPoll();
  keyPoll();
  keyPoll();
  EXPECT_EQ(keyQueued(), 2);
  keys = {kKeyBreak};
  EXPECT_THROW(keyPoll(), RunEnd);
  EXPECT_EQ(errText, "\r\nCancelled at: ");  // no call level is active here

  settings().typeahead = 0;
  keyReads = 0;
  keyPoll();  // no step at all without typeahead
  EXPECT_EQ(keyReads, 0);
}

}  // namespace
}  // namespace tav
