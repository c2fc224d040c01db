// Tests of line output as plain text: line breaks, own lines and the last line's end.
#include "console/plain_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace tav {
namespace {

struct Piece {
  std::string_view text;
  bool ownLine;
};

struct PlainCase {
  const char* name;
  std::vector<Piece> pieces;
  std::string_view lf;    // every piece's bytes and the finish, with "\n" breaks
  std::string_view crlf;  // the same with "\r\n" breaks
};

std::string run(std::string_view lineBreak, const std::vector<Piece>& pieces) {
  PlainText plain(lineBreak);
  std::string out;
  for (const Piece& p : pieces) out += plain.take(p.text, p.ownLine);
  return out + plain.finish();
}

TEST(PlainTextTest, LineBreaksOwnLinesAndTheLastLine) {
  const PlainCase cases[] = {
      {"prompt, key, block on its own line",
       {{"\r\nPrompt...", false}, {"x", false}, {"Error;\r\nQuit (q)\n", true}},
       "\nPrompt...x\nError;\nQuit (q)\n",
       "\r\nPrompt...x\r\nError;\r\nQuit (q)\r\n"},
      {"own line at a line's start adds nothing; a lone CR stays",
       {{"a\r\n", false}, {"a\rb\r\n", true}, {"open", false}},
       "a\na\rb\nopen\n",
       "a\r\na\rb\r\nopen\r\n"},
      {"nothing written: no line to end", {{"", true}, {"", false}}, "", ""},
      {"a CR at a piece's end is no break", {{"one\r", false}}, "one\r\n", "one\r\r\n"},
  };
  for (const PlainCase& c : cases) {
    EXPECT_EQ(run("\n", c.pieces), c.lf) << c.name;
    EXPECT_EQ(run("\r\n", c.pieces), c.crlf) << c.name;
  }
}

TEST(PlainTextTest, FinishEndsTheLineOnce) {
  PlainText plain("\r\n");
  EXPECT_EQ(plain.take("done"), "done");
  EXPECT_EQ(plain.finish(), "\r\n");
  EXPECT_EQ(plain.finish(), "");
  EXPECT_EQ(plain.take("next", true), "next");  // the finish left it at a line's start
}

TEST(PlainWrap, CutsAtTheLastBlankThatFitsAndNeverMidWord) {
  using Lines = std::vector<std::string>;
  const struct {
    const char* what;
    std::string line;
    int width;
    Lines lines;
  } cases[] = {
      {"fits", "Converted 3 records.", 20, {"Converted 3 records."}},
      {"one past the width, at a blank", "aaa bbb", 6, {"aaa", "bbb"}},
      {"the blank right after the width", "aaaaaa bbb", 6, {"aaaaaa", "bbb"}},
      {"the word that crosses the edge goes down whole", "aa bbbb cc", 5, {"aa", "bbbb", "cc"}},
      {"a word longer than the width is cut", "abcdefgh ij", 3, {"abc", "def", "gh", "ij"}},
      {"characters, not bytes, are counted",
       "\xC5\x81\xC3\xB3"
       "d\xC5\xBA \xC3\xA9t\xC3\xA9",
       4,
       {"\xC5\x81\xC3\xB3"
        "d\xC5\xBA",
        "\xC3\xA9t\xC3\xA9"}},
      {"empty", "", 10, {""}},
      {"no width", "a b", 0, {"a b"}},
  };
  for (const auto& c : cases) EXPECT_EQ(plainWrapAtBlanks(c.line, c.width), c.lines) << c.what;
  // The closing line of a run with cuts, in an 80-column window (79 leave the cursor on
  // the line): every piece ends at a word's end.
  const std::string summary =
      "Converted 1,403 records into ti.txt, so.txt, au.txt and wos.txt; cut to fit their "
      "columns: 12 titles and 3 author strings (tavrin --plain keeps complete records).";
  std::string joined;
  for (const std::string& l : plainWrapAtBlanks(summary, 79)) {
    EXPECT_LE(l.size(), 79u) << l;
    joined += (joined.empty() ? "" : " ") + l;
  }
  EXPECT_EQ(joined, summary);
}

}  // namespace
}  // namespace tav
