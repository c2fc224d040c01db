// The key decoder: byte sequences to key codes, split reads, the lone-Esc pause, mouse.
#include "console/key_decode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tav {
namespace {

// Feeds each chunk at the given time and returns the codes decoded so far.
std::vector<int> codesOf(KeyDecoder& d) {
  // Taking empties the decoder's queue, so a second call on the same decoder gives just the codes
  // decoded since the first. LoneEscAfterThePause relies on this to see 27 and later 24 by
  // themselves.
  std::vector<int> codes;
  while (d.ready()) codes.push_back(d.take().code);
  return codes;
}

// Without finish, the bytes of an incomplete sequence stay in the decoder and are missing from the
// result: "x\x1b" gives 'x' alone, while "\x1b" with finish gives 27.
std::vector<int> decode(const std::vector<std::string>& chunks, bool finish = false) {
  KeyDecoder d;
  std::int64_t t = 0;
  // The chunks come 1 ms apart, well inside kKeyEscWaitMs, and no flush is called, so what a row
  // tests is where the reads are split and not their timing.
  for (const std::string& c : chunks) d.feed(c, t++);
  if (finish) d.finish();
  return codesOf(d);
}

using Codes = std::vector<int>;

// Each string in chunks is one feed call, so a sequence cut over several strings stands for one
// that arrived in several reads.
struct Case {
  const char* name;
  std::vector<std::string> chunks;
  Codes codes;
};

TEST(KeyDecode, SequencesToCodes) {
  // Some rows write ESC as the octal \033 because a hex escape takes every hex digit after it:
  // "\x1bc" would be one escape, not ESC and 'c'. An octal escape ends after three digits, so
  // "\0331" is ESC and '1', and "\303A" is the byte C3 and 'A'. The NUL row builds its string by
  // length, since a literal would end at the zero byte.
  const Case cases[] = {
      {"letter", {"a"}, {'a'}},
      {"cr", {"\r"}, {13}},
      {"lf", {"\n"}, {13}},
      {"crlf is one enter", {"\r\n"}, {13}},
      {"crlf split", {"\r", "\n"}, {13}},
      {"two cr", {"\r\r"}, {13, 13}},
      {"two lf", {"\n\n"}, {13, 13}},
      {"del is backspace", {"\x7f"}, {8}},
      {"ctrl h is backspace", {"\b"}, {8}},
      {"tab", {"\t"}, {9}},
      {"ctrl c", {"\x03"}, {3}},
      {"ctrl a, ctrl z", {"\x01\x1a"}, {1, 26}},
      {"nul gives nothing", {std::string(1, '\0')}, {}},
      {"up", {"\x1b[A"}, {5}},
      {"down", {"\x1b[B"}, {24}},
      {"right", {"\x1b[C"}, {4}},
      {"left", {"\x1b[D"}, {19}},
      {"app mode arrows", {"\x1bOA\x1bOD"}, {5, 19}},
      {"ctrl up is up", {"\x1b[1;5A"}, {5}},
      {"home end", {"\x1b[H\x1b[F"}, {1, 6}},
      {"home end ss3", {"\x1bOH\x1bOF"}, {1, 6}},
      {"home end tilde", {"\x1b[1~\x1b[4~\x1b[7~\x1b[8~"}, {1, 6, 1, 6}},
      {"ins del pgup pgdn", {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~"}, {22, 7, 18, 3}},
      {"f1-f4 ss3", {"\x1bOP\x1bOQ\x1bOR\x1bOS"}, {28, -1, -2, -3}},
      {"f1-f5 tilde", {"\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~"}, {28, -1, -2, -3, -4}},
      {"f6-f10", {"\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~"}, {-5, -6, -7, -8, -9}},
      {"f11 f12", {"\x1b[23~\x1b[24~"}, {-40, -41}},
      {"console f1 f5", {"\x1b[[A\x1b[[E"}, {28, -4}},
      {"shift tab", {"\x1b[Z"}, {271}},
      {"alt c", {"\033c", "\033C"}, {302, 302}},
      {"alt d", {"\033d\033D"}, {288, 288}},
      {"alt digit drops alt", {"\0331"}, {'1'}},
      {"esc esc seq", {"\x1b\x1b[A"}, {27, 5}},
      {"esc then enter", {"\x1b\r"}, {27, 13}},
      {"paste brackets ignored", {"\x1b[200~ab\x1b[201~"}, {'a', 'b'}},
      {"unknown csi ignored", {"\x1b[99x!"}, {'!'}},
      {"csi split", {"\x1b", "[", "1", "5~"}, {-4}},
      {"ss3 split", {"\x1bO", "P"}, {28}},
      {"utf8 e acute", {"\xC3\xA9"}, {0x82}},
      {"utf8 o umlaut", {"\xC3\x96"}, {0x99}},
      {"utf8 full block", {"\xE2\x96\x88"}, {0xDB}},
      {"utf8 smiley is ctrl a", {"\xE2\x98\xBA"}, {1}},
      {"utf8 split", {"\xE2", "\x96", "\x88"}, {0xDB}},
      {"utf8 not in table", {"\xE2\x82\xAC"}, {'?'}},
      {"utf8 below 256 not in table", {"\xC2\xA9"}, {0xA9}},
      {"stray byte passes", {"\xFF"}, {0xFF}},
      {"broken utf8", {"\303A"}, {0xC3, 'A'}},
      {"overlong", {"\xE0\x80\x80"}, {0xE0, 0x80, 0x80}},
      {"incomplete waits", {"x\x1b"}, {'x'}},
      {"incomplete csi waits", {"\x1b[1"}, {}},
      {"incomplete utf8 waits", {"\xE2\x96"}, {}},
  };
  // Each row gets a new decoder, so a remembered CR or a waiting byte cannot leak into the next
  // row.
  for (const Case& c : cases) EXPECT_EQ(decode(c.chunks), c.codes) << c.name;
}

TEST(KeyDecode, FinishTakesWaitingBytesAsTyped) {
  // A sequence that finish cuts short falls back to its bytes as single keys, so ESC [ 1 gives 27,
  // '[' and '1'. ESC O is the exception: it is also a complete Alt+O, 256 plus scan code 24, or
  // 280.
  const Case cases[] = {
      {"lone esc", {"\x1b"}, {27}},
      {"esc O is alt o", {"\x1bO"}, {256 + 24}},
      {"broken csi", {"\x1b[1"}, {27, '[', '1'}},
      {"broken console f key", {"\x1b[["}, {27, '[', '['}},
      {"broken utf8", {"\xE2\x96"}, {0xE2, 0x96}},
      {"complete stays", {"\x1b[A"}, {5}},
  };
  for (const Case& c : cases) EXPECT_EQ(decode(c.chunks, true), c.codes) << c.name;
}

TEST(KeyDecode, CtrlCIsToldFromPageDown) {
  KeyDecoder d;
  // Both keys have code 3, so the flag alone separates them. The last two bytes show that an ESC
  // just before byte 3 becomes its own key and does not take the Ctrl+C mark away.
  d.feed("\x1b[6~\x03\x1b\x03", 0);
  d.finish();
  std::vector<std::pair<int, bool>> got;
  while (d.ready()) {
    const DecodedKey k = d.take();
    got.emplace_back(k.code, k.ctrlC);
  }
  EXPECT_EQ(got,
            (std::vector<std::pair<int, bool>>{{3, false}, {3, true}, {27, false}, {3, true}}));
}

TEST(KeyDecode, LoneEscAfterThePause) {
  KeyDecoder d;
  d.feed("\x1b", 1000);
  // At 1049 the Esc has waited 49 ms and must stay; at 1050 the full wait has passed and it is
  // decoded, so the limit itself counts as stale.
  d.flush(1000 + kKeyEscWaitMs - 1);
  EXPECT_FALSE(d.ready());
  EXPECT_TRUE(d.waiting());
  d.flush(1000 + kKeyEscWaitMs);
  EXPECT_EQ(codesOf(d), Codes{27});
  EXPECT_FALSE(d.waiting());

  // Each byte restarts the pause: a slow sequence is still one key.
  d.feed("\x1b", 2000);
  // The flush at 2080 comes 80 ms after the ESC but 40 ms after this byte, so the sequence still
  // waits.
  d.feed("[", 2040);
  d.flush(2080);
  EXPECT_FALSE(d.ready());
  // This byte comes 80 ms after the last one and still completes the arrow key: feed does not
  // expire waiting bytes, flush does.
  d.feed("B", 2120);
  EXPECT_EQ(codesOf(d), Codes{24});

  // Nothing waiting: a flush decodes nothing.
  d.flush(9000);
  EXPECT_FALSE(d.ready());
}

TEST(KeyDecode, MouseReports) {
  // A report gives button, column and row counted from 1, while DecodedKey holds row before column
  // counted from 0, so 0;10;5 becomes row 4, column 9. The final M is a press and m a release. In
  // the button number, 16 is Ctrl, 32 is motion and 64 the wheel: 35 is 32 + 3, a move with no
  // button held. The X10 form sends each value as one byte with 32 added, and its release does not
  // say which button, so it is taken as the left one.
  const struct {
    const char* name;
    std::string bytes;
    DecodedKey key;
  } cases[] = {
      {"left down", "\x1b[<0;10;5M", {1002, 4, 9}},
      {"left up", "\x1b[<0;10;5m", {1003, 4, 9}},
      {"right down", "\x1b[<2;1;1M", {1004, 0, 0}},
      {"right up", "\x1b[<2;80;25m", {1005, 24, 79}},
      {"ctrl left down", "\x1b[<16;2;3M", {1002, 2, 1}},
      {"move", "\x1b[<35;4;2M", {1001, 1, 3}},
      {"wheel forward", "\x1b[<64;3;3M", {1014, 2, 2}},
      {"wheel back", "\x1b[<65;3;3M", {1015, 2, 2}},
      {"x10 left down",
       std::string("\x1b[M") + char(32) + char(33 + 9) + char(33 + 4),
       {1002, 4, 9}},
      {"x10 release", std::string("\x1b[M") + char(35) + char(33) + char(33), {1003, 0, 0}},
  };
  for (const auto& c : cases) {
    KeyDecoder d;
    d.feed(c.bytes, 0);
    ASSERT_TRUE(d.ready()) << c.name;
    const DecodedKey k = d.take();
    EXPECT_EQ(k.code, c.key.code) << c.name;
    EXPECT_EQ(k.row, c.key.row) << c.name;
    EXPECT_EQ(k.col, c.key.col) << c.name;
    // One report must give exactly one key, with none of its bytes left over as typed characters.
    EXPECT_FALSE(d.ready()) << c.name;
  }
  // The middle button has no code, and a broken report gives nothing: in the X10 form, a
  // cell byte below 33 (the cell before the first) breaks it too.
  EXPECT_EQ(decode({"\x1b[<1;1;1M\x1b[<1;1;1;9M\x1b[<0;1M"}), Codes{});
  // The first report has column byte 32 and the second has a line feed, 10, as its row byte. The
  // empty result also shows that a broken report is used up whole: the line feed does not come out
  // as Enter.
  EXPECT_EQ(decode({std::string("\x1b[M") + char(32) + char(32) + char(33),
                    std::string("\x1b[M") + char(32) + char(33) + "\n"}),
            Codes{});
}

TEST(KeyDecode, AltLetters) {
  EXPECT_EQ(keyAltLetter('c'), 302);
  EXPECT_EQ(keyAltLetter('D'), 288);
  EXPECT_EQ(keyAltLetter('q'), 272);
  EXPECT_EQ(keyAltLetter('m'), 306);
  EXPECT_EQ(keyAltLetter('1'), 0);
  // '[' follows 'Z' directly in ASCII, so this checks the upper edge of the letter range.
  EXPECT_EQ(keyAltLetter('['), 0);
}

// Keys from a file: a line "cancel" is Alt+C (302), line end and all; anything else,
// and the same letters on a terminal, stay the keys they are.
TEST(KeyDecode, WrittenCancelLineInPipedKeys) {
  const int kAltC = keyAltLetter('c');
  // Each row runs twice, with and without readWrittenKeys, so the same bytes show both what the
  // mode changes and what it leaves alone.
  const struct {
    const char* name;
    std::vector<std::string> chunks;
    Codes piped;
    Codes terminal;
  } cases[] = {
      {"cancel and LF", {"cancel\n"}, {kAltC}, {'c', 'a', 'n', 'c', 'e', 'l', 13}},
      {"after a first key, CR LF ends", {"x\r\ncancel\r\n"}, {'x', 13, kAltC},
       {'x', 13, 'c', 'a', 'n', 'c', 'e', 'l', 13}},
      {"CR and its LF in two reads", {"Cancel\r", "\nq"}, {kAltC, 'q'},
       {'C', 'a', 'n', 'c', 'e', 'l', 13, 'q'}},
      {"split across reads", {"can", "cel", "\n"}, {kAltC}, {'c', 'a', 'n', 'c', 'e', 'l', 13}},
      {"at the input's end without a line end", {"cancel"}, {kAltC},
       {'c', 'a', 'n', 'c', 'e', 'l'}},
      {"not alone on its line", {"cancel d\n"}, {'c', 'a', 'n', 'c', 'e', 'l', ' ', 'd', 13},
       {'c', 'a', 'n', 'c', 'e', 'l', ' ', 'd', 13}},
      {"not at a line's start", {"xcancel\n"}, {'x', 'c', 'a', 'n', 'c', 'e', 'l', 13},
       {'x', 'c', 'a', 'n', 'c', 'e', 'l', 13}},
      {"a shorter word", {"can\n"}, {'c', 'a', 'n', 13}, {'c', 'a', 'n', 13}},
      {"a lone c answers as ever", {"c"}, {'c'}, {'c'}},
      {"ESC c still works", {"\x1b" "c"}, {kAltC}, {kAltC}},
  };
  for (const auto& c : cases) {
    for (const bool piped : {true, false}) {
      KeyDecoder d;
      // The mode holds from the call on, so it must be set before the first chunk is fed.
      if (piped) d.readWrittenKeys();
      std::int64_t t = 0;
      for (const std::string& chunk : c.chunks) d.feed(chunk, t++);
      // The row without a line end needs this: until the input is known to be over, more letters
      // could still follow "cancel" on its line.
      d.finish();
      EXPECT_EQ(codesOf(d), piped ? c.piped : c.terminal) << c.name << (piped ? " piped" : "");
    }
  }
  // Until the line is known, its first letters wait, as an unfinished sequence does.
  KeyDecoder d;
  d.readWrittenKeys();
  // "canc" can still grow into "cancel", so no letter is given out yet; in the "can" row above,
  // the line feed rules the word out and the letters come out as typed.
  d.feed("canc", 0);
  EXPECT_FALSE(d.ready());
  EXPECT_TRUE(d.waiting());
}

}  // namespace
}  // namespace tav
