// End to end: the complete-records mode merges real exports, refuses what it cannot do
// without leaving anything behind, and removes its unfinished output when a signal ends it.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "base/file_io.h"
#include "base/test_temp_dir.h"
#include "program_runner.h"
#include "records/records_run.h"
#include "records_test_support.h"
#include "tests/test_paths.h"

namespace tav {
namespace {

namespace fs = std::filesystem;

const fs::path kRealData = fs::path(kTestSourceDir) / "tests" / "data" / "realdata";
const char* const kTabUtf8 = "wosfile_wos_tab_delimited_win_utf8.txt";
const char* const kTabUtf16 = "wosfile_wos_tab_delimited_win_utf16.txt";

std::map<std::string, std::string> snapshot(const fs::path& dir) { return recordsSnapshot(dir); }
std::size_t countOf(std::string_view text, std::string_view what) {
  return recordsCountOf(text, what);
}

class RecordsRun : public ::testing::Test {
 protected:
  void copyReal(const char* real, const std::string& as) const {
    fs::copy_file(kRealData / real, work_.path() / as);
  }
  ProgramResult run(std::vector<std::string> words, const fs::path& folder = {}) {
    ProgramRun program(folder.empty() ? work_.path() : folder, aside_.file("stderr"),
                       std::move(words), aside_.path() / "stdout");
    return program.finish();
  }

  TestTempDir work_;
  TestTempDir aside_;
};

// The UTF-8 export twice and its UTF-16 twin: one copy of each record, in the first
// file's order, byte for byte what the first file alone gives.
TEST_F(RecordsRun, MergedExportsKeepTheFirstOfEachRecord) {
  copyReal(kTabUtf8, "a.txt");
  copyReal(kTabUtf8, "b.txt");
  copyReal(kTabUtf16, "c.txt");
  ProgramResult r = run({"a.txt", "b.txt", "c.txt"});
  ASSERT_EQ(r.exitCode, kRecordsDone) << r.errors;
  EXPECT_EQ(r.errors,
            "a.txt: tab-delimited, UTF-8, 50 records\n"
            "b.txt: tab-delimited, UTF-8, 50 records\n"
            "c.txt: tab-delimited, UTF-16, 50 records\n"
            "150 records read from 3 files, 100 duplicates dropped (100 by accession number), 50 "
            "written to records.txt\n");
  const std::string merged = work_.read("records.txt");
  EXPECT_EQ(countOf(merged, "\nER\n"), 50u);
  r = run({"--plain", "-o", "alone.txt", "a.txt"});
  ASSERT_EQ(r.exitCode, kRecordsDone) << r.errors;
  EXPECT_EQ(work_.read("alone.txt"), merged);

  r = run({"--keep-duplicates", "-o", "all.txt", "a.txt", "b.txt", "c.txt"});
  ASSERT_EQ(r.exitCode, kRecordsDone) << r.errors;
  EXPECT_EQ(countOf(work_.read("all.txt"), "\nER\n"), 150u);
  EXPECT_NE(r.errors.find("150 records read from 3 files, duplicates kept, 150 written"),
            std::string::npos)
      << r.errors;
}

TEST_F(RecordsRun, EveryRealExportConvertsBothWays) {
  const struct {
    const char* file;
    std::size_t records;
  } cases[] = {
      {"egouldo_savedrecs_2019_utf16_mac.txt", 243},
      {"scientopy_wos_2026_04_02_4071.txt", 71},
      {"scientopy_wos_6500_6525_first8.txt", 8},
      {"wosfile_wos_plaintext.txt", 50},
      {kTabUtf16, 50},
      {kTabUtf8, 50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string in = (kRealData / c.file).string();
    ProgramResult r = run({"--plain", "-o", "plain.txt", in});
    ASSERT_EQ(r.exitCode, kRecordsDone) << r.errors;
    EXPECT_NE(r.errors.find(", " + std::to_string(c.records) + " records\n"), std::string::npos)
        << r.errors;
    const std::string plain = work_.read("plain.txt");
    EXPECT_EQ(countOf(plain, "\nER\n"), c.records);
    EXPECT_EQ(countOf(plain, "\nUT WOS:"), c.records);
    EXPECT_TRUE(plain.ends_with("\nEF\n"));

    r = run({"--tab", "-o", "tab.txt", in});
    ASSERT_EQ(r.exitCode, kRecordsDone) << r.errors;
    const std::string tab = work_.read("tab.txt");
    EXPECT_EQ(countOf(tab, "\r\n"), c.records + 1) << "the tag line and a line per record";
    EXPECT_TRUE(tab.starts_with("\xEF\xBB\xBFPT\t"));
  }
}

// Each refusal ends with its code and one line, and leaves the folder as it was: no new
// file, no temporary one, the earlier output unchanged.
TEST_F(RecordsRun, RefusalsLeaveTheFolderAsItWas) {
  copyReal(kTabUtf8, "a.txt");
  work_.write("out.txt", "an earlier output");
  work_.write("p.pdf", "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n");
  work_.write("empty.txt", "");
  fs::create_directory(work_.path() / "folder.txt");
  fs::create_hard_link(work_.path() / "a.txt", work_.path() / "hard.txt");
  fs::create_symlink("a.txt", work_.path() / "soft.txt");
  fs::create_symlink("out.txt", work_.path() / "link.txt");
  fs::create_symlink("gone.txt", work_.path() / "dangling.txt");
  const std::string missing = fsOsErrorText(ENOENT);
  const std::string none = "tavrin: nothing written\n";
  const std::string hint =
      ": export from the service as Plain text or Tab-delimited, with Full Record and Cited "
      "References, or from Scopus as CSV with all information\n" +
      none;
  struct Case {
    std::vector<std::string> words;
    int exitCode;
    std::string errors;
  } cases[] = {
      {{"-o", "out.txt", "p.pdf"}, 2, "tavrin: p.pdf: not an export (a PDF document)" + hint},
      {{"-o", "out.txt", "empty.txt"}, 2, "tavrin: empty.txt: not an export (empty)" + hint},
      {{"-o", "out.txt", "folder.txt"},
       1,
       "tavrin: folder.txt: cannot be read: " + fsOsErrorText(EISDIR) + "\n" + none},
      {{"-o", "out.txt", "none.txt"},
       1,
       "tavrin: none.txt: cannot be read: " + missing + "\n" + none},
      {{"--tab", "-o", "out.txt", "a.txt", "p.pdf"},
       2,
       "a.txt: tab-delimited, UTF-8, 50 records\ntavrin: p.pdf: not an export (a PDF document)" +
           hint},
      {{"-o", "missing/out.txt", "a.txt"},
       1,
       "tavrin: missing/out.txt: cannot be written: " + missing + "\n"},
      {{"-o", "a.txt/out.txt", "a.txt"},
       1,
       "tavrin: a.txt/out.txt: cannot be written: " + fsOsErrorText(ENOTDIR) + "\n"},
      {{"-o", "a.txt", "a.txt"},
       2,
       "tavrin: the output a.txt is the input a.txt; nothing written\n"},
      {{"-o", "./a.txt", "out.txt", "a.txt"},
       2,
       "tavrin: the output ./a.txt is the input a.txt; nothing written\n"},
      {{"-o", "hard.txt", "a.txt"},
       2,
       "tavrin: the output hard.txt is the input a.txt; nothing written\n"},
      {{"-o", "soft.txt", "a.txt"},
       2,
       "tavrin: the output soft.txt is the input a.txt; nothing written\n"},
      {{"-o", "link.txt", "a.txt"}, 1, "tavrin: link.txt: is a symbolic link; nothing written\n"},
      {{"-o", "dangling.txt", "a.txt"},
       1,
       "tavrin: dangling.txt: is a symbolic link; nothing written\n"},
  };
  const auto before = snapshot(work_.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words[1]);
    const ProgramResult r = run(c.words);
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_EQ(r.errors, c.errors);
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(snapshot(work_.path()), before);
  }
  // The same words with an export as output do write, which shows the checks can fail.
  const ProgramResult r = run({"-o", "out.txt", "a.txt"});
  EXPECT_EQ(r.exitCode, kRecordsDone) << r.errors;
  EXPECT_TRUE(work_.read("out.txt").ends_with("\nEF\n"));
}

// Standard output takes the same bytes the file would; with a later input that is no
// export, it takes none.
TEST_F(RecordsRun, DashWritesToStandardOutput) {
  copyReal(kTabUtf16, "a.txt");
  work_.write("p.pdf", "%PDF-1.4\n");
  for (const char* mode : {"--plain", "--tab"}) {
    SCOPED_TRACE(mode);
    ProgramResult r = run({mode, "-o", "file.txt", "a.txt"});
    ASSERT_EQ(r.exitCode, kRecordsDone) << r.errors;
    r = run({mode, "-o", "-", "a.txt"});
    ASSERT_EQ(r.exitCode, kRecordsDone) << r.errors;
    EXPECT_EQ(r.output, work_.read("file.txt"));
    EXPECT_TRUE(r.errors.ends_with(" written to standard output\n")) << r.errors;
    r = run({mode, "-o", "-", "a.txt", "p.pdf"});
    EXPECT_EQ(r.exitCode, kRecordsRefused);
    EXPECT_EQ(r.output, "");
  }
}

TEST_F(RecordsRun, CheckReportsAndWritesNothing) {
  copyReal(kTabUtf8, "a.txt");
  copyReal(kTabUtf16, "b.txt");
  const auto before = snapshot(work_.path());
  const ProgramResult r = run({"--check", "a.txt", "b.txt"});
  EXPECT_EQ(r.exitCode, kRecordsDone) << r.errors;
  EXPECT_EQ(snapshot(work_.path()), before);
  EXPECT_EQ(r.output, "");
  EXPECT_TRUE(r.errors.starts_with("a.txt: tab-delimited, UTF-8, 50 records\n  PT   50\n"))
      << r.errors;
  EXPECT_EQ(countOf(r.errors, "\n  UT   50\n"), 2u) << r.errors;
  EXPECT_TRUE(r.errors.ends_with(
      "100 records read from 2 files, 50 duplicates dropped (50 by accession number), nothing "
      "written (check)\n"))
      << r.errors;
}

// A field whose value is only blanks and TABs is written by neither writer, so --check
// counts no record for it either.
TEST_F(RecordsRun, CheckCountsWhatTheWritersWrite) {
  work_.write("w.txt", "FN Web export\nVR 1.0\nPT J\nTI \t\nSO  \t \nUT WOS:1\nER\n\nEF\n");
  const ProgramResult check = run({"--check", "w.txt"});
  ASSERT_EQ(check.exitCode, kRecordsDone) << check.errors;
  EXPECT_NE(check.errors.find("\n  PT   1\n  UT   1\n1 record read"), std::string::npos)
      << check.errors;
  const ProgramResult written = run({"-o", "out.txt", "w.txt"});
  ASSERT_EQ(written.exitCode, kRecordsDone) << written.errors;
  const std::string out = work_.read("out.txt");
  EXPECT_EQ(out.find("\nTI"), std::string::npos) << out;
  EXPECT_EQ(out.find("\nSO"), std::string::npos) << out;
}

// The report's warnings: a file whose records have no CR, records without UT, and
// lines of plain text that are no field.
TEST_F(RecordsRun, ReportWarnsWhatAUserCanMend) {
  work_.write("w.txt",
              "FN Web export\nVR 1.0\nPT J\nAU Doe, A\nTI One\nER\n\nPT J\nTI Two\nUT WOS:2\n"
              "stray line\nER\n\nEF\n");
  const ProgramResult r = run({"-o", "out.txt", "w.txt"});
  ASSERT_EQ(r.exitCode, kRecordsDone) << r.errors;
  EXPECT_TRUE(r.errors.starts_with("w.txt: plain text, UTF-8, 2 records\n")) << r.errors;
  for (const char* line : {"\n  line 11: ",
                           "\n  no record has CR: citation analysis will find no references: "
                           "export with Full Record and Cited References\n",
                           "\n  1 record without UT: "}) {
    EXPECT_NE(r.errors.find(line), std::string::npos) << line << "\n" << r.errors;
  }
}

// Files named without an option go beside the first of them, not into the current folder.
TEST_F(RecordsRun, FilesAloneWriteRecordsBesideTheFirst) {
  fs::create_directory(work_.path() / "batch");
  copyReal(kTabUtf8, "batch/savedrecs.txt");
  copyReal(kTabUtf16, "savedrecs(1).txt");
  const ProgramResult r = run({"batch/savedrecs.txt", "savedrecs(1).txt"});
  ASSERT_EQ(r.exitCode, kRecordsDone) << r.errors;
  EXPECT_TRUE(r.errors.ends_with(" written to batch/records.txt\n")) << r.errors;
  EXPECT_EQ(countOf(work_.read("batch/records.txt"), "\nER\n"), 50u);
  EXPECT_FALSE(fs::exists(work_.path() / "records.txt"));
}

// A tab-delimited output saved as data.txt is read by the default run as the export it
// came from is: every file that run writes is the same.
TEST_F(RecordsRun, TabOutputConvertsWithTheDefaultRun) {
  TestTempDir original;
  fs::copy_file(kRealData / kTabUtf8, original.path() / "data.txt");
  ProgramResult r = run({"--tab", "-o", "data.txt", (kRealData / kTabUtf8).string()});
  ASSERT_EQ(r.exitCode, kRecordsDone) << r.errors;
  for (const fs::path& dir : {work_.path(), original.path()}) {
    r = runProgram(dir, aside_.file("default-stderr"), " ");
    ASSERT_EQ(r.exitCode, 0) << r.errors;
  }
  for (const char* name : {"wos.txt", "ti.txt", "so.txt", "au.txt"}) {
    EXPECT_EQ(work_.read(name), original.read(name)) << name;
  }
  EXPECT_EQ(countOf(work_.read("wos.txt"), "PT J"), 50u);
}

// A signal in the middle of a run removes the unfinished output and leaves the old one.
// The run stops itself once the unfinished output has grown past its first megabyte (the
// pause hook), so the signal comes while it is known to be writing, whatever the load.
TEST_F(RecordsRun, SignalsRemoveTheUnfinishedOutput) {
  const struct {
    int number;
    int exitCode;
  } cases[] = {{SIGTERM, 143}, {SIGINT, 130}, {SIGHUP, 129}};
  work_.write("out.txt", "an earlier output");
  copyReal("wosfile_wos_plaintext.txt", "in.txt");
  // Every copy is written: enough output for several pieces of a megabyte.
  const std::vector<std::string> words = {"--keep-duplicates",
                                          "-o",
                                          "out.txt",
                                          "in.txt",
                                          "in.txt",
                                          "in.txt",
                                          "in.txt",
                                          "in.txt",
                                          "in.txt"};
  const std::vector<std::string> pause =
      pauseHookEnv({"TEST_PAUSE_FILE=.out.txt.1.tmp", "TEST_PAUSE_SIZE=0"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    struct sigaction now {};
    ::sigaction(c.number, nullptr, &now);
    if (now.sa_handler == SIG_IGN) continue;  // ignored from the start stays ignored
    ProgramRun program(work_.path(), aside_.file("stderr"), words, {}, -1, {}, pause);
    ASSERT_TRUE(program.waitStopped()) << "the run wrote no unfinished output";
    EXPECT_TRUE(fs::exists(work_.path() / ".out.txt.1.tmp"));
    program.sendSignal(c.number);
    program.resume();
    const ProgramResult r = program.finish();
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_EQ(snapshot(work_.path()),
              (std::map<std::string, std::string>{{"in.txt", work_.read("in.txt")},
                                                  {"out.txt", "an earlier output"}}));
  }
}

}  // namespace
}  // namespace tav
