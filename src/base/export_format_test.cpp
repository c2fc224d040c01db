// Tests of the export formats' rules: tags, orders, kinds, values, encodings, line ends.
#include "base/export_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tav {
namespace {

using Strings = std::vector<std::string>;

// Checks the export format functions against tables of literal cases, each row holding an input
// and the answer wanted. Most loops stream the row's input or label into the failure message, so a
// failing row can be told from the rest. The tests share no state and can run in any order. The
// line end test goes through the helper findLineEnds, which feeds a LineEndsFinder chunk by chunk
// and returns its decision both before and after the end of the text.
TEST(ExportFormat, TellsTheServicesTagsFromTheTagsOfATagLine) {
  const struct {
    std::string tag;
    // In these rows each set lies within the next: a writable tag is a service tag, and a service
    // tag passes in a tag line. ER and EF are service tags that are not writable, "pt" and "ABCD"
    // pass only in a tag line, and "ABCDE" with its five bytes passes nowhere.
    bool service, writable, tagLine;
  } cases[] = {
      {"PT", true, true, true},
      {"C1", true, true, true},
      {"Z9", true, true, true},
      {"99", true, true, true},
      {"ER", true, false, true},
      {"EF", true, false, true},
      {"pt", false, false, true},
      {"Pt", false, false, true},
      {"A", false, false, true},
      {"ABCD", false, false, true},
      {"ABCDE", false, false, false},
      {"Title", false, false, false},
      {"A-", false, false, false},
      {"A ", false, false, false},
      {"", false, false, false},
      {"\xC3\x89T", false, false, false},
      {std::string("P\0", 2), false, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(exportIsTag(c.tag), c.service) << c.tag;
    EXPECT_EQ(exportPlainWritable(c.tag), c.writable) << c.tag;
    EXPECT_EQ(exportIsTabTag(c.tag), c.tagLine) << c.tag;
    // A slot must exist exactly where exportIsTag says yes, so the service column is the answer
    // for both.
    EXPECT_EQ(exportTagSlot(c.tag) != kExportNoTagSlot, c.service) << c.tag;
  }
}

TEST(ExportFormat, GivesEveryTagOfTheServiceASlotOfItsOwn) {
  const std::string bytes = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::set<std::size_t> slots;
  for (const char a : bytes) {
    for (const char b : bytes) {
      // The braces make a two-byte string; 36 first bytes times 36 second bytes give 1296 tags,
      // "99" among them.
      const std::size_t slot = exportTagSlot(std::string{a, b});
      EXPECT_LT(slot, kExportTagSlots) << a << b;
      slots.insert(slot);
    }
  }
  // The set drops duplicates, so the count is of distinct slots. As each slot is below
  // kExportTagSlots, equality means that the range has no gaps.
  EXPECT_EQ(slots.size(), kExportTagSlots);
}

TEST(ExportFormat, TheCoreCollectionOrderHoldsEachTagOfTheServiceOnce) {
  std::set<std::string_view> seen;
  for (const std::string_view tag : kExportTagOrder) {
    // ER and EF fail this check, so neither may be put into the order.
    EXPECT_TRUE(exportPlainWritable(tag)) << tag;
    EXPECT_TRUE(seen.insert(tag).second) << tag << " stands twice";
  }
  EXPECT_EQ(kExportTagOrder.front(), "PT");
  EXPECT_EQ(kExportTagOrder.back(), "UT");
}

TEST(ExportFormat, PlainTextHasTheEditorsAfterTheLastFullNames) {
  const struct {
    Strings tags;
    // Positions in tags, in the order of writing. In the second row BE at 2 goes behind AF at 3,
    // giving 0, 1, 3, 2, 4. In the third both BE fields go behind BF and keep their own order.
    // With no AF or BF after it, BE stays where it is.
    std::vector<std::size_t> order;
  } cases[] = {
      {{}, {}},
      {{"PT", "AU", "BE", "AF", "TI"}, {0, 1, 3, 2, 4}},
      {{"BE", "AF", "BE", "BF", "TI"}, {1, 3, 0, 2, 4}},
      {{"PT", "BE", "TI"}, {0, 1, 2}},
      {{"AF", "BE", "TI"}, {0, 1, 2}},
      {{"BE", "BF"}, {1, 0}},
  };
  for (const auto& c : cases) {
    // The leftover 99 shows that the function replaces what the vector held; the row without tags
    // must end with an empty order.
    std::vector<std::size_t> order = {99};
    exportPlainOrder(
        c.tags.size(), [&](std::size_t i) { return std::string_view(c.tags[i]); }, order);
    EXPECT_EQ(order, c.order) << ::testing::PrintToString(c.tags);
  }
}

TEST(ExportFormat, KindsOfFields) {
  const struct {
    std::string_view tag;
    // Case counts, so "au" is plain text although "AU" holds items; an empty tag is text as well.
    FieldKind kind;
  } cases[] = {
      {"AU", FieldKind::kItems},     {"AF", FieldKind::kItems}, {"BA", FieldKind::kItems},
      {"BF", FieldKind::kItems},     {"BE", FieldKind::kItems}, {"CR", FieldKind::kItems},
      {"C1", FieldKind::kAddresses}, {"C3", FieldKind::kText},  {"TI", FieldKind::kText},
      {"au", FieldKind::kText},      {"", FieldKind::kText},
  };
  for (const auto& c : cases) EXPECT_EQ(exportFieldKind(c.tag), c.kind) << c.tag;
}

TEST(ExportFormat, PlainFieldLines) {
  const struct {
    std::string_view line;
    // A field line has two tag bytes followed by a blank or by the end of the line. "ER" alone
    // passes, while "AUSmith" and a tag followed by a tab do not.
    bool field;
  } cases[] = {
      {"AU Smith, J", true}, {"ER", true},         {"A1 x", true},    {"FN Clarivate", true},
      {"AUSmith", false},    {"au Smith", false},  {"   Lee", false}, {"A", false},
      {"", false},           {"AU\tSmith", false},
  };
  for (const auto& c : cases) EXPECT_EQ(exportIsPlainFieldLine(c.line), c.field) << c.line;
}

TEST(ExportFormat, SplitsATabLineIntoValuesAndATagLineIntoTags) {
  const struct {
    std::string_view line;
    // Values keep their blanks, tags lose them at both ends but not inside, as "x; y" shows. A
    // line with n tabs gives n + 1 parts, so an empty line still gives one empty part.
    Strings values, tags;
  } cases[] = {
      {"", {""}, {""}},
      {"PT", {"PT"}, {"PT"}},
      {"PT\tAU", {"PT", "AU"}, {"PT", "AU"}},
      {"\t", {"", ""}, {"", ""}},
      {" PT \t AU\t", {" PT ", " AU", ""}, {"PT", "AU", ""}},
      {"J\t\t x; y \t", {"J", "", " x; y ", ""}, {"J", "", "x; y", ""}},
  };
  for (const auto& c : cases) {
    Strings values, tags;
    exportForEachValue(c.line, [&](std::string_view v) { values.emplace_back(v); });
    exportForEachTag(c.line, [&](std::string_view t) { tags.emplace_back(t); });
    EXPECT_EQ(values, c.values) << c.line;
    EXPECT_EQ(tags, c.tags) << c.line;
  }
}

TEST(ExportFormat, TellsAUtf16StartAndReadsAShortOneByTheChoice) {
  const std::string mark = "\xFF\xFE";
  const struct {
    const char* what;
    // Starts with zero bytes are built with an explicit length, since a plain literal would end at
    // the first zero.
    std::string start;
    bool asBytes, asUtf16;  // the answer with ShortMarkedStart::kBytes, and kUtf16
  } cases[] = {
      {"mark and two units below 256", mark + std::string("P\0T\0", 4), true, true},
      {"a whole export's start", mark + std::string("P\0T\0\t\0A\0", 8), true, true},
      {"units from 256 on", mark + std::string("P\0T\1", 4), false, false},
      {"second unit from 256 on", mark + std::string("P\x01T\0", 4), false, false},
      {"bytes 3 and 5 are what counts", mark + std::string("\xE9\0\x80\0", 4), true, true},
      {"single bytes after the mark", mark + "PT\tAU", false, false},
      {"no mark", std::string("P\0T\0\t\0", 6), false, false},
      {"mark reversed", std::string("\xFE\xFFP\0T\0", 6), false, false},
      {"UTF-8 mark", "\xEF\xBB\xBFPT\t", false, false},
      {"mark alone: too short", mark, false, true},
      {"five bytes: too short", mark + std::string("P\0T", 3), false, true},
      // Too short to tell, whatever follows the mark: the caller's choice decides.
      {"five bytes of single bytes", mark + "PTA", false, true},
      {"one byte of the mark", "\xFF", false, false},
      {"empty", "", false, false},
  };
  for (const auto& c : cases) {
    // Once six bytes are there, both choices must agree: bytes 3 and 5, counted from 0, have to be
    // zero. "P\0T\1" after the mark has 1 at byte 5 and fails. The choice matters only for a whole
    // mark with fewer than six bytes in all.
    EXPECT_EQ(exportStartsUtf16(c.start, ShortMarkedStart::kBytes), c.asBytes) << c.what;
    EXPECT_EQ(exportStartsUtf16(c.start, ShortMarkedStart::kUtf16), c.asUtf16) << c.what;
  }
}

// Feeds the text in chunks of `chunk` bytes; the decision before finish() and after.
std::pair<LineEnds, LineEnds> findLineEnds(std::string_view text, MacLineEndsStart start,
                                           std::size_t chunk) {
  LineEndsFinder finder(start);
  // Taken before any feeding, because an empty text never enters the loop.
  LineEnds before = finder.lineEnds();
  for (std::size_t at = 0; at < text.size(); at += chunk) {
    // The last chunk may be shorter, as substr stops at the end of the text.
    before = finder.feed(text.substr(at, chunk));
  }
  // Here the end of the text settles what was open: a CR as the last byte becomes kCr, and a text
  // without any line end becomes kLf.
  return {before, finder.finish()};
}

TEST(ExportFormat, FindsTheLineEndsInAnyChunkingByTheStartChosen) {
  constexpr LineEnds kOpen = LineEnds::kUndecided, kLf = LineEnds::kLf, kCr = LineEnds::kCr;
  using Found = std::pair<LineEnds, LineEnds>;  // before the end of the text, and after
  const std::string mark = "\xEF\xBB\xBF";
  const struct {
    const char* what;
    std::string text;
    // Under kPtTabStart a lone CR counts only after PT and a tab, with at most one mark before
    // them; another start is kLf at once, as "X" shows. A CR stays undecided until the next byte
    // tells CR LF from a lone CR.
    Found any, ptTab;  // with MacLineEndsStart::kAnyStart, and with kPtTabStart
  } cases[] = {
      {"empty", "", {kOpen, kLf}, {kOpen, kLf}},
      {"LF", "a\nb", {kLf, kLf}, {kLf, kLf}},
      {"CR LF", "a\r\nb", {kLf, kLf}, {kLf, kLf}},
      {"lone CR", "a\rb", {kCr, kCr}, {kLf, kLf}},
      {"CR CR", "a\r\rb", {kCr, kCr}, {kLf, kLf}},
      {"PT TAB, lone CR", "PT\tAU\rJ", {kCr, kCr}, {kCr, kCr}},
      {"PT TAB, CR LF", "PT\tAU\r\nJ\r", {kLf, kLf}, {kLf, kLf}},
      {"PT TAB after the mark", mark + "PT\tAU\rJ", {kCr, kCr}, {kCr, kCr}},
      {"the mark twice", mark + mark + "PT\tAU\rJ", {kCr, kCr}, {kLf, kLf}},
      {"PT and a blank", "PT AU\rJ", {kCr, kCr}, {kLf, kLf}},
      {"a CR as the last byte", "PT\tAU\r", {kOpen, kCr}, {kOpen, kCr}},
      {"no line end", "PT\tAU", {kOpen, kLf}, {kOpen, kLf}},
      {"a start that is not PT TAB", "X", {kOpen, kLf}, {kLf, kLf}},
      {"the start alone", "PT\t", {kOpen, kLf}, {kOpen, kLf}},
      {"CR in the start", "PT\r\n", {kLf, kLf}, {kLf, kLf}},
  };
  for (const auto& c : cases) {
    // Chunks of one byte part CR from LF and cut through the mark, so the finder has to carry its
    // state between feeds. The lower bound of 1 gives the empty text its one round.
    for (std::size_t chunk = 1; chunk <= std::max<std::size_t>(c.text.size(), 1); ++chunk) {
      EXPECT_EQ(findLineEnds(c.text, MacLineEndsStart::kAnyStart, chunk), c.any)
          << c.what << ", chunks of " << chunk;
      EXPECT_EQ(findLineEnds(c.text, MacLineEndsStart::kPtTabStart, chunk), c.ptTab)
          << c.what << ", chunks of " << chunk;
    }
  }
}

}  // namespace
}  // namespace tav
