// End to end: the CalCoRE corpus of both databases merged into one file of the service's
// format, read back whole, and converted by the default run; Scopus's bad inputs refused
// with nothing written.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/test_temp_dir.h"
#include "program_runner.h"
#include "records/export_file.h"
#include "records/records_run.h"
#include "tests/test_paths.h"

namespace tav {
namespace {

namespace fs = std::filesystem;

// Starts the built program on exports and judges it from outside, by its exit code, the text of
// its error stream and the files it leaves. Each test goes through the fixture's run(), whose
// working folder is a scratch folder, so short names such as merged.txt resolve there while the
// corpus is named by full path. Written exports come back through readExportFile, the library's
// reader, mostly flattened by readAll into one tag-to-text map per record. The corpus figures are
// tied to each other, so a change to the merge rules or the data moves several of them together.
const fs::path kRealData = fs::path(kTestSourceDir) / "tests" / "data" / "realdata";
// Built from kRealData during static initialization, so both must stay below it.
const fs::path kWos = kRealData / "calcore_wos.txt";
const fs::path kScopus = kRealData / "calcore_scopus.csv";

using Fields = std::map<std::string, std::string>;  // per tag, its text as read

// Copies tag and text into strings of its own, so the map can outlive the record handed to the
// callback. A field without a value is left out, which makes it look the same as a missing tag,
// and the first of a repeated tag wins because emplace does not overwrite.
Fields fieldsOf(const Record& r) {
  Fields out;
  for (std::size_t i = 0; i < r.size(); ++i) {
    const RecordField f = r.field(i);
    if (f.hasValue()) out.emplace(std::string(f.tag), std::string(f.text));
  }
  return out;
}

std::vector<Fields> readAll(const fs::path& file, ExportFileSummary* summary = nullptr) {
  std::vector<Fields> records;
  const ExportFileSummary s =
      readExportFile(file.string(), [&](const Record& r) { records.push_back(fieldsOf(r)); });
  // EXPECT rather than ASSERT, because a function that returns a value cannot use the fatal form;
  // the caller still gets the records read so far.
  EXPECT_EQ(s.status, ExportFileStatus::kRead) << file;
  if (summary) *summary = s;
  return records;
}

class ScopusRun : public ::testing::Test {
 protected:
  ProgramResult run(std::vector<std::string> words) {
    // The error stream and standard output go to the second folder, so work_ holds just the test's
    // inputs and what the program writes by itself.
    ProgramRun program(work_.path(), aside_.file("stderr"), std::move(words),
                       aside_.path() / "stdout");
    return program.finish();
  }
  TestTempDir work_;
  TestTempDir aside_;
};

TEST_F(ScopusRun, MergesTheTwoDatabasesIntoOneFile) {
  const ProgramResult r = run({"--plain", "-o", "merged.txt", kWos.string(), kScopus.string()});
  ASSERT_EQ(r.exitCode, kRecordsDone) << r.errors;
  // The whole error stream is compared, so one extra warning fails the test. The figures must add
  // up: 146 + 318 = 464 read, 127 + 14 = 141 dropped, 464 - 141 = 323 written.
  EXPECT_EQ(r.errors,
            kWos.string() + ": plain text, UTF-8, 146 records, 142 with references\n" +
                kScopus.string() + ": Scopus CSV, UTF-8, 318 records, 303 with references\n" +
                "464 records read from 2 files (146 from the service, 318 from Scopus), 141 "
                "duplicates dropped (127 by DOI, 14 by title), "
                "105 records filled, 5,597 references converted, 323 written to merged.txt\n");
  ExportFileSummary s;
  const std::vector<Fields> merged = readAll(work_.path() / "merged.txt", &s);
  EXPECT_EQ(s.records, 323u);
  EXPECT_EQ(s.warningCount, 0u);
  std::set<std::string> uts;
  // A record without UT enters the set as an empty string. The size of 323 shows that no two
  // records share a UT, and the count of "" that none lacks one.
  for (const Fields& f : merged) uts.insert(f.count("UT") ? f.at("UT") : "");
  EXPECT_EQ(uts.size(), 323u);
  EXPECT_EQ(uts.count(""), 0u);
  // The service's records come first, each with every field it had, as it had it; a
  // filled record only gains tags.
  const std::vector<Fields> service = readAll(kWos);
  ASSERT_EQ(service.size(), 146u);
  std::size_t gained = 0;
  // Index i must mean the same record in both lists, which holds only while the merge writes the
  // service's records first and in their input order.
  for (std::size_t i = 0; i < service.size(); ++i) {
    for (const auto& [tag, text] : service[i]) {
      // The "-" stands in for a lost tag, so the failure message shows it instead of at()
      // throwing.
      EXPECT_EQ(merged[i].count(tag) ? merged[i].at(tag) : "-", text)
          << "record " << i << " " << tag;
    }
    EXPECT_GE(merged[i].size(), service[i].size());
    // The loop above has matched each of the service's tags, so a larger map means added tags. The
    // total must equal the 105 records the program reports as filled.
    if (merged[i].size() > service[i].size()) ++gained;
  }
  EXPECT_EQ(gained, 105u);
  // The Scopus records left hold their references in the service's form.
  std::size_t withCr = 0;
  // What follows the first 146 is the 318 - 141 = 177 Scopus records that had no duplicate.
  for (std::size_t i = service.size(); i < merged.size(); ++i) {
    ASSERT_TRUE(merged[i].at("UT").starts_with("SCOPUS:2-s2.0-")) << i;
    if (merged[i].count("CR") == 0) continue;
    ++withCr;
    // The CR text holds one reference per line with no line end after the last, so two line ends
    // mean three references and NR must be "3".
    EXPECT_EQ(
        std::to_string(std::count(merged[i].at("CR").begin(), merged[i].at("CR").end(), '\n') + 1),
        merged[i].at("NR"))
        << i;
  }
  EXPECT_GT(withCr, 150u);
}

// The tab-delimited merge, saved as data.txt, converts with the default run.
TEST_F(ScopusRun, TabMergeConvertsWithTheDefaultRun) {
  ProgramResult r = run({"--tab", "-o", "data.txt", kWos.string(), kScopus.string()});
  ASSERT_EQ(r.exitCode, kRecordsDone) << r.errors;
  // The default run is given no file name: it finds the merge because it was saved as data.txt in
  // its working folder. The 323 it converts is the count the plain merge writes.
  r = runProgram(work_.path(), aside_.file("default-stderr"), " ");
  ASSERT_EQ(r.exitCode, 0) << r.errors;
  EXPECT_NE(r.output.find("Converted 323 records"), std::string::npos) << r.output;
  EXPECT_NE(work_.read("so.txt").find("NURSING RESEARCH"), std::string::npos);
}

// One small export per layout, through the whole run: as many cited references as the
// cell holds, each in the service's form, the authors as the service writes them.
TEST_F(ScopusRun, ConvertsEachLayoutsReferences) {
  // The layouts differ in where the year stands and what separates authors. In the 2025 cell "; "
  // parts both authors and references: its six pieces must become three references, the first
  // being "Cheng M.; Xue Y.; Cui M., ... (2025)". Of each reference the first author, year, source
  // in capitals, volume and first page remain, so "2, pp. 213-238" gives "V2, P213". A page that
  // starts with a letter takes a small p, as in "pE128", and a reference without an author gets
  // "[Anonymous]".
  const struct {
    const char* file;
    std::string csv;
    std::vector<std::string> au, cr;
  } cases[] = {
      {"before2023.csv",
       "Authors,Title,Year,Source title,Page count,References,EID\n"
       "\"Ampélas A., Smith J.R.\",T,2019,S,10,\"Ampélas, A., Télématique (2001) Les Cah. Numér., "
       "2, "
       "pp. 213-238; Smith, J., Other (1999) Nature, 4, pp. 1-2; Lone title\",2-s2.0-1\n",
       {"Ampélas, A", "Smith, JR"},
       {"Ampélas A, 2001, LES CAH NUMÉR, V2, P213", "Smith J, 1999, NATURE, V4, P1",
        "[Anonymous], LONE TITLE"}},
      {"from2023.csv",
       "Authors,Author full names,Title,Year,Page count,References,EID\n"
       "Flood E.L.; Chen-Lim M.-L.,\"Flood, Eloise L. (1); Chen-Lim, Mei-Lin (2)\",T,2024,6,"
       "\"Adams S.J., Stone E., Title, Nature, 401, pp. 390-408, (2023); The global epidemic, "
       "Nature, 5, (2023)\",2-s2.0-2\n",
       {"Flood, EL", "Chen-Lim, ML"},
       {"Adams SJ, 2023, NATURE, V401, P390", "[Anonymous], 2023, NATURE, V5"}},
      {"from2025.csv",
       "Authors,Author full names,Title,Year,References,EID\n"
       "Cheng M.; Xue Y.,\"Cheng, Ming (1); Xue, Yan (2)\",T,2025,\"Cheng M.; Xue Y.; Cui M., "
       "Title, Spine (Phila Pa 1976), 50, pp. E128-E139, (2025); Xue Y., Other, Nature, 1, "
       "(2020); Kim A.; Lee B., Third, Nature, 7, pp. 5-9, (2021)\",2-s2.0-3\n",
       {"Cheng, M", "Xue, Y"},
       {"Cheng M, 2025, SPINE (PHILA PA 1976), V50, pE128", "Xue Y, 2020, NATURE, V1",
        "Kim A, 2021, NATURE, V7, P5"}},
  };
  for (const auto& c : cases) {
    work_.write(c.file, c.csv);
    // The cases share out.txt, so each run must replace the file left by the case before it.
    const ProgramResult r = run({"--plain", "-o", "out.txt", c.file});
    ASSERT_EQ(r.exitCode, kRecordsDone) << r.errors;
    std::vector<std::string> au, cr, nr;
    readExportFile((work_.path() / "out.txt").string(), [&](const Record& rec) {
      std::string scratch;
      RecordField f{};
      if (rec.find("AU", f))
        recordForEachLine(f, scratch, [&](std::string_view i) { au.emplace_back(i); });
      if (rec.find("CR", f))
        recordForEachLine(f, scratch, [&](std::string_view i) { cr.emplace_back(i); });
      if (rec.find("NR", f)) nr.emplace_back(f.text);
    });
    EXPECT_EQ(au, c.au) << c.file;
    EXPECT_EQ(cr, c.cr) << c.file;
    // Comparing with a list of one string checks two things: that one record came back, and that
    // its NR equals the number of references expected.
    EXPECT_EQ(nr, std::vector<std::string>{std::to_string(c.cr.size())}) << c.file;
  }
}

TEST_F(ScopusRun, CheckCountsTheDuplicatesAcrossTheDatabases) {
  const ProgramResult r = run({"--check", kWos.string(), kScopus.string()});
  ASSERT_EQ(r.exitCode, kRecordsDone) << r.errors;
  // Only the end is compared, since the report on the files' fields comes before it. The duplicate
  // counts must equal those of the real merge, although --check writes no file.
  EXPECT_TRUE(
      r.errors.ends_with("464 records read from 2 files (146 from the service, 318 from Scopus), "
                         "141 duplicates dropped (127 by DOI, 14 by title), "
                         "nothing written (check)\n"))
      << r.errors;
  // 318 is the row count of the Scopus file alone, so the field counts are kept per input and not
  // summed with the service's 146.
  EXPECT_NE(r.errors.find("\n  UT   318\n"), std::string::npos) << r.errors;
}

TEST_F(ScopusRun, RefusesBadScopusInputsAndWritesNothing) {
  work_.write("ris.ris", "TY  - JOUR\r\nAU  - Smith J.\r\nER  - \r\n");
  work_.write("bib.bib", "Scopus\nEXPORT DATE: 17 December 2024\n\n@ARTICLE{x,\n}\n");
  work_.write("excel.csv", "Authors;Title;Year;EID\r\nA;B;2020;1\r\n");
  const struct {
    const char* file;
    std::string errors;
  } cases[] = {
      {"ris.ris",
       "tavrin: ris.ris: not an export (a RIS file): such exports lack the cited references: "
       "export from the service as Plain text or Tab-delimited, with Full Record and Cited "
       "References, or from Scopus as CSV with all information\n"},
      {"bib.bib",
       "tavrin: bib.bib: not an export (a BibTeX file): such exports lack the cited "
       "references: export from the service as Plain text or Tab-delimited, with Full Record "
       "and Cited References, or from Scopus as CSV with all information\n"},
      {"excel.csv",
       "tavrin: excel.csv: not an export (values separated by ';', as a spreadsheet saves "
       "them): use the CSV file as exported, with ',' between values\n"},
  };
  for (const auto& c : cases) {
    // The good corpus file comes first, so the case shows that one refused input stops the whole
    // run, even after a usable one.
    const ProgramResult r = run({"--plain", "-o", "out.txt", kWos.string(), c.file});
    EXPECT_EQ(r.exitCode, kRecordsRefused) << c.file;
    // Only the end is compared, which leaves room for lines about the good file before the
    // refusal.
    EXPECT_TRUE(r.errors.ends_with(c.errors + "tavrin: nothing written\n")) << r.errors;
    EXPECT_FALSE(fs::exists(work_.path() / "out.txt")) << c.file;
  }
}

// A cut file: the rows before the cut are written, the cut row is a warning.
TEST_F(ScopusRun, ReportsATruncatedExport) {
  // Binary mode keeps the bytes and line ends as they are on every platform, so the cut copy
  // differs from the export only in its length.
  std::ifstream in(kScopus, std::ios::binary);
  const std::string whole(std::istreambuf_iterator<char>(in), {});
  // Half the size falls inside a quoted value of this corpus, which the warning expected below
  // depends on; other data could be cut between rows and give no warning.
  work_.write("cut.csv", whole.substr(0, whole.size() / 2));
  // The + 1 keeps the line end, so the header is complete and only the rows are missing.
  work_.write("header.csv", whole.substr(0, whole.find('\n') + 1));
  ProgramResult r = run({"--plain", "-o", "out.txt", "cut.csv"});
  ASSERT_EQ(r.exitCode, kRecordsDone) << r.errors;
  EXPECT_NE(r.errors.find("is never closed: the row is skipped\n"), std::string::npos) << r.errors;
  // An export with a header and no rows is accepted: the run ends as done and reports 0 records,
  // unlike the refused inputs above.
  r = run({"--plain", "-o", "empty.txt", "header.csv"});
  ASSERT_EQ(r.exitCode, kRecordsDone) << r.errors;
  EXPECT_NE(r.errors.find("header.csv: Scopus CSV, UTF-8, 0 records"), std::string::npos)
      << r.errors;
}

}  // namespace
}  // namespace tav
