// The test program's entry: every test starts from the process's start state, so the
// whole suite runs in one process as well as one test per process.
#include <gtest/gtest.h>

#include "table/table_state.h"

namespace {

class StartStateListener : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { tav::tableStateReset(); }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new StartStateListener);
  return RUN_ALL_TESTS();
}
