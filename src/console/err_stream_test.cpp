// Tests of the error stream: the order of refresh and write, and the screen afterwards.
#include "console/err_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/screen.h"
#include "console/test_console.h"

namespace tav {
namespace {

using testing::ConsoleTest;
using Rows = std::vector<std::string>;

class ErrStreamTest : public ConsoleTest {};

TEST_F(ErrStreamTest, RefreshesFirstThenTheScreenFollowsTheBytes) {
  std::vector<std::string> events;
  ScopedHook refreshes(scrSetRefreshSink, [&](const RefreshView& v) {
    // A view whose top lies below its bottom carries no changed cells, so the two kinds of refresh
    // get different names.
    events.push_back(v.top <= v.bottom ? "refresh changes" : "refresh");
  });
  ScopedHook stream(errStreamSetSink, [&](std::string_view bytes) {
    events.push_back("write " + std::string(bytes));
  });
  scrWrite("ab");
  events.clear();
  scrPutText(5, 0, "pending", 0x07);
  errStreamWrite("\r\nError X\r\nnext");
  // Only a minimum is asked for, since bringing the screen in step after the write may refresh
  // again.
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events[0], "refresh changes");
  EXPECT_EQ(events[1], "write \r\nError X\r\nnext");
  // The cursor stood after "ab" on row 0, so the two line ends put "next" on row 2, columns 0 to
  // 3.
  EXPECT_EQ(rows(0, 2), (Rows{"ab", "Error X", "next"}));
  EXPECT_EQ(scrCursorRow(), 2);
  EXPECT_EQ(scrCursorCol(), 4);

  events.clear();
  errStreamWrite("");
  EXPECT_TRUE(events.empty());
}

}  // namespace
}  // namespace tav
