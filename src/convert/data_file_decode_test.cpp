// Tests of the data.txt decoder and the tag line's field list, on bytes alone.
#include "convert/data_file_decode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/convert_test_support.h"

namespace tav {
namespace {

using Names = std::vector<std::string>;

// Feeds the bytes in chunks of `chunk` (0: all at once) and finishes.
std::string decode(std::string_view in, std::size_t chunk, DataFileDecoder& d) {
  std::string out;
  // One past the size makes the loop feed the whole input once and keeps the step above 0 when the
  // input is empty; then feed() is not called at all and finish() alone runs.
  if (chunk == 0) chunk = in.size() + 1;
  for (std::size_t at = 0; at < in.size(); at += chunk) d.feed(in.substr(at, chunk), out);
  // Short inputs get their last bytes only here: after "PT\tAU\r" the CR is still held, and
  // finish() hands it out as LF.
  d.finish(out);
  return out;
}

// Neither mark holds a NUL, so a plain literal will do. Literals with a NUL inside need an
// explicit length, as in std::string("A\0B", 3), or they would end at the NUL.
const std::string kBom16 = "\xFF\xFE";
const std::string kBom8 = "\xEF\xBB\xBF";

TEST(DataFileDecoder, DecodesInAnyChunking) {
  // Which of the two rules should have applied, checked through utf16() and macLineEnds(); kSame
  // means neither, so the output equals the input.
  enum Kind { kSame, kUtf16, kMac, kUtf16Mac };
  // An input meant as UTF-16 needs two units below 256 right after FF FE, since those six bytes
  // decide the encoding. That is why the surrogate cases start with "AZ" or "AB": a surrogate
  // directly after the mark would leave the export as bytes.
  const struct {
    const char* what;
    std::string in;
    std::string out;
    Kind kind;
  } cases[] = {
      {"FF FE then single bytes stays bytes",
       "\xff\xfePT\tAU\tTI\r\nJ\tSmith\tA title\r\nJ\tLee\tB\xff"
       "C\r\n",
       "\xff\xfePT\tAU\tTI\r\nJ\tSmith\tA title\r\nJ\tLee\tB\xff"
       "C\r\n",
       kSame},
      {"empty", "", "", kSame},
      {"byte-order mark alone is too short for UTF-16", kBom16, kBom16, kSame},
      {"five bytes are too short", kBom16 + std::string("A\0B", 3), kBom16 + std::string("A\0B", 3),
       kSame},
      {"6th byte not 0", kBom16 + std::string("A\0BC", 4), kBom16 + std::string("A\0BC", 4), kSame},
      {"ASCII", kBom16 + utf16Units("PT\tAU\r\nJ\tx\r\n"), kBom8 + "PT\tAU\r\nJ\tx\r\n", kUtf16},
      {"two- and three-byte sequences and NUL",
       kBom16 + utf16Units("ab") + std::string("\xE9\x00\xAC\x20\x00\x00", 6),
       kBom8 + "ab\xC3\xA9\xE2\x82\xAC" + std::string(1, '\0'), kUtf16},
      {"surrogate pair",
       kBom16 + utf16Units("AZ") + std::string("\x3D\xD8\x00\xDE", 4) + utf16Units("B"),
       kBom8 + "AZ\xF0\x9F\x98\x80" + "B", kUtf16},
      {"high surrogate before another unit",
       kBom16 + utf16Units("AZ") + "\x3D\xD8" + utf16Units("B"), kBom8 + "AZ\xEF\xBF\xBD" + "B",
       kUtf16},
      {"two high surrogates",
       kBom16 + utf16Units("AZ") + std::string("\x3D\xD8\x3D\xD8\x00\xDE", 6),
       kBom8 + "AZ\xEF\xBF\xBD\xF0\x9F\x98\x80", kUtf16},
      {"low surrogate alone",
       kBom16 + utf16Units("AZ") + std::string("\x00\xDE", 2) + utf16Units("B"),
       kBom8 + "AZ\xEF\xBF\xBD" + "B", kUtf16},
      {"high surrogate at the end", kBom16 + utf16Units("AB") + "\x3D\xD8",
       kBom8 + "AB\xEF\xBF\xBD", kUtf16},
      {"odd last byte dropped", kBom16 + utf16Units("ABC") + "D", kBom8 + "ABC", kUtf16},
      {"Mac, UTF-8", "PT\tAU\rJ\tx\r\rK\r", "PT\tAU\nJ\tx\n\nK\n", kMac},
      {"Mac after a byte-order mark; CR LF later stays", kBom8 + "PT\tAU\rJ\r\r\nK\rL",
       kBom8 + "PT\tAU\nJ\n\r\nK\nL", kMac},
      {"Mac, UTF-16", kBom16 + utf16Units("PT\tAU\rJ\tx\r"), kBom8 + "PT\tAU\nJ\tx\n", kUtf16Mac},
      {"a lone CR at the very end of the first line", "PT\tAU\r", "PT\tAU\n", kMac},
      {"first line ends CR LF: later CRs stay", "PT\tAU\r\nJ\rx\r", "PT\tAU\r\nJ\rx\r", kSame},
      {"first line ends LF: later CRs stay", "PT\tAU\nJ\rx\r", "PT\tAU\nJ\rx\r", kSame},
      {"not PT TAB: CRs stay", "XT\tAU\rJ\r", "XT\tAU\rJ\r", kSame},
      {"PT and a blank: CRs stay", "PT AU\rJ\r", "PT AU\rJ\r", kSame},
      {"byte-order mark then something else", kBom8 + "PX\tAU\rJ\r", kBom8 + "PX\tAU\rJ\r", kSame},
      {"byte-order mark twice", kBom8 + kBom8 + "PT\tAU\r", kBom8 + kBom8 + "PT\tAU\r", kSame},
      {"PT TAB without any line end", "PT\tAU", "PT\tAU", kSame},
  };
  for (const auto& c : cases) {
    // Size 1 splits code units, surrogate pairs and CR LF; size 2 keeps units whole but still
    // splits pairs; the odd sizes shift the cuts through the units. Sizes 5 and 7 lie on either
    // side of the six bytes that decide the encoding, so the decision falls in the second call or
    // within the first.
    for (const std::size_t chunk : {0, 1, 2, 3, 5, 7}) {
      // A decoder serves one export only, as finish() makes it ignore later bytes.
      DataFileDecoder d;
      EXPECT_EQ(decode(c.in, chunk, d), c.out) << c.what << ", chunks of " << chunk;
      // The flags are read after finish(), because a short export may be decided only there: in
      // "PT\tAU\r" fed whole, the line ends become Mac ones when nothing follows the CR.
      EXPECT_EQ(d.utf16(), c.kind == kUtf16 || c.kind == kUtf16Mac) << c.what;
      EXPECT_EQ(d.macLineEnds(), c.kind == kMac || c.kind == kUtf16Mac) << c.what;
    }
  }
}

// passesThrough() needs both rules settled, so "PT\tAU" is still false although its first byte
// already rules out UTF-16.
TEST(DataFileDecoder, PassesThroughOnceBothRulesAreRuledOut) {
  const struct {
    std::string head;
    bool passes;
  } cases[] = {
      {"", false},                             // nothing seen yet
      {"\xFF", false},                         // may still be UTF-16
      {"X", true},                             // neither UTF-16 nor PT TAB
      {"PT\tAU", false},                       // the first line end decides
      {"PT\tAU\r", false},                     // a CR: the next byte decides
      {"PT\tAU\r\n", true},                    // CR LF
      {"PT\tAU\rJ", false},                    // Mac: every lone CR changes
      {kBom16 + utf16Units("PT\r\n"), false},  // UTF-16 is never passed through
  };
  for (const auto& c : cases) {
    DataFileDecoder d;
    std::string out;
    // No finish() here: the answer wanted is the one in mid-export, while bytes may still be held.
    d.feed(c.head, out);
    EXPECT_EQ(d.passesThrough(), c.passes) << c.head;
  }
  // "abc" is ruled out for both rules at once and handed out by the first feed(). Without the
  // finished state, "def" would therefore be appended directly.
  DataFileDecoder d;
  std::string out;
  d.feed("abc", out);
  d.finish(out);
  d.feed("def", out);
  EXPECT_EQ(out, "abc");
}

TEST(DataFileTagLine, BytesBeforeTheFirstLfWithinTheLimit) {
  // The CR stays in the tag line; importFieldNames() drops it. An empty first line gives an empty
  // view, which differs from nullopt, the answer when no LF is found.
  EXPECT_EQ(dataFileTagLine("PT\tAU\r\nJ\tx\n"), "PT\tAU\r");
  EXPECT_EQ(dataFileTagLine("\nJ"), "");
  EXPECT_EQ(dataFileTagLine("PT\tAU"), std::nullopt);
  EXPECT_EQ(dataFileTagLine(""), std::nullopt);
  // With this length the LF is the last byte inside the limit; one more 'T' pushes it just
  // outside. The result is a view into the argument, so with a temporary it must be compared in
  // the same expression, not stored.
  const std::string longest(kExportFirstLineLimit - 1, 'T');
  EXPECT_EQ(dataFileTagLine(longest + "\n"), longest);
  EXPECT_EQ(dataFileTagLine(longest + "T\n"), std::nullopt);
}

// Builds a whole expected list, tags included, converting each literal to a string.
Names fillers(std::initializer_list<const char*> names) {
  return Names(names.begin(), names.end());
}

TEST(ImportFieldNames, TheTagLineChoosesTheColumns) {
  // AU 2, TI 9 and SO 10 leave columns 3 to 8 for T1 to T6. The line's column 11, SE, gets no name
  // because the list ends at SO.
  const Names core = fillers({"PT", "AU", "T1", "T2", "T3", "T4", "T5", "T6", "TI", "SO"});
  // Columns 3 to 11 take the first nine fillers, T1 to T7, T11 and T12. Columns 13 to 17 take T13
  // to T17, which uses up the 14 fillers, so columns 18 and 19 repeat T17.
  const Names twenty =
      fillers({"PT",  "AU", "T1",  "T2",  "T3",  "T4",  "T5",  "T6",  "T7",  "T11",
               "T12", "TI", "T13", "T14", "T15", "T16", "T17", "T17", "T17", "SO"});
  // AU, TI and SO stand at 2, 10 and 18 here, the one accepted placement that still gives an empty
  // list.
  const std::string parts =
      "PT\tAU\tBA\tCA\tGP\tRI\tOI\tBE\tZ2\tTI\tX1\tY1\tZ1\tFT\tPN\tAE\tZ3\tSO\tLA";
  const std::string core10 = "PT\tAU\tBA\tBE\tGP\tAF\tBF\tCA\tTI\tSO\tSE";
  // An empty list is expected both for the fixed layout and for a line that is refused; the
  // function does not tell the two apart.
  const struct {
    const char* what;
    std::string line;
    Names names;
  } cases[] = {
      {"the fixed layout keeps the empty list", parts, {}},
      {"the fixed layout with a byte-order mark and CR", kBom8 + parts + "\r", {}},
      {"TI 9, SO 10", core10, core},
      {"with a byte-order mark", kBom8 + core10, core},
      {"with CR", core10 + "\r", core},
      {"only one CR is dropped", "PT\tAU\tTI\tSO\r\r", {}},
      {"blanks around the tags", "  PT \t AU\tTI  \t SO \tX", fillers({"PT", "AU", "TI", "SO"})},
      {"SO in column 20: the fillers repeat T17",
       tagLineOf(25, {{1, "PT"}, {2, "AU"}, {12, "TI"}, {20, "SO"}}), twenty},
      {"the last of the three ends the list", "PT\tSO\tX\tTI\tAU\tX",
       fillers({"PT", "SO", "T1", "TI", "AU"})},
      {"the first of a duplicated tag counts", "PT\tTI\tAU\tTI\tSO\tAU",
       fillers({"PT", "TI", "AU", "T1", "SO"})},
      {"PT not first", "AU\tPT\tTI\tSO", {}},
      {"PT first only as a duplicate", "X\tPT\tAU\tTI\tSO\tPT", {}},
      {"SO missing", "PT\tAU\tTI\tX", {}},
      {"lower-case tags are not tags", "PT\tau\tTI\tSO", {}},
      {"no tags at all", "", {}},
      {"a tag in column 256", tagLineOf(256, {{1, "PT"}, {2, "AU"}, {3, "TI"}, {256, "SO"}}), {}},
  };
  for (const auto& c : cases) EXPECT_EQ(importFieldNames(c.line), c.names) << c.what;

  // Column 255 is the last one allowed for SO; the case above with 256 gives an empty list.
  const Names widest =
      importFieldNames(tagLineOf(255, {{1, "PT"}, {2, "AU"}, {3, "TI"}, {255, "SO"}}));
  // Stops the test on a wrong size, since the indexes below would then be out of range.
  ASSERT_EQ(widest.size(), 255u);
  // Index 16 is column 17. The fillers start at column 4, so this is the fourteenth and the first
  // T17; index 253, column 254, is the last repeat before SO.
  EXPECT_EQ(widest[16], "T17");
  EXPECT_EQ(widest[253], "T17");
  EXPECT_EQ(widest[254], "SO");
}

}  // namespace
}  // namespace tav
