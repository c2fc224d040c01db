// End to end: the built program converts exports in a scratch folder, with keys piped in.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/test_temp_dir.h"
#include "convert/working_table.h"
#include "program_runner.h"
#include "table/dbf_format.h"
#include "tests/dbf_reader.h"

namespace tav {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::string_view kHeader = "FN Thomson Reuters Web of Science\x99 FastSave";
constexpr std::string_view kColumnTags =
    "PT\tAU\tBA\tCA\tGP\tRI\tOI\tBE\tZ2\tTI\tX1\tY1\tZ1\tFT\tPN\tAE\tZ3\tSO\tLA\r\n";
constexpr std::string_view kPrompt = "Press any key to continue...";
// The last line of an alert's question on standard output.
constexpr std::string_view kQuitRetryDefault = "Quit (q)  Retry (r)  Default (d)\n";

// One export line: the given columns (1-based) filled, the others empty, 19 in all.
std::string exportLine(std::initializer_list<std::pair<int, std::string_view>> columns) {
  std::vector<std::string> cells(19);
  for (const auto& [col, text] : columns) cells[static_cast<std::size_t>(col - 1)] = text;
  std::string line;
  for (std::size_t i = 0; i < cells.size(); ++i) line += (i ? "\t" : "") + cells[i];
  return line + "\r\n";
}

std::string record(std::string_view au, std::string_view ti, std::string_view so) {
  return exportLine({{1, "J"}, {2, au}, {10, ti}, {18, so}});
}

std::uint32_t le32(const std::string& b, std::size_t at) {
  return static_cast<std::uint8_t>(b[at]) | static_cast<std::uint8_t>(b[at + 1]) << 8 |
         static_cast<std::uint8_t>(b[at + 2]) << 16 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 3])) << 24;
}

// The working table's layout, from its definition: a record is the deletion flag and
// the fields; a table without records is the header and the end-of-file byte.
constexpr std::size_t kHeaderLen = dbfHeaderLength(kWorkingTableRows.size());
constexpr std::size_t kRecordLen = [] {
  std::size_t length = 1;
  for (const StructureRow& row : kWorkingTableRows) length += static_cast<std::size_t>(row.length);
  return length;
}();
constexpr std::size_t kEmptyTableLen = kHeaderLen + 1;
static_assert(kHeaderLen == 610 && kRecordLen == 1432, "the documented layout of tavrin.dbf");

// The fields of the working table as the independent reader lists them.
std::string workingFields() {
  std::string f = "field PT C 4 0\nfield AU C 999 0\n";
  for (int i = 1; i <= 7; ++i) f += "field T" + std::to_string(i) + " C 2 0\n";
  f += "field TI C 200 0\n";
  for (int i = 11; i <= 17; ++i) f += "field T" + std::to_string(i) + " C 2 0\n";
  return f + "field SO C 200 0\n";
}

// One record as the reader prints it: the given fields' values, the others empty.
std::string readerRecord(int n, std::string_view pt, std::string_view au, std::string_view t1) {
  std::string r = "record " + std::to_string(n) + " PT=" + std::string(pt) +
                  "|AU=" + std::string(au) + "|T1=" + std::string(t1);
  for (int i = 2; i <= 7; ++i) r += "|T" + std::to_string(i) + "=";
  r += "|TI=";
  for (int i = 11; i <= 17; ++i) r += "|T" + std::to_string(i) + "=";
  return r + "|SO=\n";
}

// Today's local date as the reader prints a header date.
std::string todayIso() {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  char s[16];
  std::strftime(s, sizeof s, "%Y-%m-%d", &t);
  return s;
}

// The bytes a table header carries for today's local date.
std::string todayBytes() {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  return {static_cast<char>(t.tm_year % 256), static_cast<char>(t.tm_mon + 1),
          static_cast<char>(t.tm_mday)};
}

class Conversion : public ::testing::Test {
 protected:
  ProgramResult run(std::string_view keys = " ") {
    return runProgram(work_.path(), aside_.file("stderr"), keys);
  }
  void writeExport(std::string_view bytes) const { work_.write("data.txt", bytes); }
  std::string read(std::string_view name) const { return work_.read(name); }
  // A field of record n (from 1) of the working table, as stored.
  std::string field(int n, std::size_t offset, std::size_t width) const {
    const std::string t = read("tavrin.dbf");
    return t.substr(kHeaderLen + static_cast<std::size_t>(n - 1) * kRecordLen + offset, width);
  }
  static std::string padded(std::string_view s, std::size_t width) {
    std::string out(s.substr(0, width));
    out.resize(width, ' ');
    return out;
  }

  // The environment of a run that stops itself (see tests/e2e/pause_at_size.cpp) once a
  // write of its takes the named file past `size` bytes.
  static std::vector<std::string> pauseAt(std::string_view file, std::uintmax_t size) {
    // Under the address sanitizer the hook comes before its run-time, which allows it.
    const char* asan = std::getenv("ASAN_OPTIONS");
    return {"LD_PRELOAD=" + std::string(kTestPauseHook), "TEST_PAUSE_FILE=" + std::string(file),
            "TEST_PAUSE_SIZE=" + std::to_string(size),
            std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan + std::string(":") : "") +
                "verify_asan_link_order=0"};
  }

  // Starts a run whose files may grow to `limit` bytes (ulimit -f); none when the hard
  // limit is lower. This process keeps the limit only while it starts the run.
  std::unique_ptr<ProgramRun> startWithFileSizeLimit(rlim_t limit) {
    rlimit saved{};
    if (::getrlimit(RLIMIT_FSIZE, &saved) != 0 || saved.rlim_max < limit) return nullptr;
    const rlimit limited{limit, saved.rlim_max};
    if (::setrlimit(RLIMIT_FSIZE, &limited) != 0) return nullptr;
    auto run = std::make_unique<ProgramRun>(work_.path(), aside_.file("stderr"));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    return run;
  }

  TestTempDir work_;
  TestTempDir aside_;
};

// An export that keeps every stage busy for at least one key poll after any of its
// writes, and not much longer: the rewrite polls every 64 pieces of 300 bytes (this
// makes over 130), the import and the outputs every 256 and 64 records.
std::string longExport() {
  std::string text(kColumnTags);
  for (int i = 0; i < 1000; ++i) text += record("Author, A", "Title " + std::to_string(i), "S");
  return text;
}

TEST_F(Conversion, MissingExportLeavesTheFolderAlone) {
  const ProgramResult r = run("  ");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.errors, "");
  EXPECT_TRUE(fs::is_empty(work_.path()));
  // Without a terminal, what the screen would show is written out as plain text.
  EXPECT_EQ(r.output,
            "\n"
            "This routine reads data saved using the \"fast save\" option in WoS.\n"
            "The data should be saved in the WIN format and the resulting file\n"
            "should be named \"data.txt\". The routine and the data are in the same \n"
            "folder.\n"
            "\n"
            "The routine outputs a file \"wos.txt\" in the plain text format of WoS \n"
            "and the files au.txt, ti.txt, and so.txt, separately.\n"
            "\n"
            "Press any key to continue... \n"
            "The file data.txt is missing.\n"
            "Press any key to continue... \n");
}

// A likely export under another name is named after the message, with what to do; a
// folder of such a name is no export.
TEST_F(Conversion, MissingExportNamesALikelyOne) {
  const struct {
    const char* what;
    std::vector<const char*> files;
    std::vector<const char*> folders;
    std::string hint;  // empty: none
  } cases[] = {
      {"nothing like it", {"notes.txt", "data.csv"}, {}, ""},
      {"hidden extension",
       {"data.txt.txt"},
       {},
       "The folder holds data.txt.txt: rename it to data.txt (its .txt was hidden).\n"},
      {"saved as the service names it",
       {"savedrecs (3).txt"},
       {},
       "The folder holds savedrecs (3).txt, an export as saved: rename it to data.txt.\n"},
      {"both: the renamed one first",
       {"savedrecs.txt", "data.txt.txt"},
       {},
       "The folder holds data.txt.txt: rename it to data.txt (its .txt was hidden).\n"},
      {"folders only", {}, {"data.txt.txt", "savedrecs.txt"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestTempDir folder;
    for (const char* f : c.files) folder.write(f, "PT\tAU\r\n");
    for (const char* d : c.folders) fs::create_directory(folder.path() / d);
    const ProgramResult r = runProgram(folder.path(), aside_.file("stderr"), "  ");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.output.ends_with("The file data.txt is missing.\n" + c.hint +
                                   "Press any key to continue... \n"))
        << r.output;
  }
}

// A script whose input ends before the key the run waits for must not take a run that
// converted nothing for a complete one: exit code 1, one line on the error stream, and
// nothing written. Only the wait after a missing export, which ends the run either way,
// takes the end as a cancel.
TEST_F(Conversion, EndOfInputAtThePromptFailsTheRun) {
  const std::string noKey = "\r\nStandard input ended: the key this run waited for never came\r\n";
  const std::string cancelled = "\r\nCancelled at: INKEY (0)\r\n__WAIT (0)\r\nTAVRIN (16)\r\n";
  const struct {
    const char* what;
    bool exportThere;
    const char* feed;   // the shell's words before the program
    const char* input;  // and after it
    int exitCode;
    const std::string& errors;
  } cases[] = {
      {"an empty pipe", true, "printf '' | ", "", 1, noKey},
      {"/dev/null", true, "", " </dev/null", 1, noKey},
      {"a closed input", true, "", " <&-", 1, noKey},
      {"one key, no export", false, "printf ' ' | ", "", 0, cancelled},
  };
  for (const auto& c : cases) {
    TestTempDir folder;
    if (c.exportThere) folder.write("data.txt", std::string(kColumnTags) + record("A", "T", "S"));
    const std::string command = "cd '" + folder.path().string() + "' && " + c.feed + "'" +
                                kTestProgram + "'" + c.input + " >/dev/null 2>'" +
                                aside_.file("stderr") + "'";
    const int status = std::system(command.c_str());
    ProgramResult r;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.errors = aside_.read("stderr");
    EXPECT_EQ(r.exitCode, c.exitCode) << c.what;
    EXPECT_EQ(r.errors, c.errors) << c.what;
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()),
              c.exportThere ? 1 : 0)
        << c.what << ": nothing is written";
  }
}

TEST_F(Conversion, CancelKeyAtTheFirstPromptEndsTheRunWithItsTrace) {
  writeExport(std::string(kColumnTags) + record("A, B", "T", "S"));
  ProgramRun running(work_.path(), aside_.file("stderr"));
  // A key sent before the prompt is up would meet the key poll at the very start instead.
  ASSERT_TRUE(running.waitFor(kPrompt));
  running.send(
      "\x1b"
      "c");
  const ProgramResult r = running.finish();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.errors, "\r\nCancelled at: INKEY (0)\r\n__WAIT (0)\r\nTAVRIN (12)\r\n");
  EXPECT_FALSE(fs::exists(work_.path() / "data2.txt"));
}

TEST_F(Conversion, FolderNamedLikeTheExportCountsAsMissing) {
  fs::create_directory(work_.path() / "data.txt");
  EXPECT_EQ(run("  ").exitCode, 0);
  EXPECT_EQ(std::distance(fs::directory_iterator(work_.path()), fs::directory_iterator()), 1);
}

TEST_F(Conversion, WorkedExportGivesEverySevenFiles) {
  writeExport(
      "\xff\xfePT\tAU\tTI\r\nJ\tSmith, J; Doe, A\tA title\r\nJ\tLee, K\tB\xff"
      "C\r\n");
  const ProgramResult r = run();
  ASSERT_EQ(r.exitCode, 0) << r.errors;
  EXPECT_EQ(r.errors, "");
  EXPECT_EQ(read("data2.txt"), "\"J\",\"Smith, J; Doe, A\",\"A title\r\nJ\",\"Lee, K\",\"BC\r\n");

  const std::string temp = read("temp.dbf");
  ASSERT_EQ(temp.size(), 487u);
  EXPECT_EQ(le32(temp, 4), 18u);
  EXPECT_EQ(temp.substr(162, 18), " PT        c  4   ");
  EXPECT_EQ(temp.substr(180, 18), " au        c999   ");
  EXPECT_EQ(temp.substr(162 + 17 * 18, 18), " so        c200   ");
  EXPECT_EQ(temp.back(), '\x1A');

  const std::string table = read("tavrin.dbf");
  ASSERT_EQ(table.size(), kEmptyTableLen + 2 * kRecordLen);
  EXPECT_EQ(le32(table, 4), 2u);
  EXPECT_EQ(table.back(), '\x1A');
  EXPECT_EQ(field(1, 0, 5), " J   ");
  EXPECT_EQ(field(1, 5, 999), padded("Smith, J; Doe, A", 999));
  EXPECT_EQ(field(1, 1004, 2), "A ");
  EXPECT_EQ(field(2, 0, 5), " J\"  ");
  EXPECT_EQ(field(2, 5, 999), padded("Lee, K", 999));
  EXPECT_EQ(field(2, 1004, 2), "BC");

  EXPECT_EQ(dbfReaderView(work_.file("tavrin.dbf"), aside_.file("reader")),
            "header version=0x03 count=2 headerlen=" + std::to_string(kHeaderLen) +
                " recordlen=" + std::to_string(kRecordLen) + " date=" + todayIso() + "\n" +
                workingFields() + readerRecord(1, "J", "Smith, J; Doe, A", "A") +
                readerRecord(2, "J\"", "Lee, K", "BC") + "deleted 0\n");

  EXPECT_EQ(read("ti.txt"), "\r\n\x1A");
  EXPECT_EQ(read("so.txt"), "\r\n\x1A");
  EXPECT_EQ(read("au.txt"), "Smith, J; Doe, A\r\nLee, K\x1A");
  EXPECT_EQ(read("wos.txt"), std::string(kHeader) +
                                 "\r\nVR 1.0\r\n"
                                 "\r\nPT J\r\nAU Smith, J\r\n   Doe, A\r\nTI \r\nSO \r\n"
                                 "\r\nPT J\r\nAU Lee, K\r\nTI \r\nSO \r\n\x1A");
}

TEST_F(Conversion, EmptyExportGivesOneBlankRecord) {
  writeExport("");
  ASSERT_EQ(run().exitCode, 0);
  EXPECT_EQ(read("data2.txt"), "\"");
  EXPECT_EQ(read("tavrin.dbf").size(), kEmptyTableLen + kRecordLen);
  for (const char* list : {"ti.txt", "so.txt", "au.txt"}) EXPECT_EQ(read(list), "\x1A") << list;
  const std::string wos = read("wos.txt");
  EXPECT_EQ(wos.size(), 77u);
  EXPECT_EQ(wos, std::string(kHeader) + "\r\nVR 1.0\r\n\r\nPT J\r\nAU \r\nTI \r\nSO \r\n\x1A");
}

TEST_F(Conversion, WorkedRecordFile) {
  writeExport(std::string(kColumnTags) + record("Smith, J; Doe, A", "A title", "Src One") +
              record("Lee, K", "Other title", "Src Two"));
  ASSERT_EQ(run().exitCode, 0);
  EXPECT_EQ(read("ti.txt"), "A title\r\nOther title\x1A");
  EXPECT_EQ(read("so.txt"), "Src One\r\nSrc Two\x1A");
  EXPECT_EQ(read("au.txt"), "Smith, J; Doe, A\r\nLee, K\x1A");
  const std::string wos = read("wos.txt");
  EXPECT_EQ(wos.size(), 157u);
  EXPECT_EQ(wos, std::string(kHeader) +
                     "\r\nVR 1.0\r\n"
                     "\r\nPT J\r\nAU Smith, J\r\n   Doe, A\r\nTI A title\r\nSO Src One\r\n"
                     "\r\nPT J\r\nAU Lee, K\r\nTI Other title\r\nSO Src Two\r\n\x1A");
}

TEST_F(Conversion, AuthorStringsAreSplitAtEverySemicolon) {
  writeExport(std::string(kColumnTags) + record(";Lead, A", "t", "s") +
              record("Tail, B;", "t", "s") + record("One, C;;Two, D", "t", "s") +
              record("Pad, E  ; Next, F ;Last, G  ", "t", "s"));
  ASSERT_EQ(run().exitCode, 0);
  const std::string group = "\r\nTI t\r\nSO s\r\n";
  EXPECT_EQ(read("wos.txt"),
            std::string(kHeader) + "\r\nVR 1.0\r\n" + "\r\nPT J\r\nAU \r\n  Lead, A" + group +
                "\r\nPT J\r\nAU Tail, B\r\n  " + group + "\r\nPT J\r\nAU One, C\r\n  \r\n  Two, D" +
                group + "\r\nPT J\r\nAU Pad, E  \r\n   Next, F \r\n  Last, G" + group + "\x1A");
}

TEST_F(Conversion, QuoteInsideTitleCutsItAndACommaAfterItShiftsTheColumns) {
  const auto line = [](std::string_view title) {
    return exportLine({{1, "J"},
                       {2, "A, B"},
                       {10, title},
                       {11, "c11"},
                       {16, "c16"},
                       {17, "c17"},
                       {18, "Source"}});
  };
  writeExport(std::string(kColumnTags) + line("The \"big\" idea") +
              line("The \"big\" idea, again"));
  ASSERT_EQ(run().exitCode, 0);
  // Without a later comma only the title is cut; with one the rest of the title
  // becomes column 11 and the source receives column 17.
  EXPECT_EQ(read("ti.txt"), "The\r\nThe\x1A");
  EXPECT_EQ(read("so.txt"), "Source\r\nc17\x1A");
  EXPECT_EQ(field(2, 1218, 2), "ag");
}

TEST_F(Conversion, LongValuesAreCutAtTheFieldWidths) {
  const std::string authors(1200, 'a'), title(250, 't'), source(300, 's');
  writeExport(std::string(kColumnTags) + record(authors, title, source));
  ASSERT_EQ(run().exitCode, 0);
  EXPECT_EQ(read("au.txt"), std::string(999, 'a') + "\x1A");
  EXPECT_EQ(read("ti.txt"), std::string(200, 't') + "\x1A");
  EXPECT_EQ(read("so.txt"), std::string(200, 's') + "\x1A");
  EXPECT_EQ(read("wos.txt"), std::string(kHeader) + "\r\nVR 1.0\r\n\r\nPT J\r\nAU " +
                                 std::string(999, 'a') + "\r\nTI " + std::string(200, 't') +
                                 "\r\nSO " + std::string(200, 's') + "\r\n\x1A");
}

// The line after the run counts the records and each kind of value cut at its column
// width: a value of exactly the width is whole, and the first record, which the import
// reads twice, counts once.
TEST_F(Conversion, ClosingLineCountsRecordsAndCutValues) {
  const std::string all = "ti.txt, so.txt, au.txt and wos.txt";
  const struct {
    const char* what;
    std::vector<std::string> records;
    std::string line;
  } cases[] = {
      {"everything fits",
       {record(std::string(999, 'a'), std::string(200, 't'), std::string(200, 's'))},
       "Converted 1 record into " + all + "."},
      {"one of each kind, and two of one",
       {record("A", std::string(201, 't'), "S"), record(std::string(1000, 'a'), "T", "S"),
        record(std::string(1200, 'a'), "T", std::string(250, 's'))},
       "Converted 3 records into " + all +
           "; cut to fit their columns: 1 title, 1 source and 2 author strings"
           " (tavrin --plain keeps complete records)."},
      {"titles only",
       {record("A", std::string(300, 't'), "S"), record("A", std::string(300, 't'), "S")},
       "Converted 2 records into " + all +
           "; cut to fit their columns: 2 titles (tavrin --plain keeps complete records)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text(kColumnTags);
    for (const std::string& r : c.records) text += r;
    writeExport(text);
    const ProgramResult r = run();
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    EXPECT_TRUE(r.output.ends_with("Press any key to continue... \n" + c.line + "\n")) << r.output;
  }
}

TEST_F(Conversion, SecondRunWritesEverythingAnew) {
  writeExport(std::string(kColumnTags) + record("First, A", "One", "S1") +
              record("Second, B", "Two", "S2") + record("Third, C", "Three", "S3"));
  ASSERT_EQ(run().exitCode, 0);
  writeExport(std::string(kColumnTags) + record("Only, D", "Four", "S4"));
  ASSERT_EQ(run().exitCode, 0);
  EXPECT_EQ(read("ti.txt"), "Four\x1A");
  EXPECT_EQ(read("au.txt"), "Only, D\x1A");
  EXPECT_EQ(read("tavrin.dbf").size(), kEmptyTableLen + kRecordLen);
  EXPECT_EQ(read("temp.dbf").size(), 487u);
  EXPECT_EQ(read("data2.txt"),
            "\"J\",\"Only, D\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"Four\",\"\","
            "\"\",\"\",\"\",\"\",\"\",\"\",\"S4\",\"\r\n");
}

TEST_F(Conversion, TableHeadersCarryTodaysDate) {
  writeExport(std::string(kColumnTags) + record("A, B", "T", "S"));
  const std::string before = todayBytes();
  ASSERT_EQ(run().exitCode, 0);
  const std::string after = todayBytes();
  for (const char* table : {"temp.dbf", "tavrin.dbf"}) {
    const std::string date = read(table).substr(1, 3);
    EXPECT_TRUE(date == before || date == after) << table;
    EXPECT_EQ(read(table)[0], '\x03') << table;
  }
}

// Failures along the way: the alert's answers, given once the alert has asked.
class ConversionFailure : public Conversion {
 protected:
  // Starts a run, gives the first key once the prompt is up, waits until the alert asks.
  ProgramRun& start(std::string_view question = kQuitRetryDefault) {
    run_ = std::make_unique<ProgramRun>(work_.path(), aside_.file("stderr"));
    EXPECT_TRUE(run_->waitFor(kPrompt));
    run_->send(" ");
    EXPECT_TRUE(run_->waitFor(question));
    return *run_;
  }
  std::unique_ptr<ProgramRun> run_;
};

TEST_F(ConversionFailure, StructureTableThatCannotBeCreatedAnsweredWithQuit) {
  writeExport(std::string(kColumnTags) + record("A, B", "T", "S"));
  fs::create_directory(work_.path() / "temp.dbf");
  start().send("q");
  const ProgramResult r = run_->finish();
  EXPECT_EQ(r.exitCode, 1);
  // The question stood on standard output before its answer was read.
  EXPECT_NE(r.output.find("Press any key to continue... \n"
                          "Error DBFNTX/1004  Create error: temp.dbf\n"
                          "(DOS Error 5)\n"
                          "Quit (q)  Retry (r)  Default (d)\n"),
            std::string::npos)
      << r.output;
  EXPECT_EQ(r.errors,
            "\r\nError DBFNTX/1004  Create error: temp.dbf (DOS Error 5)"
            "\r\nCalled from DBCREATE(0)  "
            "\r\nCalled from __DBCREATE(0)  "
            "\r\nCalled from TAVRIN(59)  ");
  EXPECT_FALSE(fs::exists(work_.path() / "tavrin.dbf"));
}

TEST_F(ConversionFailure, StructureTableRetriedAfterTheObstacleIsGone) {
  writeExport(std::string(kColumnTags) + record("A, B", "T", "S"));
  fs::create_directory(work_.path() / "temp.dbf");
  ProgramRun& run = start();
  fs::remove(work_.path() / "temp.dbf");
  run.send("r");
  const ProgramResult r = run_->finish();
  EXPECT_EQ(r.exitCode, 0) << r.errors;
  EXPECT_EQ(read("temp.dbf").size(), 487u);
  EXPECT_EQ(read("ti.txt"), "T\x1A");
}

TEST_F(ConversionFailure, StructureTableDefaultLeadsToWorkareaNotInUse) {
  writeExport(std::string(kColumnTags) + record("A, B", "T", "S"));
  fs::create_directory(work_.path() / "temp.dbf");
  ProgramRun& run = start();
  run.send("d");
  ASSERT_TRUE(run.waitFor("Workarea not in use: DBAPPEND\nQuit (q)\n"));
  run.send("\r");  // the next error offers nothing but Quit
  const ProgramResult r = run_->finish();
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.errors,
            "\r\nError DBCMD/2001  Workarea not in use: DBAPPEND"
            "\r\nCalled from DBAPPEND(0)  "
            "\r\nCalled from TAVRIN(61)  ");
}

TEST_F(ConversionFailure, EndOfInputAtTheAlertAnswersQuit) {
  writeExport(std::string(kColumnTags) + record("A, B", "T", "S"));
  fs::create_directory(work_.path() / "temp.dbf");
  start();
  const ProgramResult r = run_->finish();  // no key will ever come
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.errors,
            "\r\nError DBFNTX/1004  Create error: temp.dbf (DOS Error 5)"
            "\r\nCalled from DBCREATE(0)  "
            "\r\nCalled from __DBCREATE(0)  "
            "\r\nCalled from TAVRIN(59)  ");
}

TEST_F(ConversionFailure, OutputFileThatCannotBeCreatedAnsweredWithDefault) {
  writeExport(std::string(kColumnTags) + record("A, B", "T", "S"));
  fs::create_directory(work_.path() / "ti.txt");
  start().send("d");
  const ProgramResult r = run_->finish();
  EXPECT_EQ(r.exitCode, 0) << r.errors;
  EXPECT_TRUE(fs::is_directory(work_.path() / "ti.txt"));
  EXPECT_TRUE(r.output.ends_with(
      "\nConverted 1 record into so.txt, au.txt and wos.txt; not written: ti.txt.\n"))
      << r.output;
  EXPECT_EQ(read("so.txt"), "S\x1A");
  EXPECT_EQ(read("au.txt"), "A, B\x1A");
  EXPECT_EQ(read("wos.txt"),
            std::string(kHeader) + "\r\nVR 1.0\r\n\r\nPT J\r\nAU A, B\r\nTI T\r\nSO S\r\n\x1A");
}

// Holds a file as another program would, with a whole-file lock, until released.
class HeldFile {
 public:
  explicit HeldFile(const fs::path& file) : fd_(::open(file.c_str(), O_RDONLY | O_CLOEXEC)) {
    locked_ = fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
  }
  ~HeldFile() { release(); }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  bool locked() const { return locked_; }
  void release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
  bool locked_ = false;
};

// What stands in the way of the export rewrite, and what the alert and the report say.
enum class Obstacle { kExportHeld, kOldOutputHeld, kOldOutputIsAFolder };

struct ObstacleCase {
  const char* what;
  Obstacle obstacle;
  const char* question;  // the alert's lines on standard output
  const char* report;    // what Quit leaves on the error stream
};

constexpr ObstacleCase kObstacles[] = {
    {"data.txt held", Obstacle::kExportHeld,
     "Error BASE/2016  Open error: data.txt\n(DOS Error 32)\nQuit (q)  Retry (r)\n",
     "\r\nError BASE/2016  Open error: data.txt (DOS Error 32)"
     "\r\nCalled from FOPEN(0)  \r\nCalled from TAVRIN(21)  "},
    {"data2.txt held", Obstacle::kOldOutputHeld,
     "Error BASE/2017  Create error: data2.txt\n(DOS Error 32)\nQuit (q)  Retry (r)\n",
     "\r\nError BASE/2017  Create error: data2.txt (DOS Error 32)"
     "\r\nCalled from FCREATE(0)  \r\nCalled from TAVRIN(23)  "},
    {"data2.txt a folder", Obstacle::kOldOutputIsAFolder,
     "Error BASE/2017  Create error: data2.txt\n(DOS Error 5)\nQuit (q)  Retry (r)\n",
     "\r\nError BASE/2017  Create error: data2.txt (DOS Error 5)"
     "\r\nCalled from FCREATE(0)  \r\nCalled from TAVRIN(23)  "},
};

// data2.txt as an earlier run left it, from another export.
constexpr std::string_view kOldData2 =
    "\"J\",\"Old, A\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"An old title\r\n";

class StaleData : public ConversionFailure {
 protected:
  void SetUp() override {
    writeExport(std::string(kColumnTags) + record("New, B; Other, C", "A new title", "S"));
  }
  void put(Obstacle o) {
    fs::remove(work_.path() / "data2.txt");
    if (o == Obstacle::kOldOutputIsAFolder) {
      fs::create_directory(work_.path() / "data2.txt");
      return;
    }
    work_.write("data2.txt", kOldData2);
    held_.emplace(work_.path() / (o == Obstacle::kExportHeld ? "data.txt" : "data2.txt"));
    ASSERT_TRUE(held_->locked());
  }
  void clear(Obstacle o) {
    if (o == Obstacle::kOldOutputIsAFolder) fs::remove(work_.path() / "data2.txt");
    held_.reset();
  }
  std::optional<HeldFile> held_;
};

TEST_F(StaleData, QuitLeavesNothingConverted) {
  for (const ObstacleCase& c : kObstacles) {
    SCOPED_TRACE(c.what);
    put(c.obstacle);
    start(c.question).send("q");
    const ProgramResult r = run_->finish();
    clear(c.obstacle);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.errors, c.report);
    if (c.obstacle != Obstacle::kOldOutputIsAFolder) {
      EXPECT_EQ(read("data2.txt"), kOldData2);
    }
    for (const char* name : {"temp.dbf", "tavrin.dbf", "ti.txt", "so.txt", "au.txt", "wos.txt"}) {
      EXPECT_FALSE(fs::exists(work_.path() / name)) << name;
    }
  }
}

TEST_F(StaleData, RetryOnceTheObstacleIsGoneConvertsAsACleanRun) {
  TestTempDir clean;
  clean.write("data.txt", read("data.txt"));
  ASSERT_EQ(runProgram(clean.path(), aside_.file("clean-stderr"), " ").exitCode, 0);
  for (const ObstacleCase& c : kObstacles) {
    SCOPED_TRACE(c.what);
    put(c.obstacle);
    start(c.question);
    clear(c.obstacle);
    run_->send("r");
    const ProgramResult r = run_->finish();
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    EXPECT_EQ(r.errors, "");
    for (const char* name :
         {"data2.txt", "temp.dbf", "tavrin.dbf", "ti.txt", "so.txt", "au.txt", "wos.txt"}) {
      EXPECT_EQ(read(name), clean.read(name)) << name;
    }
    EXPECT_EQ(read("au.txt"), "New, B; Other, C\x1A");
    for (const fs::path name : {"data2.txt", "temp.dbf", "tavrin.dbf"})
      fs::remove(work_.path() / name);
  }
}

// A write of data2.txt that fails part way ends the rewrite in an alert, not in a short
// file that the import would take for the whole export.
TEST_F(Conversion, RewriteStoppedByTheFileSizeLimitIsAnError) {
  std::string exportText(kColumnTags);
  for (int i = 0; i < 200; ++i) {
    exportText += record("Author, A", std::string(400, static_cast<char>('a' + i % 26)), "S");
  }
  writeExport(exportText);
  constexpr rlim_t kLimit = 64 * 1024;
  const std::unique_ptr<ProgramRun> run = startWithFileSizeLimit(kLimit);
  if (!run) GTEST_SKIP() << "the hard file-size limit is below the test's";
  run->send(" ");
  ASSERT_TRUE(run->waitFor("Write error: data2.txt\n(DOS Error 223)\nQuit (q)  Retry (r)\n"));
  run->send("q");
  const ProgramResult r = run->finish();
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.errors,
            "\r\nError BASE/2019  Write error: data2.txt (DOS Error 223)"
            "\r\nCalled from FWRITE(0)  \r\nCalled from TAVRIN(50)  ");
  EXPECT_EQ(read("data2.txt").size(), kLimit);
  EXPECT_FALSE(fs::exists(work_.path() / "tavrin.dbf"));
}

TEST_F(Conversion, CancelKeyEndsALongRunAndKeepsItsFiles) {
  writeExport(longExport());
  ProgramRun run(work_.path(), aside_.file("stderr"), {}, {}, -1, {},
                 pauseAt("tavrin.dbf", kEmptyTableLen + kRecordLen));
  run.send(" ");
  // Cancelled while the import fills the working table: the key comes once the table
  // holds more than one record, and the program goes on to meet it.
  ASSERT_TRUE(run.waitStopped());
  run.send(
      "\x1b"
      "c");
  run.resume();
  const ProgramResult r = run.finish();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.errors.rfind("\r\nCancelled at: ", 0), 0u) << r.errors;
  EXPECT_NE(r.errors.find("TAVRIN ("), std::string::npos) << r.errors;
  EXPECT_TRUE(fs::exists(work_.path() / "data2.txt"));
  // The run ended before it wrote the record file; a table it had begun was closed
  // properly, its header counting every record in it.
  EXPECT_FALSE(fs::exists(work_.path() / "wos.txt"));
  const std::string bytes = read("tavrin.dbf");
  ASSERT_GT(bytes.size(), kEmptyTableLen + kRecordLen);
  // Whole records and the end-of-file byte.
  EXPECT_EQ((bytes.size() - kEmptyTableLen) % kRecordLen, 0u);
  EXPECT_EQ(le32(bytes, 4), (bytes.size() - kEmptyTableLen) / kRecordLen);
  const std::string view = dbfReaderView(work_.file("tavrin.dbf"), aside_.file("reader"));
  EXPECT_EQ(view.rfind("header version=0x03 count=" + std::to_string(le32(bytes, 4)) + " ", 0), 0u)
      << view.substr(0, 200);
}

// Folders that hold something other than plain files where the program expects them.
TEST_F(Conversion, ExportThatIsNoPlainFileCountsAsMissing) {
  const auto fifo = [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); };
  const auto zeros = [](const fs::path& p) { fs::create_symlink("/dev/zero", p); };
  const std::pair<const char*, void (*)(const fs::path&)> cases[] = {
      {"a FIFO", fifo}, {"a link to /dev/zero", zeros}};
  for (const auto& [what, make] : cases) {
    TestTempDir folder;
    make(folder.path() / "data.txt");
    ProgramRun run(folder.path(), aside_.file("stderr"));
    run.send("  ");
    const ProgramResult r = run.finish(std::chrono::seconds(30));
    EXPECT_EQ(r.exitCode, 0) << what << ": " << r.errors;
    EXPECT_EQ(r.errors, "") << what;
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1)
        << what << ": nothing is created";
  }
}

// An output file that is a link to a file elsewhere is not written through: in a folder
// others may write, the link could aim the output at any file of the user.
TEST_F(ConversionFailure, OutputNamesThatAreLinksAreNotWrittenThrough) {
  const struct {
    const char* name;
    bool hard;  // a second name of the file (another user's, in a shared folder)
    const char* report;
  } cases[] = {
      {"tavrin.dbf", false, "\r\nError DBFNTX/1004  Create error: tavrin.dbf (DOS Error 5)"},
      {"wos.txt", false, "\r\nError TERM/2013  Create error: wos.txt (DOS Error 5)"},
      {"tavrin.dbf", true, "\r\nError DBFNTX/1004  Create error: tavrin.dbf (DOS Error 5)"},
      {"wos.txt", true, "\r\nError TERM/2013  Create error: wos.txt (DOS Error 5)"},
  };
  for (const auto& c : cases) {
    // The scratch folders lie on one file system, so a hard link can join them.
    TestTempDir outside;
    outside.write("precious", "keep");
    for (const auto& e : fs::directory_iterator(work_.path())) fs::remove(e.path());
    writeExport(std::string(kColumnTags) + record("A, B", "T", "S"));
    if (c.hard) {
      fs::create_hard_link(outside.file("precious"), work_.path() / c.name);
    } else {
      fs::create_symlink(outside.file("precious"), work_.path() / c.name);
    }
    start().send("q");
    const ProgramResult r = run_->finish();
    EXPECT_EQ(r.exitCode, 1) << c.name;
    EXPECT_EQ(r.errors.substr(0, std::string_view(c.report).size()), c.report) << r.errors;
    EXPECT_EQ(outside.read("precious"), "keep") << c.name;
    EXPECT_TRUE(c.hard || fs::is_symlink(work_.path() / c.name)) << c.name;
  }
}

// A tmpfs of a given size mounted on a folder for as long as it lives; mounted() is
// false where the process may not mount (tests then skip).
class SmallDisk {
 public:
  SmallDisk(const fs::path& at, std::string_view size) : at_(at) {
    const std::string options = "size=" + std::string(size);
    mounted_ = ::mount("tavrin-test", at_.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool mounted() const { return mounted_; }

 private:
  fs::path at_;
  bool mounted_ = false;
};

// The disk fills up while the import writes the working table, and the run ends at the
// alert in each way it can. Every table left behind counts exactly its whole records,
// ends with its end-of-file byte and opens in the independent reader; the one failure
// gives one alert.
TEST_F(Conversion, DiskFullDuringTheImportLeavesConsistentTables) {
  std::string exportText(kColumnTags);
  for (int i = 0; i < 600; ++i)
    exportText += record("Author, A", "Title " + std::to_string(i), "S");
  const struct {
    const char* what;
    const char* keys;  // at the alert
    int exitCode;      // -2: either way, so long as the run ends
    const char* errorsStart;
  } cases[] = {
      {"quit", "q", 1, "\r\nError DBFNTX/1011  Write error: tavrin.dbf (DOS Error 112)"},
      {"cancel", "\033c", 0, "\r\nCancelled at: "},  // ESC c, the cancel key Alt+C
      {"end of input", "", -2, ""},
  };
  for (const auto& c : cases) {
    TestTempDir folder;
    SmallDisk disk(folder.path(), "256k");
    if (!disk.mounted()) GTEST_SKIP() << "no permission to mount a small tmpfs";
    folder.write("data.txt", exportText);
    ProgramRun run(folder.path(), aside_.file("stderr"));
    run.send(" ");
    ASSERT_TRUE(run.waitFor("Quit (q)")) << c.what << ": the full disk gives an alert";
    run.send(c.keys);
    const ProgramResult r = run.finish(std::chrono::seconds(30));
    if (c.exitCode == -2) {
      EXPECT_NE(r.exitCode, -1) << c.what << ": the run must end";
    } else {
      EXPECT_EQ(r.exitCode, c.exitCode) << c.what << ": " << r.errors;
    }
    EXPECT_EQ(r.errors.rfind(c.errorsStart, 0), 0u) << c.what << ": " << r.errors;
    const std::size_t report = r.errors.find("\r\nError ");
    EXPECT_TRUE(report == std::string::npos ||
                r.errors.find("\r\nError ", report + 1) == std::string::npos)
        << c.what << ": one failure, one report: " << r.errors;

    const std::string working = folder.read("tavrin.dbf");
    ASSERT_GT(working.size(), kEmptyTableLen + kRecordLen) << c.what;
    const std::uint32_t count = le32(working, 4);
    EXPECT_GT(count, 0u) << c.what;
    EXPECT_LT(count, 600u) << c.what << ": the disk was to fill up first";
    EXPECT_EQ(working.size(), kHeaderLen + count * kRecordLen + 1) << c.what;
    EXPECT_EQ(working.back(), '\x1A') << c.what;
    const std::string structure = folder.read("temp.dbf");
    EXPECT_EQ(structure.size(), 487u) << c.what;
    EXPECT_EQ(le32(structure, 4), 18u) << c.what;
    EXPECT_EQ(structure.back(), '\x1A') << c.what;
    const std::string view = dbfReaderView(folder.file("tavrin.dbf"), aside_.file("reader"));
    EXPECT_EQ(view.rfind("header version=0x03 count=" + std::to_string(count) + " ", 0), 0u)
        << c.what << ": " << view.substr(0, 200);
    EXPECT_NE(view.find("\nrecord " + std::to_string(count) + " PT=J\"|AU=Author, A|"),
              std::string::npos)
        << c.what;
    EXPECT_NE(view.find("\ndeleted 0\n"), std::string::npos) << c.what;
    const std::string temp = dbfReaderView(folder.file("temp.dbf"), aside_.file("reader"));
    EXPECT_EQ(temp.rfind("header version=0x03 count=18 ", 0), 0u) << c.what << ": " << temp;
  }
}

// A table left behind is whole: its header counts the records that follow it, and the
// end-of-file byte closes it.
void expectTableWhole(const std::string& bytes, const char* name) {
  ASSERT_GE(bytes.size(), 32u) << name;
  const std::size_t headerLen = static_cast<std::uint8_t>(bytes[8]) |
                                static_cast<std::size_t>(static_cast<std::uint8_t>(bytes[9])) << 8;
  const std::size_t recordLen = static_cast<std::uint8_t>(bytes[10]) |
                                static_cast<std::size_t>(static_cast<std::uint8_t>(bytes[11])) << 8;
  EXPECT_EQ(bytes.size(), headerLen + le32(bytes, 4) * recordLen + 1) << name;
  EXPECT_EQ(bytes.back(), '\x1A') << name;
}

// A file-size limit set by the shell (ulimit -f) stops the import as a full disk does:
// its signal does not end the process, the alert names the condition, and the table left
// behind is whole, within the limit.
TEST_F(Conversion, FileSizeLimitDuringTheImportIsAnErrorNotAnEnd) {
  std::string exportText(kColumnTags);
  for (int i = 0; i < 200; ++i)
    exportText += record("Author, A", "Title " + std::to_string(i), "S");
  writeExport(exportText);
  constexpr rlim_t kLimit = 64 * 1024;
  const std::unique_ptr<ProgramRun> run = startWithFileSizeLimit(kLimit);
  if (!run) GTEST_SKIP() << "the hard file-size limit is below the test's";
  run->send(" ");
  ASSERT_TRUE(run->waitFor("Quit (q)", std::chrono::seconds(60)));
  run->send("q");
  const ProgramResult r = run->finish(std::chrono::seconds(30));
  EXPECT_EQ(r.exitCode, 1) << r.errors;
  EXPECT_EQ(r.errors.rfind("\r\nError DBFNTX/1011  Write error: tavrin.dbf (DOS Error 223)", 0), 0u)
      << r.errors;
  const std::string working = read("tavrin.dbf");
  EXPECT_LE(working.size(), kLimit);
  EXPECT_LT(le32(working, 4), 200u);
  expectTableWhole(working, "tavrin.dbf");
}

// A termination signal in one stage of a run, and the statements the stage is made of.
struct SignalCase {
  const char* name;
  int number;
  const char* marker;   // the file whose growth shows the stage runs; none: the first prompt
  std::uintmax_t size;  // the stage runs once the marker holds more bytes than this
  int firstLine;
  int lastLine;
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class SignalledRun : public Conversion, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(SignalledRun, EndsWithTheSignalsExitCodeAndKeepsWholeFiles) {
  const SignalCase& c = GetParam();
  writeExport(longExport());
  // The signal comes while the run is stopped in its stage, and meets it as it goes on.
  ProgramRun run(work_.path(), aside_.file("stderr"), {}, {}, -1, {},
                 c.marker != nullptr ? pauseAt(c.marker, c.size) : std::vector<std::string>{});
  ASSERT_TRUE(run.waitFor(kPrompt));
  if (c.marker != nullptr) {
    run.send(" ");
    ASSERT_TRUE(run.waitStopped())
        << "the run never wrote past " << c.size << " bytes of " << c.marker;
  }
  run.sendSignal(c.number);
  run.resume();
  const ProgramResult r = run.finish();
  EXPECT_EQ(r.exitCode, 128 + c.number);
  // Cancelled as by the cancel key: the trace names the statement the signal met.
  EXPECT_EQ(r.errors.rfind("\r\nCancelled at: ", 0), 0u) << r.errors;
  const std::size_t at = r.errors.find("TAVRIN (");
  ASSERT_NE(at, std::string::npos) << r.errors;
  const int statement = std::stoi(r.errors.substr(at + 8));
  EXPECT_GE(statement, c.firstLine) << r.errors;
  EXPECT_LE(statement, c.lastLine) << r.errors;
  for (const char* table : {"temp.dbf", "tavrin.dbf"}) {
    if (fs::exists(work_.path() / table)) expectTableWhole(read(table), table);
  }
  for (const char* text : {"ti.txt", "so.txt", "au.txt", "wos.txt"}) {
    if (fs::exists(work_.path() / text)) {
      EXPECT_EQ(read(text).back(), '\x1A') << text;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Stages, SignalledRun,
    ::testing::Values(SignalCase{"TermAtThePrompt", SIGTERM, nullptr, 0, 12, 12},
                      SignalCase{"HangUpAtThePrompt", SIGHUP, nullptr, 0, 12, 12},
                      SignalCase{"InterruptAtThePrompt", SIGINT, nullptr, 0, 12, 12},
                      SignalCase{"InterruptInTheOutput", SIGINT, "so.txt", 0, 141, 203},
                      SignalCase{"TermInTheRewrite", SIGTERM, "data2.txt", 0, 21, 55},
                      SignalCase{"HangUpInTheRewrite", SIGHUP, "data2.txt", 0, 21, 55},
                      SignalCase{"TermInTheImport", SIGTERM, "tavrin.dbf",
                                 kEmptyTableLen + kRecordLen, 136, 136},
                      SignalCase{"HangUpInTheImport", SIGHUP, "tavrin.dbf",
                                 kEmptyTableLen + kRecordLen, 136, 136},
                      SignalCase{"TermInTheOutput", SIGTERM, "so.txt", 0, 141, 203},
                      SignalCase{"HangUpInTheOutput", SIGHUP, "so.txt", 0, 141, 203}),
    [](const ::testing::TestParamInfo<SignalCase>& p) { return p.param.name; });

// A script that never reads the error stream must still be able to end the run: the
// trace that the signal's cancel writes there cannot hold the process, even with the
// pipe full and no second signal.
TEST_F(Conversion, TerminationEndsARunWhoseErrorStreamNobodyReads) {
  writeExport(std::string(kColumnTags) + record("A, B", "T", "S"));
  int errPipe[2];
  ASSERT_EQ(::pipe(errPipe), 0);
  ::fcntl(errPipe[1], F_SETFL, O_NONBLOCK);
  const char block[4096] = {};
  while (::write(errPipe[1], block, sizeof block) > 0) {
  }
  ::fcntl(errPipe[1], F_SETFL, 0);
  ProgramRun run(work_.path(), {}, {}, {}, errPipe[1]);
  ::close(errPipe[1]);
  ASSERT_TRUE(run.waitFor(kPrompt));
  run.sendSignal(SIGTERM);
  const ProgramResult r = run.finish(std::chrono::seconds(30));
  ::close(errPipe[0]);
  EXPECT_EQ(r.exitCode, 128 + SIGTERM);
}

// A caller that ignores SIGHUP (nohup) keeps it ignored: the hang-up of the terminal the
// run was started from does not end it.
TEST_F(Conversion, HangUpIgnoredByTheCallerLetsTheRunEnd) {
  writeExport(std::string(kColumnTags) + record("A, B", "T", "S"));
  ProgramRun run(work_.path(), aside_.file("stderr"), {}, {}, -1, {"nohup"});
  ASSERT_TRUE(run.waitFor(kPrompt));
  run.sendSignal(SIGHUP);
  run.send(" ");
  const ProgramResult r = run.finish();
  EXPECT_EQ(r.exitCode, 0) << r.errors;
  EXPECT_EQ(read("ti.txt"), "T\x1A");
}

// A folder where the rewritten export belongs, and another run of the program that holds
// it: the import cannot open it, and the run says so instead of converting nothing.
TEST_F(Conversion, RewrittenExportThatCannotBeOpenedIsReported) {
  std::string big(kColumnTags);
  const std::string line = record(std::string(400, 'a'), std::string(150, 't'), "Source");
  while (big.size() < 20'000'000) big += line;
  // A folder under the name.
  writeExport(std::string(kColumnTags) + record("A, B", "T", "S"));
  fs::create_directory(work_.path() / "data2.txt");
  const ProgramResult folder = run();
  EXPECT_EQ(folder.exitCode, 1) << folder.errors;
  EXPECT_NE(folder.errors.find("data2.txt (DOS Error 5)"), std::string::npos) << folder.errors;
  EXPECT_FALSE(fs::exists(work_.path() / "wos.txt"));
  fs::remove(work_.path() / "data2.txt");

  // A second run started while the first rewrites the export (held stopped there).
  writeExport(big);
  ProgramRun first(work_.path(), aside_.file("stderr-first"));
  first.send(" ");
  const fs::path rewritten = work_.path() / "data2.txt";
  std::error_code ec;
  for (int i = 0; i < 6000 && !(fs::file_size(rewritten, ec) > 0 && !ec); ++i) {
    std::this_thread::sleep_for(5ms);
  }
  first.sendSignal(SIGSTOP);
  const ProgramResult second = run();
  first.sendSignal(SIGCONT);
  EXPECT_EQ(second.exitCode, 1) << second.errors;
  EXPECT_EQ(second.errors.rfind("\r\nError ", 0), 0u) << second.errors;
  EXPECT_EQ(first.finish().exitCode, 0);
  expectTableWhole(read("tavrin.dbf"), "tavrin.dbf");
}

// Fault injection with strace: system calls on one file fail, or a signal meets them.
class InjectedRun : public Conversion {
 protected:
  void SetUp() override {
    if (std::system("strace -qq -o /dev/null true >/dev/null 2>&1") != 0) {
      GTEST_SKIP() << "strace is missing or may not trace here";
    }
  }
  // The words that run the program under strace, tracing `call` on the file `name` of
  // the folder (named as the program names it, and as the system resolves it).
  std::vector<std::string> straced(std::string_view call, std::string_view name,
                                   std::string inject = {}) const {
    std::vector<std::string> w = {"strace", "-qq",
                                  "-o",     aside_.file("trace"),
                                  "-P",     std::string(name),
                                  "-P",     (fs::canonical(work_.path()) / name).string(),
                                  "-e",     "trace=" + std::string(call)};
    if (!inject.empty()) {
      w.push_back("-e");
      w.push_back("inject=" + std::string(call) + ":" + inject);
    }
    return w;
  }
  // A run with one key, under the given wrapper; what strace says of itself is dropped.
  ProgramResult runWrapped(std::vector<std::string> wrapper) {
    // The leak checker of a sanitized build cannot work under a tracer, and would fail
    // the run at its end.
    const char* asan = std::getenv("ASAN_OPTIONS");
    ProgramRun run(work_.path(), aside_.file("stderr"), {}, {}, -1, std::move(wrapper),
                   {std::string("ASAN_OPTIONS=") +
                    (asan != nullptr ? asan + std::string(":") : "") + "detect_leaks=0"});
    run.send(" ");
    ProgramResult r = run.finish();
    while (r.errors.starts_with("strace: ")) r.errors.erase(0, r.errors.find('\n') + 1);
    return r;
  }
  // How often a complete run makes the call on the file.
  int countCalls(std::string_view call, std::string_view name) {
    const ProgramResult r = runWrapped(straced(call, name));
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    const std::string trace = aside_.read("trace");
    const std::string head = std::string(call) + "(";
    int n = 0;
    for (std::size_t at = 0; (at = trace.find(head, at)) != std::string::npos; at += head.size()) {
      if (at == 0 || trace[at - 1] == '\n') ++n;
    }
    return n;
  }
};

// The last writes of a file fail: the end-of-file byte of a table or of the record
// file, the commit or the close of a table. Each is a write error the user is told of
// (the end of input answers Quit), and the table left behind never counts a record it
// does not hold.
TEST_F(InjectedRun, LateWriteErrorsAreReported) {
  const struct {
    const char* name;
    const char* call;
    const char* error;
    int fromLast;  // which call fails: 0 the last one the file gets, 1 the one before
    const char* report;
  } cases[] = {
      // The close writes the end-of-file byte, then the header.
      {"tavrin.dbf", "pwrite64", "ENOSPC", 1,
       "\r\nError DBFNTX/1011  Write error: tavrin.dbf (DOS Error 112)"},
      {"tavrin.dbf", "fsync", "EIO", 0,
       "\r\nError DBFNTX/1011  Write error: tavrin.dbf (DOS Error 5)"},
      {"tavrin.dbf", "close", "EIO", 0,
       "\r\nError DBFNTX/1011  Write error: tavrin.dbf (DOS Error 5)"},
      {"wos.txt", "write", "ENOSPC", 0,
       "\r\nError TERM/2014  Write error: wos.txt (DOS Error 112)"},
  };
  std::string exportText(kColumnTags);
  for (int i = 0; i < 3; ++i) exportText += record("A, B", "T" + std::to_string(i), "S");
  for (const auto& c : cases) {
    for (const auto& e : fs::directory_iterator(work_.path())) fs::remove_all(e.path());
    writeExport(exportText);
    const int n = countCalls(c.call, c.name);
    ASSERT_GT(n, c.fromLast) << c.name << " " << c.call;
    const ProgramResult r = runWrapped(
        straced(c.call, c.name,
                "error=" + std::string(c.error) + ":when=" + std::to_string(n - c.fromLast)));
    EXPECT_EQ(r.exitCode, 1) << c.name << " " << c.call << ": " << r.errors;
    EXPECT_EQ(r.errors.rfind(c.report, 0), 0u) << c.name << " " << c.call << ": " << r.errors;
    const std::string table = read("tavrin.dbf");
    ASSERT_GE(table.size(), kHeaderLen) << c.name << " " << c.call;
    EXPECT_LE(le32(table, 4), (table.size() - kHeaderLen) / kRecordLen) << c.name << " " << c.call;
  }
}

// A full disk while a table is made: the table is removed rather than left as a file of
// zeros that no reader opens, and the alert says so.
TEST_F(InjectedRun, TableWhoseCreationFailsIsRemoved) {
  for (const char* name : {"temp.dbf", "tavrin.dbf"}) {
    for (const auto& e : fs::directory_iterator(work_.path())) fs::remove_all(e.path());
    writeExport(std::string(kColumnTags) + record("A, B", "T", "S"));
    const ProgramResult r = runWrapped(straced("pwrite64", name, "error=ENOSPC:when=1"));
    EXPECT_EQ(r.exitCode, 1) << name << ": " << r.errors;
    const std::string report =
        "\r\nError DBFNTX/1011  Write error, table removed: " + std::string(name) +
        " (DOS Error 112)";
    EXPECT_EQ(r.errors.rfind(report, 0), 0u) << name << ": " << r.errors;
    EXPECT_FALSE(fs::exists(work_.path() / name)) << name;
  }
}

// Killed in the middle of the import, or once it is over: the working table counts no
// record it does not hold, and at most a thousand fewer than it holds.
TEST_F(InjectedRun, TableLeftByAKillOpensWithItsRecords) {
  constexpr int kRecords = 2500;
  std::string exportText(kColumnTags);
  for (int i = 0; i < kRecords; ++i) exportText += record("A", "T" + std::to_string(i), "S");
  const struct {
    const char* what;
    const char* call;
    const char* name;
    int when;
  } cases[] = {
      {"the import's 1,800th record", "pwrite64", "tavrin.dbf", 1800},
      {"the output stage", "openat", "ti.txt", 1},
  };
  for (const auto& c : cases) {
    for (const auto& e : fs::directory_iterator(work_.path())) fs::remove_all(e.path());
    writeExport(exportText);
    const ProgramResult r =
        runWrapped(straced(c.call, c.name, "signal=KILL:when=" + std::to_string(c.when)));
    EXPECT_EQ(r.exitCode, -1) << c.what << ": killed";
    const std::string table = read("tavrin.dbf");
    ASSERT_GE(table.size(), kHeaderLen) << c.what;
    const std::size_t held = (table.size() - kHeaderLen) / kRecordLen;
    const std::uint32_t counted = le32(table, 4);
    EXPECT_LE(counted, held) << c.what;
    EXPECT_LE(held - counted, 1000u) << c.what;
    EXPECT_GT(held, 1000u) << c.what << ": killed too early to tell";
    const std::string view = dbfReaderView(work_.file("tavrin.dbf"), aside_.file("reader"));
    EXPECT_EQ(view.rfind("header version=0x03 count=" + std::to_string(counted) + " ", 0), 0u)
        << c.what << ": " << view.substr(0, 200);
  }
}

}  // namespace
}  // namespace tav
