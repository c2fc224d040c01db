// The test program's entry: every test starts with fresh records of every layer, so the
// whole suite runs in one process as well as one test per process.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <csignal>
#endif

#include "table/table_state.h"

namespace {

class StartStateListener : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { tav::tableStateStart(); }
};

}  // namespace

int main(int argc, char** argv) {
#ifndef _WIN32
  // The tests of the end signals expect them as a process normally starts, and a caller
  // may have left some ignored (nohup ignores SIGHUP, a shell's background job SIGINT);
  // the tests of an ignored signal ignore it themselves.
  for (int number : {SIGHUP, SIGINT, SIGTERM}) std::signal(number, SIG_DFL);
#endif
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new StartStateListener);
  // A death test's statement may run in a process of its own that runs only it, and
  // there no listener hears of the test's start: the records are made here for it.
  tav::tableStateStart();
  return RUN_ALL_TESTS();
}
