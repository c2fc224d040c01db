// The usage text's Windows part: the console's keys, a batch file's input and output, the
// double-click, and no signal or exit code that Windows does not have.
#include <gtest/gtest.h>

#include <string>

#include "convert/command_line.h"

namespace tav {
namespace {

TEST(CommandLineWin32, UsageDescribesTheWindowsProgram) {
  const std::string usage = cmdUsage();
  for (const char* needed :
       {"  Alt+C          cancel the run (also Ctrl+Break)", "standard input not the console",
        "\"< keys.txt\" in a batch", "standard output not the console", "double-click"}) {
    EXPECT_NE(usage.find(needed), std::string::npos) << needed;
  }
  for (const char* absent : {"SIG", "terminal", "129", "143", "Alt+C, Ctrl+C"}) {
    EXPECT_EQ(usage.find(absent), std::string::npos) << absent;
  }
  EXPECT_TRUE(usage.ends_with("the output is one of the inputs\n"))
      << usage;
}

}  // namespace
}  // namespace tav
