// The test program's entry: every test starts with fresh records of every layer, so the
// whole suite runs in one process as well as one test per process.
#include <gtest/gtest.h>

#include "table/table_state.h"

namespace {

class StartStateListener : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { tav::tableStateStart(); }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new StartStateListener);
  // A death test's statement may run in a process of its own that runs only it, and
  // there no listener hears of the test's start: the records are made here for it.
  tav::tableStateStart();
  return RUN_ALL_TESTS();
}
