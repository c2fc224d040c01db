// The usage text's POSIX part: a terminal's keys and the signals' exit codes, last.
#include <gtest/gtest.h>

#include <string>

#include "convert/command_line.h"

namespace tav {
namespace {

TEST(CommandLinePosix, UsageNamesTheTerminalKeysAndTheSignals) {
  const std::string usage = cmdUsage();
  for (const char* needed :
       {"  Alt+C, Ctrl+C  cancel the run in a terminal", "With standard input not a terminal",
        "\n  129 ended by SIGHUP", "\n  130 ended by SIGINT", "\n  141 ended by SIGPIPE",
        "\n  143 ended by SIGTERM"}) {
    EXPECT_NE(usage.find(needed), std::string::npos) << needed;
  }
  EXPECT_TRUE(usage.ends_with("\n  143 ended by SIGTERM: likewise\n")) << usage;
  EXPECT_EQ(usage.find("console"), std::string::npos);
}

}  // namespace
}  // namespace tav
