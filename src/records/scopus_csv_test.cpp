// Tests of reading Scopus's CSV export: the CSV rules, the three layouts, each column's
// tag, and the refusals.
#include "records/scopus_csv.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/test_temp_dir.h"
#include "records/export_file.h"

namespace tav {
namespace {

using Strings = std::vector<std::string>;
using Fields = std::map<std::string, Strings>;  // per tag, its items or its one value

// Lists are gathered per tag, so a tag that occurs in two fields of one record would have its
// lines joined in one list. Each line is copied into a string of its own, because the view passed
// to the callback may point into scratch, which the next field reuses.
Fields fieldsOf(const Record& r) {
  Fields out;
  std::string scratch;
  for (std::size_t i = 0; i < r.size(); ++i) {
    const RecordField f = r.field(i);
    Strings& slot = out[std::string(f.tag)];
    recordForEachLine(f, scratch, [&](std::string_view l) { slot.emplace_back(l); });
  }
  return out;
}

// Holds copies only, so the checks can run after the reader and its records are gone.
struct Read {
  ExportFileSummary summary;
  std::vector<Fields> records;
  Strings warnings;
};

// Goes through a real file and readExportFile rather than a CSV function, so each case also
// exercises the recognition of the format. Records are copied inside the callback, in the order
// the reader delivers them.
Read readCsv(std::string_view bytes) {
  TestTempDir dir;
  dir.write("scopus.csv", bytes);
  Read r;
  r.summary = readExportFile(dir.file("scopus.csv"),
                             [&](const Record& rec) { r.records.push_back(fieldsOf(rec)); });
  for (const ReadWarning& w : r.summary.warnings) {
    // Puts the line number before the text, as in "2: a row of ...", so that one string comparison
    // checks both.
    r.warnings.push_back(std::to_string(w.line) + ": " + w.message);
  }
  return r;
}

TEST(ScopusCsv, ReadsTheCsvRules) {
  // Starts with the three bytes of the UTF-8 byte order mark. They stand before the opening quote
  // of Title, so a reader that kept them would find neither the quote nor the column name.
  const std::string head = "\xEF\xBB\xBF\"Title\",\"EID\",\"Year\"\r\n";
  const struct {
    const char* what;
    std::string in;
    Strings titles;
    Strings warnings;
  } cases[] = {
      {"quoted values, CR LF rows",
       head + "\"A, b\",\"2-s2.0-1\",\"2020\"\r\n\"C\",\"2-s2.0-2\",\"2021\"\r\n",
       {"A, b", "C"},
       {}},
      {"doubled quotes",
       head + "\"He said \"\"no\"\"\",\"2-s2.0-1\",2020\n",
       {"He said \"no\""},
       {}},
      {"a line end inside quotes",
       head + "\"one\r\ntwo\nthree\",\"2-s2.0-1\",2020\n",
       {"one two three"},
       {}},
      {"unquoted values, LF rows, no BOM", "Title,EID,Year\nPlain,2-s2.0-1,2020\n", {"Plain"}, {}},
      {"no line end at the end", head + "Last,2-s2.0-1,2020", {"Last"}, {}},
      {"empty lines are no rows", head + "\n\nA,2-s2.0-1,2020\n\n", {"A"}, {}},
      {"a row too short is skipped",
       head + "A,2-s2.0-1\nB,2-s2.0-2,2021\n",
       {"B"},
       {"2: a row of 2 values where the header has 3: the row is skipped"}},
      {"a row too long is skipped",
       head + "A,2-s2.0-1,2020,x\n",
       {},
       {"2: a row of 4 values where the header has 3: the row is skipped"}},
      {"an unclosed quote ends the file",
       head + "A,2-s2.0-1,2020\n\"B,2-s2.0-2,2021\nC\n",
       {"A"},
       {"3: a quoted value that starts in this row is never closed: the row is skipped"}},
      {"a header only", head, {}, {}},
  };
  for (const auto& c : cases) {
    const Read r = readCsv(c.in);
    // Skipped rows are warnings and do not change the status: even a file with a header only
    // counts as read. A failure here ends the whole test, so later cases do not run.
    ASSERT_EQ(r.summary.status, ExportFileStatus::kRead) << c.what;
    EXPECT_EQ(r.summary.format, ExportFormat::kScopusCsv) << c.what;
    Strings titles;
    // A record without a title gives an empty string, so it shows up as a difference in the list
    // instead of at() throwing.
    for (const Fields& f : r.records) titles.push_back(f.count("TI") ? f.at("TI")[0] : "");
    EXPECT_EQ(titles, c.titles) << c.what;
    // The count in the summary covers delivered records only; a skipped row is not in it.
    EXPECT_EQ(r.summary.records, c.titles.size()) << c.what;
    EXPECT_EQ(r.warnings, c.warnings) << c.what;
  }
}

// The first two cases show that Title and EID are both needed: each file has just one of them. The
// others check that a refusal also says what the file looks like, even when the header cannot be
// split because its quote stays open.
TEST(ScopusCsv, RefusesWhatIsNoScopusExport) {
  const struct {
    const char* what;
    std::string in;
    std::string_view looks;
  } cases[] = {
      {"a CSV without Title", "Authors,EID\nA,1\n", "comma-separated values"},
      {"Title alone", "Title,Year\nA,2020\n", "comma-separated values"},
      {"a header with an open quote", "\"Title,EID\nA,1\n", "comma-separated values"},
      {"saved again with ';'", "Authors;Title;Year;EID\nA;B;2020;1\n",
       "values separated by ';', as a spreadsheet saves them"},
      {"RIS", "TY  - JOUR\nAU  - Smith J.\nER  -\n", "a RIS file"},
      {"BibTeX", "Scopus\nEXPORT DATE: 17 December 2024\n\n@ARTICLE{Smith2024,\n}\n",
       "a BibTeX file"},
  };
  for (const auto& c : cases) {
    const Read r = readCsv(c.in);
    EXPECT_EQ(r.summary.status, ExportFileStatus::kNotExport) << c.what;
    EXPECT_EQ(r.summary.looks, c.looks) << c.what;
    // A refusal has to come before the first record is delivered, so a caller never has to take
    // records back.
    EXPECT_TRUE(r.records.empty()) << c.what;
  }
}

// Column names match in either case and with blanks around them, as "eid " and " TITLE " do here.
// With no Document Type column the record still gets PT, with the value J.
TEST(ScopusCsv, FindsColumnsByNameInAnyOrder) {
  const Read r = readCsv("Unknown,eid , TITLE ,Source title\nx,2-s2.0-9,T,Journal of Things\n");
  ASSERT_EQ(r.records.size(), 1u);
  const Fields want = {
      {"PT", {"J"}}, {"TI", {"T"}}, {"SO", {"JOURNAL OF THINGS"}}, {"UT", {"SCOPUS:2-s2.0-9"}}};
  // Compares the whole map, so a tag made from the column Unknown would fail the test.
  EXPECT_EQ(r.records[0], want);
  // The map sorts by tag and hides the order, so the order is checked here. It is not that of the
  // columns: EID stands before Title in the file, yet UT comes last.
  EXPECT_EQ(r.summary.tags, (Strings{"PT", "TI", "SO", "UT"}));
}

// One row of each layout, every column the reader maps.
TEST(ScopusCsv, MapsEachLayoutsColumnsToTags) {
  // In this row authors are separated by commas, and there is no column of full names. Art. No. is
  // empty and Page count is filled, but neither has a tag in want2022.
  const std::string before2023 =
      "Authors,Title,Year,Source title,Volume,Issue,Art. No.,Page start,Page end,Page count,"
      "Cited by,DOI,Authors with affiliations,Abstract,Author Keywords,Index Keywords,"
      "Funding Details,Funding Text 1,Funding Text 2,References,Correspondence Address,"
      "Publisher,ISSN,ISBN,PubMed ID,Language of Original Document,Abbreviated Source Title,"
      "Document Type,EID\n"
      "\"Ampélas A., Smith J.R.\",A study,2019,Les Cahiers du numérique,2,3,,213,238,26,4,"
      "10.1/X,\"Ampélas, A., Univ A, Paris, France; Smith, J.R., Univ B, Rome, Italy; Ampélas, "
      "A., Univ B, Rome, Italy\",\"It works. © 2019 Elsevier Ltd. All rights reserved.\","
      "one; two,three; ,NSF,Text one,Text two,\"Ampélas, A., Télématique (2001) Les Cah. Numér., "
      "2, pp. 213-238; Smith, J., Other (1999) J. Things, 4, pp. 1-2\",\"A. Ampélas; Univ A, "
      "Paris, France; email: a@x.fr\",Elsevier,12345678,978-0,123,French,Cah. Numér.,"
      "Conference paper,2-s2.0-1\n";
  // Here authors are separated by semicolons and the full names carry a number in brackets.
  // Authors inside a reference are separated by commas, so every semicolon in References ends a
  // reference, even after "Arcus at the hospital", which has no year.
  const std::string from2023 =
      "Authors,Author full names,Title,Year,Source title,Page count,Authors with affiliations,"
      "References,Funding Texts,Document Type,EID\n"
      "Flood E.L.; Chen-Lim M.-L.,\"Flood, Eloise L. (57219859113); Chen-Lim, Mei-Lin "
      "(45160899900)\",T,2024,Nursing Research,6,\"Flood E.L., Hospital X, PA, United States; "
      "Chen-Lim M.-L., Hospital X, PA, United States\",\"Adams S.J., Stone E., Title, Lancet, "
      "401, pp. 390-408, (2023); Arcus at the hospital; The global epidemic, Lancet Rheumatol, "
      "5, (2023)\",Funded.,Erratum,2-s2.0-2\n";
  // Here the authors inside a reference are separated by semicolons too. Cutting at each one would
  // give four pieces instead of two references, so the cut has to follow a year in brackets.
  const std::string from2025 =
      "Authors,Author full names,Title,Year,Source title,References,Document Type,EID\n"
      "Cheng M.; Xue Y.,\"Cheng, Ming (1); Xue, Yan (2)\",T,2025,Spine,\"Cheng M.; Xue Y.; Cui "
      "M., Title, Spine (Phila Pa 1976), 50, pp. E128-E139, (2025); Xue Y., Other, J. X, 1, "
      "(2020)\",Book chapter,2-s2.0-3\n";
  // AF repeats the short names, for lack of full ones. C1 turns three author and address pairs
  // into two lines, one per address: Ampélas is listed under Univ A and again, after Smith, under
  // Univ B. The correspondence cell is divided between RP and EM, both funding texts join in FX,
  // and the empty keyword after "three; " is dropped.
  const Fields want2022 = {
      {"PT", {"C"}},
      {"AU", {"Ampélas, A", "Smith, JR"}},
      {"AF", {"Ampélas, A", "Smith, JR"}},
      {"TI", {"A study"}},
      {"SO", {"LES CAHIERS DU NUMÉRIQUE"}},
      {"LA", {"French"}},
      {"DT", {"Proceedings Paper"}},
      {"DE", {"one; two"}},
      {"ID", {"three"}},
      {"AB", {"It works."}},
      {"C1",
       {"[Ampélas, A] Univ A, Paris, France.", "[Smith, JR; Ampélas, A] Univ B, Rome, Italy."}},
      {"RP", {"A. Ampélas; Univ A, Paris, France"}},
      {"EM", {"a@x.fr"}},
      {"FU", {"NSF"}},
      {"FX", {"Text one Text two"}},
      {"CR",
       {"Ampélas, A., Télématique (2001) Les Cah. Numér., 2, pp. 213-238",
        "Smith, J., Other (1999) J. Things, 4, pp. 1-2"}},
      {"NR", {"2"}},
      {"TC", {"4"}},
      {"PU", {"Elsevier"}},
      {"SN", {"1234-5678"}},
      {"BN", {"978-0"}},
      {"J9", {"CAH NUMÉR"}},
      {"JI", {"Cah. Numér."}},
      {"PY", {"2019"}},
      {"VL", {"2"}},
      {"IS", {"3"}},
      {"BP", {"213"}},
      {"EP", {"238"}},
      {"DI", {"10.1/X"}},
      {"PM", {"123"}},
      {"UT", {"SCOPUS:2-s2.0-1"}},
  };
  // The affiliation cell has short names, but C1 shows the full ones, so each short name has to be
  // matched to its author. The numbers in brackets are gone from AF. NR is the number of CR items,
  // 3.
  const Fields want2024 = {
      {"PT", {"J"}},
      {"AU", {"Flood, EL", "Chen-Lim, ML"}},
      {"AF", {"Flood, Eloise L.", "Chen-Lim, Mei-Lin"}},
      {"TI", {"T"}},
      {"SO", {"NURSING RESEARCH"}},
      {"DT", {"Correction"}},
      {"C1", {"[Flood, Eloise L.; Chen-Lim, Mei-Lin] Hospital X, PA, United States."}},
      {"FX", {"Funded."}},
      {"CR",
       {"Adams S.J., Stone E., Title, Lancet, 401, pp. 390-408, (2023)", "Arcus at the hospital",
        "The global epidemic, Lancet Rheumatol, 5, (2023)"}},
      {"NR", {"3"}},
      {"PY", {"2024"}},
      {"UT", {"SCOPUS:2-s2.0-2"}},
  };
  // The bracket in "Spine (Phila Pa 1976)" ends in a year but holds other words, and it must not
  // end the reference.
  const Fields want2025 = {
      {"PT", {"B"}},
      {"AU", {"Cheng, M", "Xue, Y"}},
      {"AF", {"Cheng, Ming", "Xue, Yan"}},
      {"TI", {"T"}},
      {"SO", {"SPINE"}},
      {"DT", {"Book Chapter"}},
      {"CR",
       {"Cheng M.; Xue Y.; Cui M., Title, Spine (Phila Pa 1976), 50, pp. E128-E139, (2025)",
        "Xue Y., Other, J. X, 1, (2020)"}},
      {"NR", {"2"}},
      {"PY", {"2025"}},
      {"UT", {"SCOPUS:2-s2.0-3"}},
  };
  const struct {
    const char* what;
    const std::string& in;
    const Fields& want;
  } cases[] = {{"before 2023", before2023, want2022},
               {"2023-2024", from2023, want2024},
               {"2025 on", from2025, want2025}};
  for (const auto& c : cases) {
    const Read r = readCsv(c.in);
    ASSERT_EQ(r.records.size(), 1u) << c.what;
    EXPECT_EQ(r.warnings, Strings{}) << c.what;
    // Compares tag by tag so that a failure names the tag; a missing tag counts as an empty list.
    for (const auto& [tag, items] : c.want) {
      EXPECT_EQ(r.records[0].count(tag) ? r.records[0].at(tag) : Strings{}, items)
          << c.what << " " << tag;
    }
    // The loop above looks only at expected tags, so this is what catches an extra one.
    EXPECT_EQ(r.records[0].size(), c.want.size()) << c.what;
    EXPECT_EQ(r.summary.recordsWithCr, 1u) << c.what;
  }
}

// Calls the value functions directly, without a file, so each rule is tested apart from the CSV
// reading.
TEST(ScopusCsv, AppliesTheValueRules) {
  const struct {
    // Closing initials go behind a comma and lose their points and blanks: "Cleveland W. S."
    // becomes "Cleveland, WS". Surnames of several words stay whole, and a name without initials
    // comes back unchanged.
    std::string_view in, author;
  } authors[] = {
      {"Chen-Lim M.-L.", "Chen-Lim, ML"},
      {"De Veaux R.D.", "De Veaux, RD"},
      {"Flood E.L.", "Flood, EL"},
      {"Aristotle", "Aristotle"},
      {"Calabrese Barton A.", "Calabrese Barton, A"},
      {"Müller Th.", "Müller, Th"},
      {"World Health Organization", "World Health Organization"},
      {"Cleveland W. S.", "Cleveland, WS"},
      {"Ayele W Y.", "Ayele, WY"},
      {"Li X.", "Li, X"},
      {"Ali", "Ali"},
  };
  for (const auto& c : authors) EXPECT_EQ(scopusAuthor(c.in), c.author) << c.in;

  const struct {
    std::string_view in, out;
  } abstracts[] = {
      {"Results hold. © 2024 Wolters Kluwer Health, Inc. All rights reserved.", "Results hold."},
      {"Results hold. Copyright © 2023 The Authors. Published by X. Licensed CC BY.",
       "Results hold."},
      {"© 2020 IEEE.", ""},
      {"Why it matters © 2023 Blackwell Publishing Ltd. All rights reserved.", "Why it matters"},
      {"Costs fell (© figures by X) and rose.", "Costs fell (© figures by X) and rose."},
      {"No notice here.", "No notice here."},
  };
  for (const auto& c : abstracts) EXPECT_EQ(scopusAbstract(c.in), c.out) << c.in;

  // The two results are independent: "Conference review" keeps its own text as document type but
  // is still C. A type without a mapping, such as "Retracted", passes through unchanged and counts
  // as J.
  const struct {
    std::string_view in, dt, pt;
  } types[] = {
      {"Article", "Article", "J"},
      {"review", "Review", "J"},
      {"Editorial", "Editorial Material", "J"},
      {"Erratum", "Correction", "J"},
      {"Note", "Article", "J"},
      {"Short survey", "Article", "J"},
      {"Conference paper", "Proceedings Paper", "C"},
      {"Conference review", "Conference review", "C"},
      {"Book", "Book", "B"},
      {"Book chapter", "Book Chapter", "B"},
      {"Retracted", "Retracted", "J"},
      {"Letter", "Letter", "J"},
  };
  for (const auto& c : types) {
    EXPECT_EQ(scopusDocumentType(c.in), c.dt) << c.in;
    EXPECT_EQ(scopusPublicationType(c.in), c.pt) << c.in;
  }
}

// With bySemicolon false the cell is cut at its semicolons; with true, only at one that follows a
// year in brackets, so the second cell gives two references and not four. A single reference stays
// whole, and an empty cell makes no call at all.
TEST(ScopusCsv, SplitsReferencesAfterTheirYearInThe2025Layout) {
  const struct {
    std::string_view cell;
    bool bySemicolon;
    Strings refs;
  } cases[] = {
      {"A B., T, S, 1, (2020); C D., U, V, 2, (2021)",
       false,
       {"A B., T, S, 1, (2020)", "C D., U, V, 2, (2021)"}},
      {"A B.; C D., T, S, 1, (2020); E F.; G H., U, V (Phila 1976), 2, (2021)",
       true,
       {"A B.; C D., T, S, 1, (2020)", "E F.; G H., U, V (Phila 1976), 2, (2021)"}},
      {"A B.; C D., T, S, (1999)", true, {"A B.; C D., T, S, (1999)"}},
      {"", true, {}},
  };
  for (const auto& c : cases) {
    Strings refs;
    scopusForEachReference(c.cell, c.bySemicolon,
                           [&](std::string_view r) { refs.emplace_back(r); });
    EXPECT_EQ(refs, c.refs) << c.cell;
  }
}

}  // namespace
}  // namespace tav
