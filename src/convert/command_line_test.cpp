// The command line's decisions: which words run the conversion, answer, choose the
// complete-records mode, or are refused.
#include "convert/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/test_temp_dir.h"

namespace tav {
namespace {

TEST(CommandLine, Decisions) {
  // kRecords only states that a request was made; what the request holds is checked in
  // RecordsRequests.
  enum Kind { kConvert, kUsage, kVersion, kRecords, kRefused };
  struct Case {
    std::vector<std::string_view> words;
    Kind kind;
    // The text expected between the quotes, after textShownName has made control bytes visible, so
    // it can differ from the word passed in.
    std::string_view refusedWord;  // as the complaint names it
  };
  // The rows with several answer options show that the first one decides, and those mixing in
  // another word that the other word is refused. The two rows with unusual bytes start with "-"
  // because without it they would be taken as exports. They show that control bytes are escaped
  // while the byte EF passes unchanged.
  const Case cases[] = {
      {{}, kConvert, ""},
      {{"--help"}, kUsage, ""},
      {{"-h"}, kUsage, ""},
      {{"--version"}, kVersion, ""},
      {{"--help", "--version"}, kUsage, ""},
      {{"--version", "-h"}, kVersion, ""},
      {{"data.txt"}, kRecords, ""},
      {{"other.txt"}, kRecords, ""},
      {{"--help", "data.txt"}, kRefused, "data.txt"},
      {{""}, kRefused, ""},
      {{"--HELP"}, kRefused, "--HELP"},
      {{"-help"}, kRefused, "-help"},
      {{"--help=1"}, kRefused, "--help=1"},
      {{"--"}, kRefused, "--"},
      {{"-hv"}, kRefused, "-hv"},
      {{"--version", "x"}, kRefused, "x"},
      {{"a", "b"}, kRecords, ""},
      {{std::string_view("-\x1b[2J\ttab\x7f", 10)}, kRefused, "-\\e[2J\\ttab\\x7F"},
      {{"-na\xefve"}, kRefused, "-na\xefve"},
  };
  for (const Case& c : cases) {
    std::string name;
    // Brackets keep an empty word visible in the trace, as "[]", and show where one word ends and
    // the next begins.
    for (const auto w : c.words) name += "[" + std::string(w) + "]";
    SCOPED_TRACE(name);
    const CommandAnswer a = cmdDecide(c.words);
    // These two hold for every kind, so a row cannot both convert and carry a request.
    EXPECT_EQ(a.convert, c.kind == kConvert);
    EXPECT_EQ(a.records.has_value(), c.kind == kRecords);
    switch (c.kind) {
      case kRecords:
        EXPECT_EQ(a.exitCode, 0);
        // Joining the two texts checks with one comparison that both are empty.
        EXPECT_EQ(a.out + a.err, "");
        break;
      case kConvert:
        EXPECT_EQ(a.out + a.err, "");
        break;
      case kUsage:
        EXPECT_EQ(a.exitCode, 0);
        // Compared with the function's own result, so this row proves only the choice; the content
        // is checked in UsageText.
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
        // The whole line is compared, so a change to the wording in refused or unknownWord must be
        // made here too.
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
  // A leading newline in a needle ties it to the start of a line. The entries for the exit codes
  // also fix the padding that appendExitCode gives them: "  0   " before the meaning.
  for (const char* needed :
       {"data.txt", "wos.txt", "ti.txt, so.txt, au.txt", "Alt+C", "Ctrl+Break", "--version",
        "-h, --help", "\nKeys:\n", "\n  q, r, d        answer an error alert", "ESC c is Alt+C",
        "a line that reads cancel", "\nExit codes:\n  0   the conversion ended", "\n  1   Quit",
        "\n  2   the command line was not understood; nothing was done;"}) {
    EXPECT_NE(usage.find(needed), std::string::npos) << needed;
  }
  for (const char* records :
       {"tavrin --plain [-o FILE] [--keep-duplicates] [--dropped FILE]\n", "tavrin --tab ",
        "tavrin --check [FILTER...] [EXPORT...]", "tavrin EXPORT...", "--keep-duplicates",
        "records.txt", "records-tab.txt", "--years SPAN", "--type LIST", "--language LIST",
        "--with TAGS", "--dropped FILE     list each record not written"}) {
    EXPECT_NE(usage.find(records), std::string::npos) << records;
  }
  std::size_t at = 0;
  // Each pass takes one line, from at up to its newline, and then sets at to the character behind
  // it.
  for (std::size_t end; (end = usage.find('\n', at)) != std::string::npos; at = end + 1) {
    EXPECT_LE(end - at, 79u) << usage.substr(at, end - at);
    // An empty line has no last character: end - 1 would be the newline before it, or wrap around
    // at the very start of the text.
    if (end > at) {
      EXPECT_NE(usage[end - 1], ' ') << "trailing blank: " << usage.substr(at, end - at);
    }
  }
  // The loop stops behind the last newline, so equality means that the text ends with one and no
  // line escaped the checks.
  EXPECT_EQ(at, usage.size());
}

// What the complete-records mode is asked to do, and the words it refuses.
TEST(CommandLine, RecordsRequests) {
  using M = RecordsMode;
  struct Case {
    std::vector<std::string_view> words;
    M mode;
    std::vector<std::string> inputs;
    std::string output;
    bool keep;
  };
  // "in/a.txt" appears with and without an option: alone it puts the output into in/, while
  // --plain or --tab leaves it in the current folder. The backslash row expects the folder to be
  // found in a Windows path as well. With --check the expected output is empty, because
  // recordsAnswer clears the default name.
  const Case cases[] = {
      {{"a.txt"}, M::kPlain, {"a.txt"}, "records.txt", false},
      {{"a.txt", "b.txt"}, M::kPlain, {"a.txt", "b.txt"}, "records.txt", false},
      // Without an option the output goes beside the first export.
      {{"in/a.txt", "b.txt"}, M::kPlain, {"in/a.txt", "b.txt"}, "in/records.txt", false},
      {{"C:\\x\\savedrecs.txt"}, M::kPlain, {"C:\\x\\savedrecs.txt"}, "C:\\x\\records.txt", false},
      {{"--plain"}, M::kPlain, {"data.txt"}, "records.txt", false},
      {{"--plain", "in/a.txt"}, M::kPlain, {"in/a.txt"}, "records.txt", false},
      {{"--tab"}, M::kTab, {"data.txt"}, "records-tab.txt", false},
      {{"in/a.txt", "--tab"}, M::kTab, {"in/a.txt"}, "records-tab.txt", false},
      {{"--tab", "-o", "t.txt", "a", "b"}, M::kTab, {"a", "b"}, "t.txt", false},
      {{"-o", "-", "a"}, M::kPlain, {"a"}, "-", false},
      // "-" alone is standard input, as an export like any other.
      {{"--plain", "-o", "-", "-"}, M::kPlain, {"-"}, "-", false},
      {{"--tab", "a", "-"}, M::kTab, {"a", "-"}, "records-tab.txt", false},
      {{"-o", "out.txt"}, M::kPlain, {"data.txt"}, "out.txt", false},
      {{"--keep-duplicates", "a"}, M::kPlain, {"a"}, "records.txt", true},
      {{"--plain", "--plain", "a"}, M::kPlain, {"a"}, "records.txt", false},
      {{"--check"}, M::kCheck, {"data.txt"}, "", false},
      {{"--check", "a", "b", "--keep-duplicates"}, M::kCheck, {"a", "b"}, "", true},
  };
  for (const Case& c : cases) {
    std::string name;
    for (const auto w : c.words) name += "[" + std::string(w) + "]";
    SCOPED_TRACE(name);
    const CommandAnswer a = cmdDecide(c.words);
    // An assertion that ends the test, since the lines below read through the optional. The
    // complaint is printed to show why the words were refused.
    ASSERT_TRUE(a.records.has_value()) << a.err;
    EXPECT_FALSE(a.convert);
    EXPECT_EQ(a.records->mode, c.mode);
    EXPECT_EQ(a.records->inputs, c.inputs);
    EXPECT_EQ(a.records->output, c.output);
    EXPECT_EQ(a.records->keepDuplicates, c.keep);
    // None of the rows gives --dropped; the case with a list follows the loop.
    EXPECT_EQ(a.records->dropped, "");
  }
  // "d.csv" must be taken as the value of --dropped, which leaves "a" as the only input.
  const std::string_view listed[] = {"--tab", "--dropped", "d.csv", "a"};
  const CommandAnswer withList = cmdDecide(listed);
  ASSERT_TRUE(withList.records.has_value()) << withList.err;
  EXPECT_EQ(withList.records->dropped, "d.csv");
  EXPECT_EQ(withList.records->inputs, std::vector<std::string>{"a"});

  struct Refusal {
    std::vector<std::string_view> words;
    // Only the middle of the line; the loop below adds the program's name and the pointer to
    // --help.
    std::string_view complaint;
  };
  // The pairs of modes are named in the order given, not in a fixed one. "-o" fails both as the
  // last word and before an empty one, and a repeated option is refused even though each has a
  // value.
  const Refusal refusals[] = {
      {{"--plain", "--tab"}, "--plain and --tab cannot be given together"},
      {{"--check", "a", "--plain"}, "--check and --plain cannot be given together"},
      {{"-o"}, "-o needs a file name"},
      {{"a", "-o", ""}, "-o needs a file name"},
      {{"-o", "x", "-o", "y"}, "-o is given twice"},
      {{"--check", "-o", "x"}, "--check writes nothing, so -o cannot go with it"},
      {{"--check", "--dropped", "x"}, "--check writes nothing, so --dropped cannot go with it"},
      {{"a", "--dropped"}, "--dropped needs a file name"},
      {{"--dropped", "x", "--dropped", "y"}, "--dropped is given twice"},
      {{"a", "--tabs"}, "unknown argument '--tabs'"},
      {{"a", ""}, "unknown argument ''"},
  };
  for (const Refusal& r : refusals) {
    const CommandAnswer a = cmdDecide(r.words);
    // A refusal must carry no request, or a caller could run with words that were only partly
    // read.
    EXPECT_FALSE(a.records.has_value()) << r.complaint;
    EXPECT_EQ(a.exitCode, kExitUsage) << r.complaint;
    EXPECT_EQ(a.out, "");
    EXPECT_EQ(a.err, "tavrin: " + std::string(r.complaint) + "; 'tavrin --help' shows the usage\n");
  }
}

TEST(CommandLine, WildcardInputsExpandInNameOrder) {
  TestTempDir dir;
  for (const char* name : {"savedrecs(1).txt", "savedrecs.txt", "other.txt"}) dir.write(name, "x");
  // The folder's path is joined directly to the names below, so it has to end in a separator.
  const std::string d = dir.file("");
  std::vector<std::string> inputs = {d + "savedrecs*.txt", d + "other.txt", d + "none*.txt"};
  cmdExpandInputs(inputs);
  // "(" sorts before "." in ASCII, which puts savedrecs(1).txt ahead of savedrecs.txt. The pattern
  // without a match keeps its place at the end.
  EXPECT_EQ(inputs, (std::vector<std::string>{d + "savedrecs(1).txt", d + "savedrecs.txt",
                                              d + "other.txt", d + "none*.txt"}));
}

TEST(CommandLine, VersionLine) {
  const std::string v = cmdVersion();
  EXPECT_TRUE(v.starts_with("tavrin ")) << v;
  EXPECT_TRUE(v.ends_with("\n")) << v;
  // Three dot-separated numbers, as the build's project version has them.
  const std::string number = v.substr(7, v.size() - 8);
  // The cut above takes off the 7 characters of "tavrin " and the newline, 8 in all: a line such
  // as "tavrin 1.2.3\n" has 13 characters and leaves the 5 of "1.2.3".
  int dots = 0;
  for (const char c : number) {
    if (c == '.') {
      ++dots;
    } else {
      // Anything but digits and dots fails, so a suffix added to the project's version would break
      // this test.
      EXPECT_TRUE(c >= '0' && c <= '9') << v;
    }
  }
  EXPECT_EQ(dots, 2) << v;
}

}  // namespace
}  // namespace tav
