// End to end: the list of records not written (--dropped) on real merges, read back by
// an independent CSV reader and, where one is installed, by a spreadsheet program, and
// the names it refuses.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "records/records_run.h"
#include "tests/records_test_support.h"

namespace tav {
namespace {

namespace fs = std::filesystem;

const char* const kTabUtf8 = "wosfile_wos_tab_delimited_win_utf8.txt";
const char* const kTabUtf16 = "wosfile_wos_tab_delimited_win_utf16.txt";

// One row of the list as Python's csv module read it, by column name.
using Row = std::map<std::string, std::string>;

std::vector<std::string> split(const std::string& line, char sep) {
  std::vector<std::string> cells;
  std::stringstream in(line);
  for (std::string cell; std::getline(in, cell, sep);) cells.push_back(cell);
  if (!line.empty() && line.back() == sep) cells.emplace_back();
  return cells;
}

// The rows of a CSV file as tests/csv_rows_check.py prints them; bom says whether the
// file began with a byte-order mark. A reader that fails leaves no row and says why.
struct CsvView {
  bool bom = false;
  std::vector<std::string> header;
  std::vector<Row> rows;
  std::string failure;
};

CsvView readCsv(const fs::path& csv, const fs::path& scratch) {
  CsvView view;
  const std::string cmd = std::string("/usr/bin/python3 ") + kTestSourceDir +
                          "/tests/csv_rows_check.py '" + csv.string() + "' > '" + scratch.string() +
                          "' 2>&1";
  const int status = std::system(cmd.c_str());
  std::ifstream in(scratch, std::ios::binary);
  std::string line;
  if (status != 0 || !std::getline(in, line)) {
    view.failure = "the reader failed: " + std::string(std::istreambuf_iterator<char>(in), {});
    return view;
  }
  view.bom = line == "bom";
  if (std::getline(in, line)) view.header = split(line, '\t');
  while (std::getline(in, line)) {
    const std::vector<std::string> cells = split(line, '\t');
    if (cells.size() != view.header.size()) {
      view.failure = "a row of " + std::to_string(cells.size()) + " values: " + line;
      return view;
    }
    Row& row = view.rows.emplace_back();
    for (std::size_t i = 0; i < cells.size(); ++i) row[view.header[i]] = cells[i];
  }
  return view;
}

// The lines of a file, the first numbered 1.
std::vector<std::string> linesOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::string> lines{""};
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// True when the record that begins at `line` of the file holds `ut`: on that line (one
// record a line), or before the record's end (plain text).
bool recordAtHolds(const std::vector<std::string>& lines, std::size_t line, const std::string& ut) {
  for (std::size_t at = line; at > 0 && at < lines.size(); ++at) {
    if (lines[at].find(ut) != std::string::npos) return true;
    if (at > line && (lines[at].starts_with("ER") || lines[at].starts_with("PT ") ||
                      !lines[line].starts_with("PT "))) {
      return false;
    }
  }
  return false;
}

class RecordsDropped : public RecordsProgramTest {};

// Three exports of the same 50 records: the copies are listed, each with the line it
// came from and the record kept in its place.
TEST_F(RecordsDropped, ListsEveryDuplicateWithTheRecordKeptInItsPlace) {
  copyReal(kTabUtf8, "a.txt");
  copyReal(kTabUtf8, "b.txt");
  copyReal(kTabUtf16, "c.txt");
  const ProgramResult r =
      run({"--plain", "-o", "out.txt", "--dropped", "dropped.csv", "a.txt", "b.txt", "c.txt"});
  ASSERT_EQ(r.exitCode, kRecordsDone) << r.errors;
  EXPECT_NE(
      r.errors.find("100 duplicates dropped (100 by accession number), 50 written to out.txt, "
                    "100 listed in "
                    "dropped.csv\n"),
      std::string::npos)
      << r.errors;
  const CsvView csv = readCsv(work_.path() / "dropped.csv", aside_.path() / "rows.txt");
  ASSERT_EQ(csv.failure, "");
  EXPECT_TRUE(csv.bom);
  EXPECT_EQ(csv.header,
            (std::vector<std::string>{"UT", "DI", "PY", "First author", "Title", "File", "Line",
                                      "Reason", "Kept UT", "Kept file", "Kept line"}));
  ASSERT_EQ(csv.rows.size(), 100u);
  const std::vector<std::string> kept = linesOf(work_.path() / "a.txt");
  const std::vector<std::string> copy = linesOf(work_.path() / "b.txt");
  std::map<std::string, int> perFile;
  for (const Row& row : csv.rows) {
    SCOPED_TRACE(row.at("UT"));
    ++perFile[row.at("File")];
    EXPECT_TRUE(row.at("UT").starts_with("WOS:"));
    EXPECT_EQ(row.at("Reason"), "duplicate by UT");
    EXPECT_EQ(row.at("Kept UT"), row.at("UT"));
    EXPECT_EQ(row.at("Kept file"), "a.txt");
    EXPECT_TRUE(recordAtHolds(kept, std::stoul(row.at("Kept line")), row.at("UT")));
    // c.txt is b.txt in UTF-16: the same records on the same lines.
    EXPECT_TRUE(recordAtHolds(copy, std::stoul(row.at("Line")), row.at("UT")));
    EXPECT_FALSE(row.at("Title").empty());
    EXPECT_FALSE(row.at("First author").empty());
    EXPECT_EQ(row.at("First author").find(';'), std::string::npos);
  }
  EXPECT_EQ(perFile, (std::map<std::string, int>{{"b.txt", 50}, {"c.txt", 50}}));
}

// A merge of both databases with a filter: every record not written is listed once, for
// the reason the report counts it under, and a Scopus copy names the service record
// that was kept and filled from it.
TEST_F(RecordsDropped, AMergeListsDuplicatesAndFilteredRecordsAsTheReportCountsThem) {
  copyReal("calcore_wos.txt", "wos.txt");
  copyReal("calcore_scopus.csv", "scopus.csv");
  const ProgramResult r = run({"--tab", "-o", "out.txt", "--dropped", "dropped.csv", "--years",
                               "2022-", "wos.txt", "scopus.csv"});
  ASSERT_EQ(r.exitCode, kRecordsDone) << r.errors;
  const CsvView csv = readCsv(work_.path() / "dropped.csv", aside_.path() / "rows.txt");
  ASSERT_EQ(csv.failure, "");
  std::map<std::string, std::size_t> reasons;
  const std::vector<std::string> wos = linesOf(work_.path() / "wos.txt");
  const std::vector<std::string> scopus = linesOf(work_.path() / "scopus.csv");
  for (const Row& row : csv.rows) {
    SCOPED_TRACE(row.at("UT") + " " + row.at("Reason"));
    ++reasons[row.at("Reason")];
    const bool fromScopus = row.at("File") == "scopus.csv";
    EXPECT_TRUE(recordAtHolds(fromScopus ? scopus : wos, std::stoul(row.at("Line")),
                              fromScopus ? row.at("UT").substr(7) : row.at("UT")));
    if (row.at("Reason") == "year") {
      EXPECT_LT(std::stoi(row.at("PY")), 2022);
      EXPECT_EQ(row.at("Kept file") + row.at("Kept UT") + row.at("Kept line"), "");
      continue;
    }
    EXPECT_TRUE(fromScopus);
    EXPECT_TRUE(row.at("UT").starts_with("SCOPUS:2-s2.0-"));
    EXPECT_EQ(row.at("Kept file"), "wos.txt");
    EXPECT_TRUE(row.at("Kept UT").starts_with("WOS:"));
    EXPECT_TRUE(recordAtHolds(wos, std::stoul(row.at("Kept line")), row.at("Kept UT")));
  }
  EXPECT_EQ(reasons["duplicate by DOI"], 127u);
  EXPECT_EQ(reasons["duplicate by title"], 14u);
  ASSERT_GT(reasons["year"], 0u);
  EXPECT_EQ(reasons.size(), 3u);
  EXPECT_NE(r.errors.find("  --years: " + std::to_string(reasons["year"]) + " records removed"),
            std::string::npos)
      << r.errors;
  const std::size_t written = recordsCountOf(work_.read("out.txt"), "\n");
  EXPECT_EQ(written - 1 + csv.rows.size(), 464u);
}

// What a spreadsheet program makes of the list: the same rows. Its import is set as its
// dialog offers for this file (comma, double quote, UTF-8): run headless, it takes the
// system's character set otherwise, byte-order mark or not. Skipped where none is
// installed.
TEST_F(RecordsDropped, ASpreadsheetProgramOpensTheList) {
  if (std::system("command -v soffice >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "soffice is not installed: the list was not opened in a spreadsheet";
  }
  copyReal(kTabUtf8, "a.txt");
  copyReal(kTabUtf16, "b.txt");
  ASSERT_EQ(
      run({"--plain", "-o", "out.txt", "--dropped", "dropped.csv", "a.txt", "b.txt"}).exitCode,
      kRecordsDone);
  // Into a workbook, and the workbook's sheet back out as CSV, for a reader to compare.
  const std::string soffice = "cd '" + work_.path().string() + "' && HOME='" +
                              aside_.path().string() + "' soffice --headless ";
  ASSERT_EQ(std::system((soffice + "--infilter=CSV:44,34,76 --convert-to xlsx --outdir sheet "
                                   "dropped.csv >/dev/null 2>&1")
                            .c_str()),
            0);
  ASSERT_EQ(std::system((soffice + "--convert-to 'csv:Text - txt - csv (StarCalc):44,34,76' "
                                   "--outdir back sheet/dropped.xlsx >/dev/null 2>&1")
                            .c_str()),
            0);
  const CsvView original = readCsv(work_.path() / "dropped.csv", aside_.path() / "a.txt");
  const CsvView sheet = readCsv(work_.path() / "back" / "dropped.csv", aside_.path() / "b.txt");
  ASSERT_EQ(sheet.failure, "");
  EXPECT_EQ(sheet.header, original.header);
  EXPECT_EQ(sheet.rows, original.rows);
}

// A signal while both files are being written removes both unfinished files and leaves
// the old ones as they were. The run stops itself once the output's unfinished file has
// its first bytes (the pause hook), so the signal comes while it is known to be writing.
TEST_F(RecordsDropped, ASignalLeavesTheOldListAndOutputAsTheyWere) {
  copyReal("wosfile_wos_plaintext.txt", "in.txt");
  work_.write("out.txt", "an earlier output");
  work_.write("dropped.csv", "an earlier list");
  const auto before = recordsSnapshot(work_.path());
  ProgramRun program(work_.path(), aside_.file("stderr"),
                     {"-o", "out.txt", "--dropped", "dropped.csv", "in.txt", "in.txt", "in.txt"},
                     {}, -1, {},
                     pauseHookEnv({"TEST_PAUSE_FILE=.out.txt.1.tmp", "TEST_PAUSE_SIZE=0"}));
  ASSERT_TRUE(program.waitStopped()) << "the run wrote no unfinished output";
  EXPECT_TRUE(fs::exists(work_.path() / ".dropped.csv.1.tmp"));
  program.sendSignal(SIGTERM);
  program.resume();
  EXPECT_EQ(program.finish().exitCode, 143);
  EXPECT_EQ(recordsSnapshot(work_.path()), before);
}

TEST_F(RecordsDropped, RefusesAListThatWouldTakeTheOutputsOrAnInputsPlace) {
  copyReal(kTabUtf8, "in.txt");
  work_.write("out.txt", "an earlier output");
  const auto before = recordsSnapshot(work_.path());
  const struct {
    std::vector<std::string> words;
    int code;
    std::string says;
  } cases[] = {
      {{"--dropped", "out.txt"}, kRecordsRefused, "--dropped names the output out.txt"},
      {{"--dropped", "in.txt"}, kRecordsRefused, "the list --dropped in.txt is the input in.txt"},
      {{"--dropped", "missing/list.csv"}, kRecordsFailed, "missing/list.csv: cannot be written"},
      {{"--dropped", "."}, kRecordsFailed, ".: is a folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    std::vector<std::string> words = {"--plain", "-o", "out.txt"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    words.push_back("in.txt");
    const ProgramResult r = run(words);
    EXPECT_EQ(r.exitCode, c.code) << r.errors;
    EXPECT_NE(r.errors.find(c.says), std::string::npos) << r.errors;
    EXPECT_EQ(recordsSnapshot(work_.path()), before);
  }
}

}  // namespace
}  // namespace tav
