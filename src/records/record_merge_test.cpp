// Tests of merging the two databases: the duplicate rules, the fill, the conversion.
#include "records/record_merge.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "records/record_test_support.h"

namespace tav {
namespace {

using Fields = RecordFields;

std::string valueOf(const Record& r, std::string_view tag) {
  RecordField f{};
  return r.find(tag, f) ? std::string(f.text) : std::string("-");
}

TEST(RecordMerge, ComparesTitlesOnLettersAndDigits) {
  const struct {
    std::string_view a, b;
    bool same;
  } cases[] = {
      {"Data Science: a <i>New</i> Field", "DATA SCIENCE - A NEW FIELD", true},
      {"CO<SUB>2</SUB> and <SUP>13</SUP>C", "CO2 and 13C", true},
      {"Éducation des données", "Education des donnees", true},
      {"Data science 1", "Data science 2", false},
      {"1 < 2 > 0: no markup", "120 no markup", true},
      {"<i>x</i>", "ix", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mergeTitleKey(c.a) == mergeTitleKey(c.b), c.same) << c.a << " / " << c.b;
  }
}

TEST(RecordMerge, MatchesSurnamesAndTheirHyphenatedParts) {
  const struct {
    std::string_view a, b;
    bool same;
  } cases[] = {
      {"Monroe-White", "White", true},
      {"White", "Monroe-White", true},
      {"Monroe-White", "Monroe", true},
      {"Müller", "MULLER", true},
      {"Smith", "Smyth", false},
      {"Monroe-White", "Whit", false},
      {"", "", false},
  };
  for (const auto& c : cases) EXPECT_EQ(mergeSameSurname(c.a, c.b), c.same) << c.a << " / " << c.b;
}

// Inputs as files of records: whether each file is Scopus's, and its records.
struct Input {
  bool scopus;
  std::vector<Fields> records;
};

// Runs the three passes (each record on the line of its number in its file); the UTs
// written, in order. drops, when given, gets a line per record dropped: "UT: by, kept
// UT file:line".
std::vector<std::string> merged(const std::vector<Input>& inputs, RecordMerge& m,
                                std::vector<Record>* written = nullptr,
                                std::vector<std::string>* drops = nullptr) {
  const auto pass = [&](auto&& each, bool scopusOnly) {
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      if (scopusOnly && !inputs[i].scopus) continue;
      m.startFile(i, inputs[i].scopus);
      for (std::size_t n = 0; n < inputs[i].records.size(); ++n) {
        Record r = recordOf(inputs[i].records[n]);
        r.setLine(n + 1);
        each(r);
      }
    }
  };
  pass([&](const Record& r) { m.learn(r); }, false);
  m.decide();
  if (m.fillsNeeded()) pass([&](const Record& r) { m.collect(r); }, true);
  std::vector<std::string> uts;
  pass(
      [&](const Record& r) {
        if (const Record* out = m.next(r)) {
          uts.push_back(valueOf(*out, "UT"));
          if (written) written->push_back(*out);
        } else if (drops) {
          const RecordMerge::Drop d = m.lastDrop();
          const char* by = d.by == DuplicateBy::kId    ? "id"
                           : d.by == DuplicateBy::kDoi ? "doi"
                                                       : "title";
          drops->push_back(valueOf(r, "UT") + ": " + by + ", kept " + std::string(d.keptId) + " " +
                           std::to_string(d.keptFile) + ":" + std::to_string(d.keptLine));
        }
      },
      false);
  return uts;
}

TEST(RecordMerge, DropsTheScopusCopyOfAServiceRecord) {
  const std::vector<Input> inputs = {
      {true,
       {{{"UT", "SCOPUS:1"},
         {"DI", "https://doi.org/10.1/ABC"},
         {"TI", "One"},
         {"AB", "Scopus abstract"},
         {"DE", "a; b"}},
        {{"UT", "SCOPUS:2"}, {"TI", "The <i>Second</i> work"}, {"AU", "White, T"}, {"PY", "2021"}},
        {{"UT", "SCOPUS:3"}, {"TI", "Third work"}, {"AU", "Other, A"}, {"PY", "2020"}},
        {{"UT", "SCOPUS:4"}, {"TI", "Fourth"}, {"AU", "Far, A"}, {"PY", "2017"}},
        {{"UT", "scopus:1"}, {"TI", "One again"}}}},
      {false,
       {{{"UT", "WOS:1"}, {"DI", "10.1/abc"}, {"TI", "One"}, {"DE", "kept"}},
        {{"UT", "WOS:2"}, {"TI", "The second work"}, {"AU", "Monroe-White, T"}, {"PY", "2020"}},
        {{"UT", "WOS:3"}, {"TI", "Third work"}, {"AU", "Smith, A"}, {"PY", "2020"}},
        {{"UT", "WOS:4"}, {"TI", "Fourth"}, {"AU", "Far, A"}, {"PY", "2019"}},
        {{"TI", "No UT"}, {"DI", "10.1/ABC"}}}},
  };
  RecordMerge m(false, true);
  std::vector<Record> written;
  std::vector<std::string> drops;
  // SCOPUS:1 by DOI, SCOPUS:2 by title (hyphenated surname, a year apart), the second
  // SCOPUS:1 by EID; SCOPUS:3 has another first author, SCOPUS:4 is two years apart; the
  // service record without UT meets WOS:1's DOI.
  EXPECT_EQ(merged(inputs, m, &written, &drops),
            (std::vector<std::string>{"SCOPUS:3", "SCOPUS:4", "WOS:1", "WOS:2", "WOS:3", "WOS:4"}));
  EXPECT_EQ(drops, (std::vector<std::string>{
                       "SCOPUS:1: doi, kept WOS:1 1:1", "SCOPUS:2: title, kept WOS:2 1:2",
                       "scopus:1: id, kept SCOPUS:1 0:1", "-: doi, kept WOS:1 1:1"}));
  EXPECT_EQ(m.counts().byId, 1u);
  EXPECT_EQ(m.counts().byDoi, 2u);
  EXPECT_EQ(m.counts().byTitle, 1u);
  EXPECT_EQ(m.counts().filled, 1u);
  // WOS:1 keeps its DE and gains the abstract; nothing else is filled.
  EXPECT_EQ(valueOf(written[2], "DE"), "kept");
  EXPECT_EQ(valueOf(written[2], "AB"), "Scopus abstract");
  EXPECT_EQ(valueOf(written[3], "AB"), "-");
  EXPECT_EQ(written[2].size(), 5u);
}

// The service's exports alone, as a run that lists its dropped records merges them: the
// rule of DuplicateFilter, and the file of the record kept told past a file without
// records.
TEST(RecordMerge, NamesTheRecordKeptInPlaceOfEachDuplicate) {
  const std::vector<Input> inputs = {
      {false, {{{"UT", "WOS:1"}, {"DI", "10.1/a"}}, {{"UT", "WOS:2"}}}},
      {false, {}},
      {false,
       {{{"UT", "WOS:3"}, {"DI", "10.1/b"}},
        {{"UT", "wos:2"}},
        {{"DI", "https://doi.org/10.1/A"}},
        {{"DI", "10.1/B"}},
        {{"TI", "Neither UT nor DI"}},
        {{"TI", "Neither UT nor DI"}}}},
  };
  RecordMerge m(false, false);
  std::vector<std::string> drops;
  EXPECT_EQ(merged(inputs, m, nullptr, &drops).size(), 5u);
  EXPECT_EQ(drops, (std::vector<std::string>{"wos:2: id, kept WOS:2 0:2", "-: doi, kept WOS:1 0:1",
                                             "-: doi, kept WOS:3 2:1"}));
  EXPECT_EQ(m.counts().byId, 1u);
  EXPECT_EQ(m.counts().byDoi, 2u);
}

TEST(RecordMerge, KeepsEveryRecordWhenAskedTo) {
  const std::vector<Input> inputs = {
      {true, {{{"UT", "SCOPUS:1"}, {"DI", "10.1/a"}}, {{"UT", "SCOPUS:1"}}}},
      {false, {{{"UT", "WOS:1"}, {"DI", "10.1/a"}}}},
  };
  RecordMerge m(true, true);
  EXPECT_EQ(merged(inputs, m).size(), 3u);
  EXPECT_EQ(m.counts().dropped(), 0u);
  EXPECT_EQ(m.counts().filled, 0u);
}

TEST(RecordMerge, ConvertsTheReferencesItWrites) {
  Record scopus;
  scopus.addTabValue("UT", "SCOPUS:1");
  scopus.addPlainField("CR",
                       "Brennan P.F., T, Journal of Nursing Scholarship, 47, pp. 477-484, (2015)");
  scopus.continueField("Lone title");
  Record service;
  service.addTabValue("UT", "WOS:1");
  service.addTabValue("SO", "JOURNAL OF NURSING SCHOLARSHIP");
  service.addTabValue("J9", "J NURS SCHOLARSHIP");
  RecordMerge m(false, true);
  m.startFile(0, true);
  m.learn(scopus);
  m.startFile(1, false);
  m.learn(service);
  m.decide();
  m.startFile(0, true);
  const Record* out = m.next(scopus);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(valueOf(*out, "CR"),
            "Brennan PF, 2015, J NURS SCHOLARSHIP, V47, P477\n   [Anonymous], LONE TITLE");
  EXPECT_EQ(m.counts().referencesConverted, 2u);
}

}  // namespace
}  // namespace tav
