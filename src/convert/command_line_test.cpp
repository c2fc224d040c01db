// The command line's decisions: which words run the conversion, answer, or are refused.
#include "convert/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tav {
namespace {

TEST(CommandLine, Decisions) {
  enum Kind { kConvert, kUsage, kVersion, kRefused };
  struct Case {
    std::vector<std::string_view> words;
    Kind kind;
    std::string_view refusedWord;  // as the complaint names it
  };
  const Case cases[] = {
      {{}, kConvert, ""},
      {{"--help"}, kUsage, ""},
      {{"-h"}, kUsage, ""},
      {{"--version"}, kVersion, ""},
      {{"--help", "--version"}, kUsage, ""},
      {{"--version", "-h"}, kVersion, ""},
      {{"data.txt"}, kRefused, "data.txt"},
      {{"other.txt"}, kRefused, "other.txt"},
      {{""}, kRefused, ""},
      {{"--HELP"}, kRefused, "--HELP"},
      {{"-help"}, kRefused, "-help"},
      {{"--help=1"}, kRefused, "--help=1"},
      {{"--"}, kRefused, "--"},
      {{"-hv"}, kRefused, "-hv"},
      {{"--version", "x"}, kRefused, "x"},
      {{"a", "b"}, kRefused, "a"},
      {{std::string_view("\x1b[2J\ttab\x7f", 9)}, kRefused, "\\x1B[2J\\x09tab\\x7F"},
      {{"na\xefve"}, kRefused, "na\xefve"},
  };
  for (const Case& c : cases) {
    std::string name;
    for (const auto w : c.words) name += "[" + std::string(w) + "]";
    SCOPED_TRACE(name);
    const CommandAnswer a = cmdDecide(c.words);
    EXPECT_EQ(a.convert, c.kind == kConvert);
    switch (c.kind) {
      case kConvert:
        EXPECT_EQ(a.out + a.err, "");
        break;
      case kUsage:
        EXPECT_EQ(a.exitCode, 0);
        EXPECT_EQ(a.out, cmdUsage());
        EXPECT_EQ(a.err, "");
        break;
      case kVersion:
        EXPECT_EQ(a.exitCode, 0);
        EXPECT_EQ(a.out, cmdVersion());
        EXPECT_EQ(a.err, "");
        break;
      case kRefused:
        EXPECT_EQ(a.exitCode, kExitUsage);
        EXPECT_EQ(a.out, "");
        EXPECT_EQ(a.err, "tavrin: unknown argument '" + std::string(c.refusedWord) +
                             "'; 'tavrin --help' shows the usage\n");
        break;
    }
  }
}

// The usage text names what a user needs on every system and fits an 80-column
// terminal; command_line_*_test.cpp check each system's own part.
TEST(CommandLine, UsageText) {
  const std::string usage = cmdUsage();
  EXPECT_TRUE(usage.starts_with("Usage: tavrin [--help | --version]\n"));
  for (const char* needed :
       {"data.txt", "wos.txt", "ti.txt, so.txt, au.txt", "Alt+C", "Ctrl+Break", "--version",
        "-h, --help", "\nKeys:\n", "\n  q, r, d        answer an error alert", "ESC c is Alt+C",
        "\nExit codes:\n  0   the conversion ended", "\n  1   Quit",
        "\n  2   the command line was not understood; nothing was done\n"}) {
    EXPECT_NE(usage.find(needed), std::string::npos) << needed;
  }
  std::size_t at = 0;
  for (std::size_t end; (end = usage.find('\n', at)) != std::string::npos; at = end + 1) {
    EXPECT_LE(end - at, 79u) << usage.substr(at, end - at);
    if (end > at) {
      EXPECT_NE(usage[end - 1], ' ') << "trailing blank: " << usage.substr(at, end - at);
    }
  }
  EXPECT_EQ(at, usage.size());
}

TEST(CommandLine, VersionLine) {
  const std::string v = cmdVersion();
  EXPECT_TRUE(v.starts_with("tavrin ")) << v;
  EXPECT_TRUE(v.ends_with("\n")) << v;
  // Three dot-separated numbers, as the build's project version has them.
  const std::string number = v.substr(7, v.size() - 8);
  int dots = 0;
  for (const char c : number) {
    if (c == '.') {
      ++dots;
    } else {
      EXPECT_TRUE(c >= '0' && c <= '9') << v;
    }
  }
  EXPECT_EQ(dots, 2) << v;
}

}  // namespace
}  // namespace tav
