// Tests of the record: the items of each field kind in both layouts, and duplicate keys.
#include "records/record.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

namespace tav {
namespace {

using Strings = std::vector<std::string>;

Strings linesOf(const RecordField& f) {
  Strings out;
  std::string scratch;
  recordForEachLine(f, scratch, [&](std::string_view line) { out.emplace_back(line); });
  return out;
}

TEST(Record, SplitsTabValuesIntoThePlainTextLines) {
  const auto tab = FieldSource::kTabValue;
  const struct {
    const char* tag;
    std::string value;
    Strings lines;
  } cases[] = {
      {"AU", "Smith, A; Lee, B", {"Smith, A", "Lee, B"}},
      {"AF", " Smith, Ann ;  Lee, Bo ; ; ", {"Smith, Ann", "Lee, Bo"}},
      {"BA", "A;B; C;", {"A;B", "C;"}},
      {"CR",
       "Doe J, 1999, J X, V3, P1, DOI 10.1002/(SICI)1097(199901)3.0.CO;2-K; Roe R, 2001",
       {"Doe J, 1999, J X, V3, P1, DOI 10.1002/(SICI)1097(199901)3.0.CO;2-K", "Roe R, 2001"}},
      {"BE", "One", {"One"}},
      {"C1",
       "Univ A, Dept B, X 1 USA; Univ C, Y, Canada.",
       {"Univ A, Dept B, X 1 USA.", "Univ C, Y, Canada."}},
      {"C1",
       "[Lee, A; Kim, B] Univ X, Seoul, South Korea; [Park, C] Univ Y..",
       {"[Lee, A; Kim, B] Univ X, Seoul, South Korea.", "[Park, C] Univ Y."}},
      {"C1",
       " [Lee, A] Univ X; Univ Z; [Park, C] Univ Y",
       {"[Lee, A] Univ X; Univ Z.", "[Park, C] Univ Y."}},
      {"TI", "  A title; with a semicolon  ", {"  A title; with a semicolon  "}},
      {"DE", "one; two", {"one; two"}},
  };
  for (const auto& c : cases) {
    Record r;
    r.addTabValue(c.tag, c.value);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r.field(0).source, tab);
    EXPECT_EQ(linesOf(r.field(0)), c.lines) << c.tag << " " << c.value;
  }
}

TEST(Record, JoinsPlainLinesIntoTabValues) {
  const struct {
    const char* tag;
    Strings lines;
    std::string value;
  } cases[] = {
      {"AU", {"Smith, A", "Lee, B"}, "Smith, A; Lee, B"},
      {"CR", {"Ref 1", "Ref 2", "Ref 3"}, "Ref 1; Ref 2; Ref 3"},
      {"C1", {"Univ A, USA.", "[Lee, A] Univ B, Korea."}, "Univ A, USA; [Lee, A] Univ B, Korea"},
      {"TI", {"A long title", "wrapped"}, "A long title wrapped"},
      {"AB", {"Has\ta tab"}, "Has a tab"},
      {"PY", {"2020"}, "2020"},
      {"CR", {"Ref 1", "", "  Ref 3"}, "Ref 1; ;   Ref 3"},
      {"AU", {"Smith, A", ""}, "Smith, A; "},
      // A line end inside a line would end the tab-delimited line: it breaks the line.
      {"TI", {"Two\nlines"}, "Two lines"},
      // Lines longer than the 16 bytes the joiner looks at in one step, with their line
      // ends, TABs and final points before, at and after such a step's end.
      {"CR",
       {"A reference longer than a step", "0123456789abcdef", "0123456789abcde", "x"},
       "A reference longer than a step; 0123456789abcdef; 0123456789abcde; x"},
      {"AB",
       {"0123456789abcde\tat 15, 0123456789\tand 0123456789abcdef\t\tat the end\t"},
       "0123456789abcde at 15, 0123456789 and 0123456789abcdef  at the end "},
      {"C1",
       {"Univ Q, Long Street 1234, Country.", "0123456789abcde.", "0123456789abcdef."},
       "Univ Q, Long Street 1234, Country; 0123456789abcde; 0123456789abcdef"},
      // Bare line ends, each of which becomes a separator twice its size.
      {"AU",
       {"0123456789abcdefgh\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n"},
       "0123456789abcdefgh; ; ; ; ; ; ; ; ; ; ; ; ; ; ; ; ; ; ; ; "},
  };
  std::string room;  // kept from value to value, as a writer keeps it
  for (const auto& c : cases) {
    Record r;
    r.addPlainField(c.tag, c.lines[0]);
    for (std::size_t i = 1; i < c.lines.size(); ++i) r.continueField(c.lines[i]);
    // Plain lines are written back as they were read.
    EXPECT_EQ(linesOf(r.field(0)), c.lines) << c.tag;
    std::string out = "x";
    recordAppendTabValue(r.field(0), out);
    EXPECT_EQ(out, "x" + c.value) << c.tag;
    // The short value's way: in a room of its own and in one kept.
    std::string fresh;
    out = "x";
    recordAppendShortTabValue(r.field(0), out, fresh);
    EXPECT_EQ(out, "x" + c.value) << c.tag << " in a room of its own";
    out = "x";
    recordAppendShortTabValue(r.field(0), out, room);
    EXPECT_EQ(out, "x" + c.value) << c.tag << " in a room kept";
  }
}

TEST(Record, KeysDuplicatesByUtElseByDi) {
  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> fields;
    std::string key;
  } cases[] = {
      {"UT trimmed and lowered", {{"DI", "10.1/X"}, {"UT", " WOS:000ABC12 "}}, "UT wos:000abc12"},
      {"DI when there is no UT", {{"TI", "T"}, {"DI", " 10.1002/ABC.1 "}}, "DI 10.1002/abc.1"},
      {"DI when UT is blank", {{"UT", "   "}, {"DI", "10.1/Y"}}, "DI 10.1/y"},
      {"DI without its resolver", {{"DI", "https://doi.org/10.1/Z"}}, "DI 10.1/z"},
      {"DI without doi:", {{"DI", "doi:10.1/Z"}}, "DI 10.1/z"},
      {"the first non-empty UT", {{"UT", ""}, {"UT", "WOS:2"}}, "UT wos:2"},
      {"neither", {{"TI", "T"}}, ""},
      {"non-ASCII bytes kept", {{"UT", "WOS:\xC3\x89"}}, "UT wos:\xC3\x89"},
  };
  for (const auto& c : cases) {
    Record r;
    for (const auto& [tag, value] : c.fields) r.addTabValue(tag, value);
    EXPECT_EQ(recordKey(r), c.key) << c.what;
  }
}

// Tags are looked for eight fields at a time, the fields after the last step one by one:
// the first UT with a text is found at every place, past an empty one before it and
// before others after it.
TEST(Record, FindsATagAtEveryPlaceOfALongRecord) {
  for (std::size_t size = 1; size <= 20; ++size) {
    for (std::size_t at = 0; at < size; ++at) {
      Record r;
      for (std::size_t i = 0; i < size; ++i) {
        if (i == at) {
          r.addTabValue("UT", "WOS:" + std::to_string(i));
        } else if (i + 1 == at) {
          r.addTabValue("UT", "");
        } else {
          r.addTabValue(i > at ? "UT" : "TC", "0");
        }
      }
      EXPECT_EQ(recordKey(r), "UT wos:" + std::to_string(at)) << size << " fields, at " << at;
    }
  }
}

constexpr int kNone = -1;
struct Keyed {
  const char* ut;
  const char* di;
  int first;  // the number of the record it duplicates
};

// Adds each record of the sequence to a filter, by the record and by its keys
// numbered, and checks which earlier record each duplicates; returns the keys held.
std::size_t expectDuplicates(std::span<const Keyed> sequence) {
  DuplicateFilter filter, numbered;
  Record r;
  for (std::uint64_t i = 0; i < sequence.size(); ++i) {
    const Keyed& s = sequence[i];
    r.clear();
    r.addPlainField("UT", s.ut);
    r.addTabValue("DI", s.di);
    EXPECT_EQ(filter.isDuplicate(r), s.first != kNone) << i << ": " << s.ut << " " << s.di;
    RecordField di{};
    const auto match =
        numbered.add(recordIdKey(r), r.find("DI", di) ? recordDoiKey(di.text) : "", i);
    EXPECT_EQ(match ? static_cast<int>(match->first) : kNone, s.first) << s.ut << " " << s.di;
    if (match) {
      EXPECT_EQ(match->by, *s.ut != '\0' ? DuplicateBy::kId : DuplicateBy::kDoi);
    }
  }
  EXPECT_EQ(filter.keys(), numbered.keys());
  return filter.keys();
}

TEST(Record, FilterDropsLaterRecordsWithAKeySeenBefore) {
  const Keyed sequence[] = {
      {"WOS:1", "", kNone},
      {"wos:1 ", "", 0},
      {"", "10.1/A", kNone},
      {"", "10.1/a", 2},
      {"WOS:2", "10.1/A", kNone},
      {"", "", kNone},
      {"", "", kNone},
      {"WOS:2", "", 4},
      // A record without UT meets the DI of an earlier record that had one.
      {"WOS:3", "10.1/B", kNone},
      {"", "HTTPS://DOI.ORG/10.1/b", 8},
      // A record with UT is never dropped for its DI alone.
      {"WOS:4", "10.1/B", kNone},
  };
  EXPECT_EQ(expectDuplicates(sequence), 6u);
}

// The DOIs of records with UT are only looked for once a record without one comes: the
// first such record must still meet each of them, in whatever form it was written.
TEST(Record, FilterMeetsTheDoisOfEveryRecordBeforeTheFirstWithoutUt) {
  const Keyed sequence[] = {
      {"WOS:1", " HTTPS://DOI.ORG/10.1/A ", kNone},
      {"WOS:2", "   ", kNone},
      {"WOS:3", "doi:10.1/a", kNone},
      {"WOS:1", "10.1/Z", 0},
      {"WOS:5", "https://doi.org/doi:10.1/C", kNone},
      {"", "doi:10.1/A", 0},
      {"", "HTTP://DX.DOI.ORG/doi:10.1/c", 4},
      // The DI of a record dropped for its UT is no key.
      {"", "10.1/z", kNone},
      {"WOS:6", "10.1/D", kNone},
      {"", "10.1/d", 8},
      {"", "   ", kNone},
  };
  expectDuplicates(sequence);
}

TEST(Record, TheDuplicateFilterKeepsEveryKeyAsItGrows) {
  // Enough keys that the table grows several times, and keys that differ in one byte.
  constexpr std::uint64_t kKeys = 20000;
  DuplicateFilter filter;
  for (std::uint64_t i = 0; i < kKeys; ++i) {
    ASSERT_FALSE(filter.add("wos:" + std::to_string(i), "10.1/" + std::to_string(i), i));
  }
  EXPECT_EQ(filter.keys(), 2 * kKeys);
  for (std::uint64_t i = 0; i < kKeys; i += 7) {
    const auto byId = filter.add("wos:" + std::to_string(i), "", kKeys + i);
    ASSERT_TRUE(byId);
    EXPECT_EQ(byId->first, i);
    EXPECT_EQ(byId->by, DuplicateBy::kId);
    const auto byDoi = filter.add("", "10.1/" + std::to_string(i), kKeys + i);
    ASSERT_TRUE(byDoi);
    EXPECT_EQ(byDoi->first, i);
    EXPECT_EQ(byDoi->by, DuplicateBy::kDoi);
  }
  EXPECT_FALSE(filter.add("wos:" + std::to_string(kKeys), "", 0));
  EXPECT_EQ(filter.keys(), 2 * kKeys + 1);
}

TEST(Record, CountsTheRecordsThatFillEachTag) {
  const std::vector<std::vector<std::pair<std::string, std::string>>> records = {
      {{"PT", "J"}, {"AU", "A"}, {"AU", "B"}, {"TI", " "}},
      {{"PT", "B"}, {"TI", "T"}, {"CR", "R"}},
      {{"PT", "J"}, {"AU", ""}},
  };
  TagFillCounter counter;
  Record r;
  for (const auto& fields : records) {
    r.clear();
    for (const auto& [tag, value] : fields) r.addTabValue(tag, value);
    counter.add(r);
  }
  const std::vector<std::pair<std::string, std::uint64_t>> expected = {
      {"PT", 3}, {"AU", 1}, {"TI", 1}, {"CR", 1}};
  EXPECT_EQ(counter.counts(), expected);
}

}  // namespace
}  // namespace tav
