// Tests of journal abbreviations: the run's pairs first, then the table, then the words.
#include "records/journal_abbrev.h"

#include <gtest/gtest.h>

namespace tav {
namespace {

// Checks the keys made from titles, then the order in which abbreviate consults its sources, first
// with a small table and taught pairs, then with the built-in table. Each test walks an array of
// cases with EXPECT_EQ, so a failing row is reported with its label and the rows after it still
// run. In the second test the pairs are taught before the cases run, and the rows depend on them.
TEST(JournalAbbrev, KeysTitlesByTheirWords) {
  const struct {
    std::string_view title, key;
  } cases[] = {
      {"Computers & Education", "COMPUTERS EDUCATION"},
      {"COMPUTERS AND EDUCATION", "COMPUTERS EDUCATION"},
      {"The Journal of Statistics and Data Science Education",
       "JOURNAL STATISTICS DATA SCIENCE EDUCATION"},
      {"Spine (Phila Pa 1976)", "SPINE PHILA PA 1976"},
      {"Bio-Medical Materials", "BIO-MEDICAL MATERIALS"},
      {"Revue d'économie", "REVUE D'ÉCONOMIE"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(journalKey(c.title), c.key) << c.title;
}

TEST(JournalAbbrev, UsesTheRunThenTheTableThenTheWords) {
  JournalAbbrevs a(
      "W\tJOURNAL\tJ\nW\tINTERNATIONAL\tINT\nW\tDIGITAL\tDIGIT\nW\tCURATION\tCURAT\n"
      "T\tNURSING RESEARCH\tNURS RES\n");
  // This J9 is exactly 20 bytes, so its last word teaches nothing: DIGITAL stays DIGITAL despite
  // the table's DIGIT, while CURATION is left to the table's CURAT.
  a.learn("INTERNATIONAL JOURNAL OF DIGITAL CURATION", "INT J DIGITAL CURATI");
  a.learn("Teach. Stat.", "TEACH STAT");
  // Misaligned: a word and an abbreviation of another first letter teach nothing.
  a.learn("Revue Zed", "ZED REV");
  // In the "cut at 20" row the 20th byte is the blank before EVERYTHING, so 19 remain. In the
  // accented row the É would take bytes 20 and 21, so the cut moves back before it.
  const struct {
    const char* what;
    std::string_view title, abbrev;
  } cases[] = {
      {"the run's pair", "International Journal of Digital Curation", "INT J DIGITAL CURATI"},
      {"the run's JI", "Teach Stat", "TEACH STAT"},
      {"the table", "Nursing Research", "NURS RES"},
      {"the table, another spelling", "NURSING  RESEARCH", "NURS RES"},
      {"the words, the run's first", "Digital Journal", "DIGITAL J"},
      {"the words", "International Journal of Curation Things", "INT J CURAT THINGS"},
      {"the words, cut at 20", "International Journal of Curation and Digital Everything",
       "INT J CURAT DIGITAL"},
      {"a misaligned pair's words unused", "Revue Journal", "REVUE J"},
      {"no word known: upper case", "Knowledge and teaching", "KNOWLEDGE AND TEACHING"},
      {"never cut inside a character", "Journal of Zzzzzzzzzzzzzzzzzé Things",
       "J ZZZZZZZZZZZZZZZZZ"},
      {"upper case without dots", "Les Cah. Numér.", "LES CAH NUMÉR"},
      {"a conference stays whole", "Proceedings of the International Journal Day",
       "PROCEEDINGS OF THE INTERNATIONAL JOURNAL DAY"},
  };
  for (const auto& c : cases) EXPECT_EQ(a.abbreviate(c.title), c.abbrev) << c.what;
  EXPECT_TRUE(a.knows("nursing research"));
  // abbreviate shortens this title by its words, but knows asks only for whole titles.
  EXPECT_FALSE(a.knows("Digital Journal"));
}

TEST(JournalAbbrev, CarriesTheBuiltInTable) {
  // Nothing is taught here, so the results rest on the built-in table alone.
  const JournalAbbrevs a;
  const struct {
    std::string_view title, abbrev;
  } cases[] = {
      // The list's abbreviation, cut at 20 as the service's J9 is.
      {"Journal of Computational and Graphical Statistics", "J COMPUT GRAPHICAL S"},
      {"Computers & Education", "COMPUT EDUC"},
      {"International Journal of Mathematical Education in Science and Technology",
       "INT J MATH EDUC SCI"},
  };
  for (const auto& c : cases) EXPECT_EQ(a.abbreviate(c.title), c.abbrev) << c.title;
}

}  // namespace
}  // namespace tav
