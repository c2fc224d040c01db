// Tests of the break flag's hand-over with the console-close handler: it raises the
// flag, then holds the process until the run's close-down is over, or for a limit.
#include "console/break_flag.h"

#include <gtest/gtest.h>

namespace tav {
namespace {

struct Pauses {
  int count = 0;
  int total = 0;
  int runEndsAt = -1;  // the pause during which the run reports its close-down over
  bool flagSeen = true;
};

Pauses& pauses() {
  static Pauses p;
  return p;
}

// Stands in for the system's sleep: the run goes on meanwhile, and may end.
void countPause(int ms) {
  Pauses& p = pauses();
  p.flagSeen = p.flagSeen && breakFlag().load();
  p.total += ms;
  if (++p.count == p.runEndsAt) breakCloseDownDone();
}

class CloseDownWait : public ::testing::Test {
 protected:
  void SetUp() override { pauses() = Pauses{}; }
};

TEST_F(CloseDownWait, RaisesTheFlagAndWaitsForTheRunsEnd) {
  pauses().runEndsAt = 7;
  EXPECT_FALSE(breakCloseDownAwaited());
  EXPECT_TRUE(breakAwaitCloseDown(4000, 20, countPause));
  EXPECT_EQ(pauses().count, 7) << "not one pause more than the close-down took";
  EXPECT_TRUE(pauses().flagSeen) << "the run saw the break flag while the handler waited";
  EXPECT_TRUE(breakCloseDownAwaited()) << "the binding leaves the handler in place";
}

TEST_F(CloseDownWait, GivesUpAfterTheLimit) {
  EXPECT_FALSE(breakAwaitCloseDown(4000, 20, countPause));
  EXPECT_EQ(pauses().total, 4000);
  EXPECT_EQ(pauses().count, 200);
  EXPECT_TRUE(breakFlag().load());
}

TEST_F(CloseDownWait, ReturnsAtOnceWhenTheRunHasEndedAlready) {
  breakCloseDownDone();
  EXPECT_TRUE(breakAwaitCloseDown(4000, 20, countPause));
  EXPECT_EQ(pauses().count, 0);
}

TEST_F(CloseDownWait, ResetForgetsAnEarlierRun) {
  breakCloseDownDone();
  breakReset();
  EXPECT_FALSE(breakFlag().load());
  EXPECT_FALSE(breakCloseDownAwaited());
  EXPECT_FALSE(breakAwaitCloseDown(100, 20, countPause)) << "the earlier run's end does not count";
}

}  // namespace
}  // namespace tav
