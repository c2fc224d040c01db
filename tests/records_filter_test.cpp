// End to end: the filters of the complete-records mode on a real export, counted against
// a reading of the export of the test's own, and the refusals of names and spans.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "records/records_run.h"
#include "base/text.h"
#include "tests/records_test_support.h"

namespace tav {
namespace {

namespace fs = std::filesystem;

// The 2026 layout of the service's tab-delimited export, one record a line.
const char* const kExport = "scientopy_wos_2026_04_02_4071.txt";

// Splits at tabs. An empty cell between two tabs stays as an empty string, so later cells keep
// their index under the header, but nothing is added after a final tab: "a<tab><tab>b<tab>" gives
// "a", "", "b".
std::vector<std::string> cellsOf(const std::string& line) {
  std::vector<std::string> cells;
  std::stringstream in(line);
  for (std::string cell; std::getline(in, cell, '\t');) cells.push_back(cell);
  return cells;
}

std::string lowered(std::string s) {
  // The parameter is unsigned char because tolower is undefined for negative values, which bytes
  // from 0x80 up would be where char is signed.
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// The export's records as tag -> value, read here without the program's reader.
std::vector<std::map<std::string, std::string>> readRecords(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string line;
  std::getline(in, line);
  // Cut without a test, so the export must begin with the mark. Left in, its three bytes would
  // become part of the first tag's name.
  line.erase(0, 3);  // the byte-order mark
  // The stream is binary and getline takes off only the line feed. A carriage return left here
  // would stay on the last tag, and lookups of that tag would miss.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  const std::vector<std::string> tags = cellsOf(line);
  std::vector<std::map<std::string, std::string>> records;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A line of nothing but spaces and tabs is no record and must not raise the expected counts.
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    const std::vector<std::string> cells = cellsOf(line);
    auto& r = records.emplace_back();
    // Stops at the shorter of row and header. A short row leaves its last tags out of the map,
    // which is why the predicates below ask count() before at().
    for (std::size_t i = 0; i < cells.size() && i < tags.size(); ++i) r[tags[i]] = cells[i];
  }
  return records;
}

// Compares whole items between semicolons, ignoring case: "Article; Early Access" holds "article"
// but not "Early".
bool holdsItem(const std::string& value, const std::string& item) {
  std::stringstream in(value);
  for (std::string part; std::getline(in, part, ';');) {
    part.erase(0, part.find_first_not_of(' '));
    // For a part of spaces only, the line above has emptied it. The search then gives npos, npos +
    // 1 wraps to 0, and erase(0) on an empty string does nothing.
    part.erase(part.find_last_not_of(' ') + 1);
    if (lowered(part) == lowered(item)) return true;
  }
  return false;
}

class RecordsFilter : public RecordsProgramTest {};

TEST_F(RecordsFilter, EachFilterAloneAndCombinedKeepsWhatAnIndependentCountKeeps) {
  copyReal(kExport, "in.txt");
  const auto records = readRecords(work_.path() / "in.txt");
  // Guards the expected counts: had the reading above found no records, each of them would be 0
  // and prove little.
  ASSERT_GT(records.size(), 20u);
  // A missing or empty PY becomes year 0, which lies inside "-2023" and outside "2024-".
  const auto year = [](const auto& r) { return r.count("PY") ? std::atoi(r.at("PY").c_str()) : 0; };
  const auto isArticle = [](const auto& r) {
    return r.count("DT") && holdsItem(r.at("DT"), "article");
  };
  const auto isEnglish = [](const auto& r) {
    return r.count("LA") && holdsItem(r.at("LA"), "English");
  };
  // A CR cell that holds only spaces counts as having no references.
  const auto hasCr = [](const auto& r) {
    return r.count("CR") && r.at("CR").find_first_not_of(' ') != std::string::npos;
  };
  const auto count = [&](auto keep) {
    return static_cast<std::size_t>(std::count_if(records.begin(), records.end(), keep));
  };
  // The expected counts are worked out here, before the program first runs. The two open spans
  // meet between 2023 and 2024, so each record falls in exactly one of them.
  const struct {
    std::vector<std::string> filter;
    std::size_t kept;
  } cases[] = {
      {{"--type", "article"}, count(isArticle)},
      {{"--years", "2024-"}, count([&](const auto& r) { return year(r) >= 2024; })},
      {{"--years", "-2023"}, count([&](const auto& r) { return year(r) <= 2023; })},
      {{"--language", "English"}, count(isEnglish)},
      {{"--with", "cr"}, count(hasCr)},
      {{"--type", "Article,Review", "--years", "2025", "--language", "english", "--with", "CR"},
       count([&](const auto& r) {
         // Values listed in one filter are alternatives, while separate filters must all hold: an
         // English review of 2025 with references counts, the same review from 2024 does not.
         return (isArticle(r) || (r.count("DT") && holdsItem(r.at("DT"), "Review"))) &&
                year(r) == 2025 && isEnglish(r) && hasCr(r);
       })},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.filter.front() + " " + c.filter[1]);
    // Exactly these three words are cut from the front again for the --check run below, so the two
    // places must change together.
    std::vector<std::string> words = {"--plain", "-o", "out.txt"};
    words.insert(words.end(), c.filter.begin(), c.filter.end());
    words.push_back("in.txt");
    const ProgramResult r = run(words);
    ASSERT_EQ(r.exitCode, kRecordsDone) << r.errors;
    // Plain text closes each record with a line ER, so these lines give the number of records
    // written.
    EXPECT_EQ(recordsCountOf(work_.read("out.txt"), "\nER\n"), c.kept) << r.errors;
    EXPECT_NE(r.errors.find(textThousands(records.size() - c.kept) + " filtered out, " +
                            textThousands(c.kept) + " written"),
              std::string::npos)
        << r.errors;
    // --check says the same and writes nothing.
    words.erase(words.begin(), words.begin() + 3);
    words.insert(words.begin(), "--check");
    // The first run left this file behind. It has to go, or the last check of the loop would find
    // it whatever --check did.
    fs::remove(work_.path() / "out.txt");
    const ProgramResult check = run(words);
    ASSERT_EQ(check.exitCode, kRecordsDone) << check.errors;
    EXPECT_NE(check.errors.find(textThousands(c.kept) + " would be written, nothing written"),
              std::string::npos)
        << check.errors;
    EXPECT_FALSE(fs::exists(work_.path() / "out.txt"));
  }
}

// A record published early has no PY: its EA year counts; one with no year at all is kept
// and said so.
TEST_F(RecordsFilter, EarlyAccessRecordsGoByTheirYearAndRecordsWithoutOneAreKept) {
  // Against 2010-2020: PY 2009 is out, EA 2019 is in, EA 2008 is out, and the fourth record has no
  // year. That makes the two removed and one kept without a year that the report must state.
  work_.write("in.txt",
              "FN x\nVR 1.0\n"
              "PT J\nTI Old\nPY 2009\nUT WOS:1\nER\n\n"
              "PT J\nTI Early\nEA JAN 2019\nUT WOS:2\nER\n\n"
              "PT J\nTI Early and old\nEA DEC 2008\nUT WOS:3\nER\n\n"
              "PT J\nTI Timeless\nUT WOS:4\nER\n\nEF\n");
  const ProgramResult r = run({"-o", "out.txt", "--years", "2010-2020", "in.txt"});
  ASSERT_EQ(r.exitCode, kRecordsDone) << r.errors;
  const std::string out = work_.read("out.txt");
  // The line feed ends each title searched for, so "TI Early" is not found inside "TI Early and
  // old".
  for (const char* kept : {"TI Early\n", "TI Timeless\n"}) {
    EXPECT_NE(out.find(kept), std::string::npos) << kept;
  }
  for (const char* dropped : {"TI Old\n", "TI Early and old\n"}) {
    EXPECT_EQ(out.find(dropped), std::string::npos) << dropped;
  }
  EXPECT_NE(r.errors.find("  --years: 2 records removed; 1 record without a year kept\n"),
            std::string::npos)
      << r.errors;
}

TEST_F(RecordsFilter, RefusalsNameWhatIsWrongAndWriteNothing) {
  copyReal(kExport, "in.txt");
  work_.write("out.txt", "an earlier output");
  // Taken with an earlier out.txt in place, so the comparison covers an existing output as well as
  // a new file.
  const auto before = recordsSnapshot(work_.path());
  // The expected text is looked for as a part of the report, so the list after "the inputs hold: "
  // stays open here and is looked at after the loops.
  const struct {
    std::vector<std::string> words;
    std::string says;
  } cases[] = {
      {{"--years", "2020-2010", "in.txt"}, "--years 2020-2010: not a span of years"},
      {{"--years", "twenty", "in.txt"}, "--years twenty: not a span of years"},
      {{"--with", "C", "in.txt"}, "--with C: a tag is two letters or digits"},
      {{"--type", "Artcle", "in.txt"}, "--type Artcle: no record has this type; the inputs hold: "},
      {{"--language", "Klingon", "in.txt"}, "--language Klingon: no record has this language"},
      {{"--type"}, "--type needs a value"},
  };
  for (const char* mode : {"--plain", "--tab", "--check"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(mode) + " " + c.words.front());
      std::vector<std::string> words = c.words;
      words.insert(words.begin(), mode);
      // The output goes right behind the mode, giving "--plain -o out.txt --type". The lone --type
      // thus stays the last word and really has no value.
      if (std::string(mode) != "--check") words.insert(words.begin() + 1, {"-o", "out.txt"});
      const ProgramResult r = run(words);
      EXPECT_EQ(r.exitCode, kRecordsRefused) << r.errors;
      EXPECT_NE(r.errors.find(c.says), std::string::npos) << r.errors;
      EXPECT_EQ(recordsSnapshot(work_.path()), before);
    }
  }
  // The types the refusal lists are those of the export.
  const ProgramResult r = run({"--check", "--type", "Artcle", "in.txt"});
  // The misspelt "Artcle" echoed in the message cannot satisfy this search, so the match must come
  // from elsewhere in the report.
  EXPECT_NE(r.errors.find("Article"), std::string::npos) << r.errors;
}

// A filter that leaves nothing still writes a file the tools read, and says why it is
// empty.
TEST_F(RecordsFilter, AFilterThatRemovesEveryRecordWritesAnEmptyOutputAndWarns) {
  copyReal(kExport, "in.txt");
  for (const char* mode : {"--plain", "--tab"}) {
    SCOPED_TRACE(mode);
    const ProgramResult r = run({mode, "-o", "out.txt", "--years", "1900", "in.txt"});
    // Removing every record is a warning, not a failure: the exit code is still that of a finished
    // run.
    ASSERT_EQ(r.exitCode, kRecordsDone) << r.errors;
    EXPECT_NE(r.errors.find("tavrin: the filters removed every record: out.txt holds none\n"),
              std::string::npos)
        << r.errors;
    const std::string out = work_.read("out.txt");
    // The plain literal is split after the mark because F is a hex digit and would be read into
    // the \xBF escape. P is not one, so the tab literal needs no split.
    EXPECT_TRUE(out.starts_with(std::string(mode) == "--plain" ? "\xEF\xBB\xBF"
                                                                 "FN "
                                                               : "\xEF\xBB\xBFPT\t"))
        << out;
    // The program reads its own empty output back as no record, without complaint.
    const ProgramResult back = run({"--check", "out.txt"});
    // The name and the count are searched separately because the text between them is not checked
    // here.
    EXPECT_NE(back.errors.find("out.txt: "), std::string::npos) << back.errors;
    EXPECT_NE(back.errors.find(", 0 records\n"), std::string::npos) << back.errors;
  }
}

}  // namespace
}  // namespace tav
