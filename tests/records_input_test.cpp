// End to end: what the complete-records mode reads reaches its output whole. Inputs that
// cannot be read twice (standard input, pipes, FIFOs), repeated tags, tags the plain
// layout cannot hold, records with no value, outputs with no record, and names that
// would act on a terminal.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "records/records_run.h"
#include "records_test_support.h"

namespace tav {
namespace {

namespace fs = std::filesystem;

const char* const kTabUtf8 = "wosfile_wos_tab_delimited_win_utf8.txt";
const char* const kPlain = "wosfile_wos_plaintext.txt";

class RecordsInput : public RecordsProgramTest {};

// Standard input as "-" or as /dev/stdin, both modes, to a file and to standard output
// (which has the run read its input twice): the output is the one the file itself gives.
TEST_F(RecordsInput, StandardInputIsReadAsOftenAsTheRunNeeds) {
  copyReal(kTabUtf8, "a.txt");
  const std::string bytes = work_.read("a.txt");
  for (const char* mode : {"--tab", "--plain"}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(run({mode, "-o", "want.txt", "a.txt"}).exitCode, kRecordsDone);
    const std::string want = work_.read("want.txt");
    for (const char* name : {"-", "/dev/stdin"}) {
      SCOPED_TRACE(name);
      ProgramResult r = runFed({mode, "-o", "got.txt", name}, bytes);
      ASSERT_EQ(r.exitCode, kRecordsDone) << r.errors;
      EXPECT_EQ(work_.read("got.txt"), want);
      r = runFed({mode, "-o", "-", name}, bytes);
      ASSERT_EQ(r.exitCode, kRecordsDone) << r.errors;
      EXPECT_EQ(r.output, want);
    }
  }
  const ProgramResult r = runFed({"--check", "-"}, bytes);
  EXPECT_TRUE(r.errors.starts_with("standard input: tab-delimited, UTF-8, 50 records\n"))
      << r.errors;
}

// A FIFO (what a shell's process substitution gives) is read once and kept.
TEST_F(RecordsInput, FifoInputIsReadOnce) {
  copyReal(kPlain, "a.txt");
  ASSERT_EQ(run({"--tab", "-o", "want.txt", "a.txt"}).exitCode, kRecordsDone);
  const fs::path fifo = work_.path() / "in.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string bytes = work_.read("a.txt");
  // The writer's open waits for the run to open the FIFO for reading.
  std::thread writer([&] {
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return;
    std::size_t at = 0;
    while (at < bytes.size()) {
      const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
    ::close(fd);
  });
  // Read and write here too, so that the run's open never meets a FIFO without a writer.
  // Not inherited: a writer the run itself held would keep its input from ending.
  const int keep = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
  ProgramRun program(work_.path(), aside_.file("stderr"), {"--tab", "-o", "got.txt", "in.fifo"},
                     aside_.path() / "stdout");
  writer.join();
  ::close(keep);
  const ProgramResult r = program.finish();
  ASSERT_EQ(r.exitCode, kRecordsDone) << r.errors;
  EXPECT_EQ(work_.read("got.txt"), work_.read("want.txt"));
}

// Values that one writer kept and the other dropped: each now keeps every value, and
// the report says where the file was odd.
TEST_F(RecordsInput, RepeatedAndUnwritableTagsLoseNoValue) {
  work_.write("plain.txt",
              "FN x\nVR 1.0\nPT J\nEM a@x.org\nCR One, 2001\nEM b@y.org\nCR Two, 2002\n"
              "UT WOS:1\nER\nEF\n");
  work_.write("tab.txt", "PT\tEM\tN\tEM\tUT\r\nJ\ta@x.org\t62\tb@y.org\tWOS:2\r\n");
  struct Case {
    std::vector<std::string> words;
    std::vector<std::string> inOutput;
    std::vector<std::string> inReport;
  } cases[] = {
      {{"--tab", "-o", "out.txt", "plain.txt"},
       {"\ta@x.org; b@y.org\t", "\tOne, 2001; Two, 2002\t"},
       {"\n  line 6: the tag EM stands twice in the record: both are kept\n"}},
      {{"--plain", "-o", "out.txt", "plain.txt"}, {"\nEM a@x.org\n", "\nEM b@y.org\n"}, {}},
      {{"--tab", "-o", "out.txt", "tab.txt"},
       {"\ta@x.org; b@y.org\t", "\t62\r\n"},
       {"\n  line 1: the tag EM stands twice: the values of every EM column are kept\n"}},
      {{"--plain", "-o", "out.txt", "tab.txt"},
       {"\nEM a@x.org\n", "\nEM b@y.org\n"},
       {"\n  the tag N cannot be written as plain text: its values are left out (--tab keeps "
        "them)\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words[0] + " " + c.words[3]);
    const ProgramResult r = run(c.words);
    ASSERT_EQ(r.exitCode, kRecordsDone) << r.errors;
    const std::string out = work_.read("out.txt");
    for (const std::string& s : c.inOutput) EXPECT_NE(out.find(s), std::string::npos) << s << out;
    for (const std::string& s : c.inReport) {
      EXPECT_NE(r.errors.find(s), std::string::npos) << s << r.errors;
    }
    EXPECT_EQ(out.find("\nN 62"), std::string::npos) << "a line the reader skips";
  }
}

// A record with no value is reported as dropped; an output with no record still reads
// back, as an export of 0 records.
TEST_F(RecordsInput, EmptyRecordsAndEmptyOutputsAreSaidAndReadBack) {
  work_.write("w.txt", "FN x\nVR 1.0\nPT\nTI  \nER\nPT J\nUT WOS:1\nER\nEF\n");
  ProgramResult r = run({"--tab", "-o", "t.txt", "w.txt"});
  ASSERT_EQ(r.exitCode, kRecordsDone) << r.errors;
  EXPECT_NE(r.errors.find("\n  line 3: a record with no value: dropped\n"), std::string::npos)
      << r.errors;
  EXPECT_NE(r.errors.find("1 record read from 1 file"), std::string::npos) << r.errors;

  work_.write("none.txt",
              "\xEF\xBB\xBF"
              "FN x\r\nVR 1.0\r\nEF\r\n");
  r = run({"--tab", "-o", "empty-tab.txt", "none.txt"});
  ASSERT_EQ(r.exitCode, kRecordsDone) << r.errors;
  EXPECT_TRUE(work_.read("empty-tab.txt").starts_with("\xEF\xBB\xBFPT\tAU\t"));
  r = run({"--check", "empty-tab.txt"});
  EXPECT_EQ(r.exitCode, kRecordsDone) << r.errors;
  EXPECT_TRUE(r.errors.starts_with("empty-tab.txt: tab-delimited, UTF-8, 0 records\n")) << r.errors;
}

// A name with control bytes is shown with them escaped, in every line that names it.
TEST_F(RecordsInput, NamesReachTheTerminalAsText) {
  const std::string title = "a\x1b]2;PWNED\a.txt";
  const std::string shown = "a\\e]2;PWNED\\x07.txt";
  copyReal(kTabUtf8, title);
  work_.write("fake\nb.txt", "%PDF-1.4\n");
  struct Case {
    std::vector<std::string> words;
    std::string reportStart;
  } cases[] = {
      {{"--check", title}, shown + ": tab-delimited, UTF-8, 50 records\n"},
      {{"--check", "fake\nb.txt"}, "tavrin: fake\\nb.txt: not an export (a PDF document): "},
      {{"--check", "gone\x1b[2J"}, "tavrin: gone\\e[2J: cannot be read: "},
      {{"-o", title, "x.txt"}, "tavrin: the output " + shown + " is the input " + shown},
  };
  work_.write("x.txt", "");
  fs::create_hard_link(work_.path() / title, work_.path() / "x.txt.link");
  cases[3].words = {"-o", title, "x.txt.link"};
  cases[3].reportStart = "tavrin: the output " + shown + " is the input x.txt.link";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reportStart);
    const ProgramResult r = run(c.words);
    EXPECT_TRUE(r.errors.starts_with(c.reportStart)) << r.errors;
    EXPECT_EQ(r.errors.find('\x1b'), std::string::npos);
  }
}

// The record lines decide the encoding: a header with a byte of another code page (the
// default run's own record file has its trade mark sign as 0x99) does not make UTF-8
// names into Windows-1252.
TEST_F(RecordsInput, TheHeaderDoesNotDecideTheEncoding) {
  work_.write("wos.txt",
              "FN Thomson Reuters Web of Science\x99 FastSave\r\nVR 1.0\r\n"
              "PT J\r\nAU \xC3\x85rsand, B\r\nUT WOS:1\r\nER\r\n\r\nEF\r\n\x1A");
  work_.write("ansi.txt", "FN x\nVR 1.0\nPT J\nAU \xC5rsand, B\nER\nEF\n");
  for (const char* name : {"wos.txt", "ansi.txt"}) {
    SCOPED_TRACE(name);
    const ProgramResult r = run({"--plain", "-o", "out.txt", name});
    ASSERT_EQ(r.exitCode, kRecordsDone) << r.errors;
    EXPECT_NE(work_.read("out.txt").find("\nAU \xC3\x85rsand, B\n"), std::string::npos);
    EXPECT_NE(r.errors.find(std::string(name) == "wos.txt" ? ": plain text, UTF-8, 1 record\n"
                                                           : ": plain text, Windows-1252,"),
              std::string::npos)
        << r.errors;
  }
}

// One run names every file to mend, with what to do; --check still reports the good ones.
TEST_F(RecordsInput, EveryRefusedFileIsNamed) {
  copyReal(kTabUtf8, "a.txt");
  work_.write("refs.bib", "@article{WOS:1,\n title = {T}\n}\n");
  work_.write("refs.ris", "TY  - JOUR\nER  -\n");
  const std::string hint =
      ": such exports lack the cited references: export from the service as Plain text or "
      "Tab-delimited, with Full Record and Cited References, or from Scopus as CSV with all "
      "information\n";
  const std::string refusals = "tavrin: refs.bib: not an export (a BibTeX file)" + hint +
                               "tavrin: *.csv: no file matches\n" +
                               "tavrin: refs.ris: not an export (a RIS file)" + hint;
  const auto before = recordsSnapshot(work_.path());
  for (const char* mode : {"--plain", "--tab"}) {
    SCOPED_TRACE(mode);
    const ProgramResult r = run({mode, "-o", "out.txt", "a.txt", "refs.bib", "*.csv", "refs.ris"});
    EXPECT_EQ(r.exitCode, kRecordsRefused);
    EXPECT_TRUE(r.errors.ends_with(refusals + "tavrin: nothing written\n")) << r.errors;
    EXPECT_EQ(recordsSnapshot(work_.path()), before);
  }
  ProgramResult r = run({"--check", "refs.bib", "a.txt", "*.csv", "refs.ris"});
  EXPECT_EQ(r.exitCode, kRecordsRefused);
  EXPECT_TRUE(r.errors.starts_with("tavrin: refs.bib: not an export (a BibTeX file)" + hint +
                                   "a.txt: tab-delimited, UTF-8, 50 records\n"))
      << r.errors;
  EXPECT_NE(r.errors.find("\ntavrin: *.csv: no file matches\ntavrin: refs.ris: "),
            std::string::npos)
      << r.errors;
  EXPECT_TRUE(
      r.errors.ends_with("50 records read from 4 files, 0 duplicates dropped, nothing "
                         "written (check)\n"))
      << r.errors;
  r = run({"--check", "a.txt", "*.csv"});
  EXPECT_EQ(r.exitCode, kRecordsFailed) << "a missing file is exit code 1";
}

// A second run over *.txt meets its own earlier output among the inputs: the default
// output that this program wrote is skipped; a named one, or a file it did not write,
// is still refused.
TEST_F(RecordsInput, TheDefaultOutputOfAnEarlierRunIsSkipped) {
  copyReal(kTabUtf8, "a.txt");
  ProgramResult r = run({"--plain", "a.txt"});
  ASSERT_EQ(r.exitCode, kRecordsDone) << r.errors;
  const std::string first = work_.read("records.txt");
  r = run({"--plain", "a.txt", "records.txt"});
  ASSERT_EQ(r.exitCode, kRecordsDone) << r.errors;
  EXPECT_TRUE(r.errors.starts_with("records.txt: this run's output, skipped\na.txt: ")) << r.errors;
  EXPECT_EQ(work_.read("records.txt"), first);
  r = run({"--plain", "-o", "records.txt", "a.txt", "records.txt"});
  EXPECT_EQ(r.exitCode, kRecordsRefused) << r.errors;
  r = run({"--plain", "records.txt"});
  EXPECT_EQ(r.exitCode, kRecordsRefused) << r.errors;
  work_.write("records.txt", "FN Clarivate Analytics Web of Science\nVR 1.0\nEF\n");
  r = run({"--plain", "a.txt", "records.txt"});
  EXPECT_EQ(r.exitCode, kRecordsRefused) << "not this program's layout: " << r.errors;
  EXPECT_TRUE(r.errors.starts_with("tavrin: the output records.txt is the input records.txt"))
      << r.errors;
}

// With no export named and no data.txt, a folder of exports as the service names them
// gets the command that reads them all.
TEST_F(RecordsInput, MissingDataNamesTheWayToReadEveryExport) {
  copyReal(kTabUtf8, "savedrecs.txt");
  copyReal(kTabUtf8, "savedrecs(1).txt");
  const ProgramResult r = run({"--plain"});
  EXPECT_EQ(r.exitCode, kRecordsFailed);
  EXPECT_NE(r.errors.find("\ntavrin: the folder holds exports as saved (savedrecs*.txt): tavrin "
                          "savedrecs*.txt reads them all\n"),
            std::string::npos)
      << r.errors;
}

}  // namespace
}  // namespace tav
