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

}  // namespace
}  // namespace tav
