// The layers' records: made by a run's start, fresh at every start, missing outside a run.
#include "table/table_state.h"

#include <gtest/gtest.h>

#include <functional>
#include <string_view>

#include "base/file_io_state.h"
#include "base/file_io_testing.h"
#include "base/settings.h"
#include "base/test_temp_dir.h"
#include "console/alt_file.h"
#include "console/break_flag.h"
#include "console/err_stream_testing.h"
#include "console/keyboard.h"
#include "console/keyboard_testing.h"
#include "console/line_output.h"
#include "console/screen.h"
#include "console/screen_testing.h"
#include "table/area_registry.h"

namespace tav {
namespace {

// Each layer's record is reached by one of its operations; once the records are dropped
// the call ends the process, naming the layer, instead of making a record on first use.
TEST(LayerRecordsDeathTest, AUseOutsideARunEndsTheProcessAndNamesTheLayer) {
  const struct {
    std::string_view layer;
    std::function<void()> use;
  } cases[] = {
      {"base", [] { (void)settings().typeahead; }},
      {"console", [] { (void)keyQueued(); }},
      {"table", [] { (void)SELECT(); }},
  };
  for (const auto& c : cases) {
    EXPECT_DEATH(
        {
          tableStateEnd();
          c.use();
        },
        "the " + std::string(c.layer) + " layer's state was used outside a run")
        << c.layer;
  }
}

// The queue is sized when the console record is made, from the settings of that moment:
// a setting changed later takes effect only when the queue is made again.
TEST(LayerRecords, TheKeyboardQueueFollowsTheTypeaheadOfItsMaking) {
  const struct {
    int typeahead;
    int heldAfterReset;  // one slot always stays free
  } cases[] = {{3, 2}, {1, 0}, {0, 0}, {120, 119}};
  for (const auto& c : cases) {
    tableStateStart();
    settings().typeahead = c.typeahead;
    for (int i = 0; i < 200; ++i) keyPut('a');
    EXPECT_EQ(keyQueued(), 49) << "the start's 50 slots, setting " << c.typeahead;
    keyQueueReset();
    for (int i = 0; i < 200; ++i) keyPut('a');
    EXPECT_EQ(keyQueued(), c.heldAfterReset) << "setting " << c.typeahead;
  }
}

// Every hook a test sets lives in its layer's record, so a fresh start leaves none armed:
// a test that ends without putting one back cannot reach into the next.
TEST(LayerRecords, AFreshStartLeavesNoTestHookArmed) {
  keySetSource([](int) { return 'k'; });
  keySetMouseSource([](int& row, int& col) { row = col = 1; });
  scrSetRefreshSink([](const RefreshView&) {});
  errStreamSetSink([](std::string_view) {});
  fsFailNextCall(5);
  fsSetCommitsSkipped(true);

  tableStateStart();

  EXPECT_FALSE(keySetSource(nullptr));
  EXPECT_FALSE(keySetMouseSource(nullptr));
  EXPECT_FALSE(scrSetRefreshSink(nullptr));
  EXPECT_FALSE(errStreamSetSink(nullptr));
  EXPECT_FALSE(fsTakeInjectedFailure());
  EXPECT_FALSE(fsCommitsSkipped());
}

// What a fresh start must still do by hand: the flags signal handlers set live outside
// the records, and an alternate file left open is closed with its end byte.
TEST(LayerRecords, AFreshStartPutsTheHandlerFlagsDownAndClosesTheAlternateFile) {
  TestTempDir dir;
  SET(kSetConsole, Value(false));
  SET(kSetAlternateFile, Value(dir.file("alt.txt")), Value(false));
  SET(kSetAlternate, Value(true));
  QQOUT("kept");
  breakFlag().store(true);
  endSignal().store(15);
  fsStopWaits();
  fsGiveUpWrites(1000);  // no handle the alternate file may get

  tableStateStart();

  EXPECT_EQ(dir.read("alt.txt"), "kept\x1A");
  EXPECT_FALSE(settings().alternate);
  EXPECT_FALSE(breakFlag().load());
  EXPECT_EQ(endSignal().load(), 0);
  EXPECT_FALSE(fsWaitsStopped());
  EXPECT_FALSE(fsWritesGivenUp(1000));
  EXPECT_EQ(scrRows(), kScreenDefaultRows) << "a blank screen, with no start of its own";
}

}  // namespace
}  // namespace tav
