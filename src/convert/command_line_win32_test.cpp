// The usage text's Windows part: the console's keys, a batch file's input and output, the
// double-click, the codes of the complete records ended by a console event, and no signal.
#include <gtest/gtest.h>

#include <string>

#include "convert/command_line.h"

namespace tav {
namespace {

TEST(CommandLineWin32, UsageDescribesTheWindowsProgram) {
  const std::string usage = cmdUsage();
  for (const char* needed :
       {"  Alt+C          cancel the run (also Ctrl+Break)", "standard input not the console",
        "\"< keys.txt\" in a batch", "standard output not the console", "double-click",
        "redirected to a file or pipe it is UTF-8"}) {
    EXPECT_NE(usage.find(needed), std::string::npos) << needed;
  }
  for (const char* absent : {"SIG", "terminal", "Alt+C, Ctrl+C"}) {
    EXPECT_EQ(usage.find(absent), std::string::npos) << absent;
  }
}

TEST(CommandLineWin32, UsageListsTheCodesOfTheRecordsEndedByTheConsole) {
  const std::string usage = cmdUsage();
  const std::string codes = usage.substr(usage.find("\nExit codes:\n"));
  // In the order of the code, each after those of every system, as the POSIX program's.
  std::size_t at = codes.find("\n  2   ");
  for (const char* line : {"\n  129 records: ended by closing the console once the output file",
                           "\n  130 records: ended by Ctrl+C or Ctrl+Break: likewise\n",
                           "\n  143 records: ended by log-off or shut-down: likewise\n"}) {
    const std::size_t found = codes.find(line);
    ASSERT_NE(found, std::string::npos) << line << "\n" << codes;
    EXPECT_GT(found, at) << line;
    at = found;
  }
  EXPECT_TRUE(usage.ends_with("shut-down: likewise\n")) << usage;
}

}  // namespace
}  // namespace tav
