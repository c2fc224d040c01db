// The one call that puts every process-wide record back to its start state.
#include "table/table_state.h"

#include <gtest/gtest.h>

#include <optional>

#include "base/call_stack.h"
#include "base/error.h"
#include "base/file_io.h"
#include "base/file_io_testing.h"
#include "base/file_ops.h"
#include "base/memvar.h"
#include "base/process.h"
#include "base/settings.h"
#include "base/test_temp_dir.h"
#include "console/alt_file.h"
#include "console/binding.h"
#include "console/err_stream_testing.h"
#include "console/keyboard.h"
#include "console/keyboard_testing.h"
#include "console/line_output.h"
#include "console/run.h"
#include "console/screen.h"
#include "console/screen_testing.h"
#include "table/area_registry.h"
#include "table/db_create.h"
#include "table/dbf_area.h"
#include "table/dbf_area_testing.h"

namespace tav {
namespace {

DbfDate fixedDate() { return DbfDate{1999, 9, 9}; }
void noClose() {}

// Every record is changed the way a test or a failed run could leave it; the call must
// undo all of it. The hooks are set bare on purpose: the reset is what removes them.
TEST(ProcessState, OneCallPutsEveryRecordBack) {
  TestTempDir dir;
  ERRORBLOCK([](ErrorRecord&) { return Value(false); });
  errSetFatal([](int, std::string_view) { std::abort(); });
  ERRORLEVEL(5);
  NETERR(true);
  SET(kSetConsole, Value(false));
  SET(kSetAlternateFile, Value(dir.file("alt.txt")), Value(false));
  SET(kSetAlternate, Value(true));
  QQOUT("kept");
  settings().typeahead = 3;
  settings().cancel = false;
  memvarSet("LEFT", Value(1));
  keySetSource([](int) { return 'k'; });
  keySetMouseSource([](int& row, int& col) { row = col = 7; });
  keyQueueReset();
  keyPut('q');
  ScreenImage small;
  small.rows = 5;
  small.cols = 9;
  scrStart(small);
  scrSetRefreshSink([](const RefreshView&) {});
  errStreamSetSink([](std::string_view) {});
  runOnCloseTables(noClose);
  breakFlag().store(true);
  dbfSetDateSource(fixedDate);
  DBSELECTAREA(Value(3));
  ASSERT_TRUE(
      DBCREATE(Value(dir.file("t")), Value(dbStructureOfStructure()), Value(), Value(false)));
  ASSERT_TRUE(DBAPPEND());
  FCLOSE(Value(-1));
  ASSERT_NE(FERROR().integer(), 0);
  fsFailNextCall(kFsAccessDenied);
  fsSetCommitsSkipped(true);
  std::optional<CallFrame> frame(std::in_place, "LEFT");

  tableStateReset();

  EXPECT_FALSE(ERRORBLOCK(nullptr));
  EXPECT_EQ(errSetFatal(nullptr), nullptr);
  EXPECT_EQ(ERRORLEVEL(), 0);
  EXPECT_FALSE(NETERR());
  EXPECT_EQ(callDepth(), 0);
  EXPECT_TRUE(settings().console);
  EXPECT_FALSE(settings().alternate);
  EXPECT_EQ(settings().alternateFile.file.get(), kNoFile);
  EXPECT_EQ(dir.read("alt.txt"), "kept\x1A") << "the alternate file is closed as always";
  EXPECT_EQ(settings().typeahead, 50);
  EXPECT_TRUE(settings().cancel);
  EXPECT_EQ(memvarFind("LEFT"), nullptr);
  EXPECT_EQ(keyQueued(), 0);
  EXPECT_FALSE(keySetSource({}));
  EXPECT_FALSE(keySetMouseSource({}));
  EXPECT_EQ(scrRows(), kScreenDefaultRows);
  EXPECT_EQ(scrCols(), kScreenDefaultCols);
  EXPECT_FALSE(scrSetRefreshSink({}));
  EXPECT_FALSE(errStreamSetSink({}));
  EXPECT_EQ(runOnCloseTables(nullptr), nullptr);
  EXPECT_FALSE(breakFlag().load());
  const LocalTime now = procLocalTime();
  const DbfDate today = dbfToday();
  EXPECT_EQ(today.year, now.year);
  EXPECT_EQ(SELECT(), 1);
  EXPECT_EQ(areaAt(3), nullptr);
  EXPECT_EQ(areaFirstFree(), 1);
  EXPECT_EQ(FERROR().integer(), 0);
  EXPECT_EQ(fsError(), 0);
  EXPECT_FALSE(fsSetCommitsSkipped(false));
  const FileHandle h = fsOpen(dir.file("t.dbf"), OPEN_READ);
  EXPECT_NE(h, kNoFile) << "no failure stays armed";
  if (h != kNoFile) fsClose(h);
  frame.reset();
}

}  // namespace
}  // namespace tav
