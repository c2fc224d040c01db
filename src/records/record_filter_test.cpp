// Tests of the corpus filters: year spans as written on the command line, the verdict on
// records of both layouts, and the refusal of names no record holds.
#include "records/record_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "records/record_test_support.h"

namespace tav {
namespace {

using Fields = RecordFields;

// A missing end of a span becomes a bound: "2015-" runs to 9999 and "-2019" starts at 0, while a
// lone "2020" is both ends of its own span. Reversed ends, two-digit years, a third part and
// trailing letters are refused outright.
TEST(RecordFilter, ParsesYearSpans) {
  const struct {
    const char* text;
    bool ok;
    int from, to;
  } cases[] = {
      {"2010-2020", true, 2010, 2020},
      {"2015-", true, 2015, 9999},
      {"-2019", true, 0, 2019},
      {"2020", true, 2020, 2020},
      {" 2010 - 2012 ", true, 2010, 2012},
      {"2020-2010", false, 0, 0},
      {"20-30", false, 0, 0},
      {"-", false, 0, 0},
      {"", false, 0, 0},
      {"2010-2020-2030", false, 0, 0},
      {"twenty", false, 0, 0},
      {"2010x", false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<YearSpan> span = filterParseYears(c.text);
    // An ASSERT, since a mismatch must end the test here: the lines below dereference the span,
    // which is undefined on an empty optional.
    ASSERT_EQ(span.has_value(), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(span->from, c.from);
    EXPECT_EQ(span->to, c.to);
  }
}

// A blank PY counts as absent, so " " with EA "MAR 2021" gives 2021. "JUN 12345" gives no year
// instead of 1234, and a year in the title is not looked at.
TEST(RecordFilter, TellsTheYearFromPyThenEarlyAccessThenDate) {
  const struct {
    Fields fields;
    std::optional<int> year;
  } cases[] = {
      {{{"PY", "2019"}, {"EA", "MAR 2018"}}, 2019},   {{{"PY", " "}, {"EA", "MAR 2021"}}, 2021},
      {{{"EA", "2022"}, {"DA", "2024-06-12"}}, 2022}, {{{"DA", "2024-06-12"}}, 2024},
      {{{"EA", "JUN 12345"}}, std::nullopt},          {{{"TI", "Carbon in 2020"}}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(recordYear(recordOf(c.fields)), c.year);
  }
}

// The order of the checks shows where a record fails two of them: PY 2009 with type Editorial is
// reported as kYear, not kType.
TEST(RecordFilter, GivesTheFirstFilterThatRemovesTheRecord) {
  RecordFilters f;
  f.years = YearSpan{2010, 2020};
  f.types = {"article", "Review"};
  f.languages = {"English"};
  f.withTags = {"CR"};
  const Fields good = {{"PY", "2015"},
                       {"DT", "Article; Early Access"},
                       {"LA", "English"},
                       {"CR", "Doe J, 1999, J X"}};
  // Types match as whole items with case ignored: "ARTICLE" after a semicolon passes, "Articles"
  // does not. A record without any year passes the span and is only flagged by noYear.
  const struct {
    Fields fields;
    FilterReason reason;
    bool noYear;
  } cases[] = {
      {good, FilterReason::kKept, false},
      {{{"PY", "2009"}, {"DT", "Editorial"}}, FilterReason::kYear, false},
      {{{"PY", "2015"}, {"DT", "Editorial Material"}}, FilterReason::kType, false},
      {{{"PY", "2015"}, {"DT", "Articles"}}, FilterReason::kType, false},
      {{{"PY", "2015"}, {"DT", "Proceedings Paper; ARTICLE"}, {"LA", "English"}, {"CR", "x"}},
       FilterReason::kKept,
       false},
      {{{"PY", "2015"}, {"DT", "Review"}, {"LA", "German"}}, FilterReason::kLanguage, false},
      {{{"PY", "2015"}, {"DT", "Review"}, {"LA", "english"}, {"CR", "  "}},
       FilterReason::kWithout,
       false},
      {{{"DT", "Article"}, {"LA", "English"}, {"CR", "x"}}, FilterReason::kKept, true},
      {{{"EA", "JAN 2009"}, {"DT", "Article"}}, FilterReason::kYear, false},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    const FilterVerdict v = filterRecord(f, recordOf(cases[i].fields));
    EXPECT_EQ(v.reason, cases[i].reason);
    EXPECT_EQ(v.noYear, cases[i].noYear);
  }
  // Here CR is missing altogether, where the case above has it blank. Both fail withTags, and the
  // reason's name carries the tag.
  EXPECT_EQ(filterReasonName(
                filterRecord(f, recordOf({{"PY", "2015"}, {"DT", "Review"}, {"LA", "English"}}))),
            "without CR");
}

// The wanted type stands only on the continuation line, so the record is kept only if that line is
// read as an item too.
TEST(RecordFilter, ReadsPlainTextLinesAsItems) {
  Record r;
  r.addPlainField("DT", "Article;");
  r.continueField("Proceedings Paper");
  RecordFilters f;
  f.types = {"Proceedings Paper"};
  EXPECT_EQ(filterRecord(f, r).reason, FilterReason::kKept);
}

TEST(RecordFilter, NamesTheTypesAndLanguagesNoRecordHolds) {
  RecordFilters f;
  f.types = {"Article", "Review", "Artcle"};
  f.languages = {"german", "French"};
  FilterVocabulary v(f);
  v.add(recordOf({{"DT", "Article; Early Access"}, {"LA", "English"}}));
  v.add(recordOf({{"DT", "review"}, {"LA", "English; German"}}));
  v.add(recordOf({{"DT", "REVIEW"}}));
  // "Review" is met only as "review" and "REVIEW", and "german" only as the second item of
  // "English; German", so neither is reported.
  EXPECT_EQ(v.unknownTypes(f), std::vector<std::string>{"Artcle"});
  EXPECT_EQ(v.unknownLanguages(f), std::vector<std::string>{"French"});
  // Spellings that differ only in case are listed once, as first met: "review" stays and the later
  // "REVIEW" adds nothing.
  EXPECT_EQ(v.typesMet(), "Article, Early Access, review");
  // A field no filter names values of is not looked at.
  RecordFilters typesOnly;
  typesOnly.types = {"Article"};
  FilterVocabulary types(typesOnly);
  types.add(recordOf({{"DT", "Article"}, {"LA", "English"}}));
  EXPECT_EQ(types.languagesMet(), "none");
}

// Pieces are trimmed and empty ones dropped, so a doubled comma adds no item and a list of blanks
// and commas comes out empty.
TEST(RecordFilter, SplitsOptionLists) {
  EXPECT_EQ(filterParseList(" Article, Review ,,Letter"),
            (std::vector<std::string>{"Article", "Review", "Letter"}));
  EXPECT_TRUE(filterParseList(" , ").empty());
}

}  // namespace
}  // namespace tav
