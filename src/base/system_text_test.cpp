// Tests of the text the Windows calls take: names both ways, the long path form, console
// text and the command line's words.
#include "base/system_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tav {
namespace {

// Each row is checked in both directions, so a change to one converter that the other does not
// mirror fails here. For U+1F4DA the offset 0xF4DA splits into 0x3D and 0xDA, giving the units
// D83D DCDA, and the way back must rebuild the same four bytes.
TEST(SystemText, NamesGoToUtf16AndBackUnchanged) {
  const struct {
    const char* what;
    // A hex escape takes every hex digit after it, so a following "b" stands in a literal of its
    // own and a "d" is written as \x64.
    std::string utf8;
    std::u16string utf16;
  } cases[] = {
      {"empty", "", u""},
      {"ASCII", "data.txt", u"data.txt"},
      {"Chinese", "\xE6\x96\x87\xE7\x8C\xAE.txt", u"\u6587\u732E.txt"},
      {"Polish", "\xC5\x81\xC3\xB3\x64\xC5\xBA.txt", u"\u0141\u00F3d\u017A.txt"},
      {"a character past U+FFFF", "\xF0\x9F\x93\x9A", u"\U0001F4DA"},
      {"the last code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
      // Windows lets a name hold half a pair: kept as its code point's three bytes.
      {"a lone high surrogate",
       "a\xED\xA0\x80"
       "b",
       std::u16string{u'a', 0xD800, u'b'}},
      {"a lone low surrogate at the end", "a\xED\xBF\xBF", std::u16string{u'a', 0xDFFF}},
      {"a low half before a high half", "\xED\xB0\x80\xED\xA0\x80", std::u16string{0xDC00, 0xD800}},
  };
  for (const auto& c : cases) {
    const std::optional<std::u16string> wide = sysNameUtf16(c.utf8);
    // Ends the test at an empty result, since the next check dereferences it.
    ASSERT_TRUE(wide.has_value()) << c.what;
    EXPECT_EQ(*wide, c.utf16) << c.what;
    EXPECT_EQ(sysNameUtf8(c.utf16), c.utf8) << c.what;
  }
}

// The split pair shows why halves are refused: ED A0 BD gives D83D and ED B3 9A gives DCDA, the
// same units as F0 9F 93 9A, so two spellings would reach one file.
TEST(SystemText, BytesThatSpellNoNameAreRefusedNotGuessed) {
  const struct {
    const char* what;
    // A std::string with an explicit length of 7 keeps the bytes after the NUL; a plain C string
    // would end at "a" and pass as a valid name.
    std::string utf8;
  } cases[] = {
      {"an ANSI byte (Latin-1 e acute)", "caf\xE9.txt"},
      {"a stray continuation byte", "a\x80"},
      {"an overlong slash",
       "a\xC0\xAF"
       "b"},
      {"a cut sequence at the end", "a\xE6\x96"},
      {"a code point past U+10FFFF", "\xF4\x90\x80\x80"},
      {"a NUL byte that would end the name early", std::string("a\0b.txt", 7)},
      // One pair has one spelling, the four-byte one.
      {"a pair written as two halves", "\xED\xA0\xBD\xED\xB3\x9A"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(sysNameUtf16(c.utf8).has_value()) << c.what;
  }
}

// Unlike a name, console text is never refused. The two bytes of a cut sequence at the end are
// expected to give one U+FFFD, not one each.
TEST(SystemText, ConsoleTextShowsEveryValidCharacterAndMarksTheRest) {
  const struct {
    const char* what;
    std::string utf8;
    std::u16string shown;
  } cases[] = {
      {"a report line", "\xC3\x89t\xC3\xA9.txt: plain text", u"\u00C9t\u00E9.txt: plain text"},
      {"an invalid byte among valid ones", "a\xFF\xE6\x96\x87", u"a\uFFFD\u6587"},
      {"a cut sequence at the end", "ok\xE6\x96", u"ok\uFFFD"},
      {"a pair", "\xF0\x9F\x93\x9A", u"\U0001F4DA"},
      {"empty", "", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(sysTextUtf16(c.utf8), c.shown) << c.what;
}

TEST(SystemText, FullPathsTakeTheLongFormOthersStayAsTheyAre) {
  // 319 characters in all, beyond the classic 260-character limit; only the string is compared, so
  // no such file has to exist.
  const std::u16string deep = u"C:\\Users\\ana\\" + std::u16string(300, u'x') + u"\\a.txt";
  const struct {
    const char* what;
    std::u16string path;
    // Equal to the path where no prefix may be added: "C:data.txt" has no backslash after the
    // colon, and three leading backslashes leave the server name empty.
    std::u16string longForm;
  } cases[] = {
      {"a drive path", u"C:\\work\\data.txt", u"\\\\?\\C:\\work\\data.txt"},
      {"a drive's root", u"d:\\", u"\\\\?\\d:\\"},
      {"a path of 300 and more characters", deep, u"\\\\?\\" + deep},
      {"a network share", u"\\\\server\\share\\a.txt", u"\\\\?\\UNC\\server\\share\\a.txt"},
      {"already in the long form", u"\\\\?\\C:\\a.txt", u"\\\\?\\C:\\a.txt"},
      {"already a long network path", u"\\\\?\\UNC\\s\\x\\a", u"\\\\?\\UNC\\s\\x\\a"},
      {"a device", u"\\\\.\\NUL", u"\\\\.\\NUL"},
      {"a relative name", u"data.txt", u"data.txt"},
      {"a drive-relative name", u"C:data.txt", u"C:data.txt"},
      {"a path from the drive's root", u"\\work\\a.txt", u"\\work\\a.txt"},
      {"three backslashes", u"\\\\\\x", u"\\\\\\x"},
      {"not a drive letter", u"1:\\a", u"1:\\a"},
      {"empty", u"", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(sysLongPath(c.path), c.longForm) << c.what;
}

// Backslashes before a quote are halved: three give one and a literal quote, while two give one
// and let the quote open a part, so the blank in "b c" stays in the word.
TEST(SystemText, CommandLinesSplitAsTheRunTimeSplitsThem) {
  using Words = std::vector<std::string>;
  const struct {
    const char* line;
    // Never empty: the program's name is pushed even for an empty line, which gives one empty
    // word. An empty pair of quotes later on also counts as a word.
    Words words;
  } cases[] = {
      {"tavrin.exe", {"tavrin.exe"}},
      {"tavrin --plain *.txt", {"tavrin", "--plain", "*.txt"}},
      {"tavrin  \t a   b  ", {"tavrin", "a", "b"}},
      {"\"C:\\Program Files\\tavrin.exe\" x", {"C:\\Program Files\\tavrin.exe", "x"}},
      // The program's name takes no escapes: its backslash before a quote is itself.
      {"\"C:\\dir\\\"x y", {"C:\\dir\\x", "y"}},
      {"t \"\xE6\x96\x87\xE7\x8C\xAE \xC5\x81\xC3\xB3\x64\xC5\xBA\\a.txt\"",
       {"t", "\xE6\x96\x87\xE7\x8C\xAE \xC5\x81\xC3\xB3\x64\xC5\xBA\\a.txt"}},
      {"t \"\"", {"t", ""}},
      {"t a\"b c\"d", {"t", "ab cd"}},
      {"t \"a \"\"b\"\" c\"", {"t", "a \"b\" c"}},
      {"t a\\\\b", {"t", "a\\\\b"}},
      {"t a\\\"b", {"t", "a\"b"}},
      {"t a\\\\\"b c\"", {"t", "a\\b c"}},
      {"t a\\\\\\\"b", {"t", "a\\\"b"}},
      {"t \"C:\\my dir\\\\\" next", {"t", "C:\\my dir\\", "next"}},
      {"t \"unclosed quote", {"t", "unclosed quote"}},
      {"", {""}},
  };
  for (const auto& c : cases) EXPECT_EQ(sysCommandWords(c.line), c.words) << c.line;
}

}  // namespace
}  // namespace tav
