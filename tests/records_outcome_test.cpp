// End to end: the complete-records mode's exit code and report say what happened: a
// signal after the output took its name, a report that cannot be written, memory that
// runs out, and unfinished outputs that killed runs left behind.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "records/records_run.h"
#include "records_test_support.h"

namespace tav {
namespace {

namespace fs = std::filesystem;

const char* const kTabUtf8 = "wosfile_wos_tab_delimited_win_utf8.txt";

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

class RecordsOutcome : public RecordsProgramTest {};

// The run stops itself right after the rename (the pause hook); a signal sent then is
// held until it goes on, and must not turn the written output into a failure.
TEST_F(RecordsOutcome, SignalAfterTheRenameIsASuccess) {
  copyReal(kTabUtf8, "a.txt");
  ASSERT_EQ(run({"-o", "want.txt", "a.txt"}).exitCode, kRecordsDone);
  for (const int number : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(number);
    struct sigaction now {};
    ::sigaction(number, nullptr, &now);
    if (now.sa_handler == SIG_IGN) continue;  // ignored from the start stays ignored
    work_.write("out.txt", "an earlier output");
    ProgramRun program(work_.path(), aside_.file("stderr"), {"-o", "out.txt", "a.txt"},
                       aside_.path() / "stdout", -1, {},
                       pauseHookEnv({"TEST_PAUSE_RENAMED=out.txt"}));
    ASSERT_TRUE(program.waitStopped()) << "the run did not stop after its rename";
    program.sendSignal(number);
    program.resume();
    const ProgramResult r = program.finish();
    EXPECT_EQ(r.exitCode, kRecordsDone) << r.errors;
    EXPECT_EQ(work_.read("out.txt"), work_.read("want.txt"));
  }
}

// The report is --check's only product, and the only sign that a stream got everything.
TEST_F(RecordsOutcome, AReportThatCannotBeWrittenFailsWhenNothingElseTells) {
  copyReal(kTabUtf8, "a.txt");
  const int full = ::open("/dev/full", O_WRONLY);
  if (full < 0) GTEST_SKIP() << "no /dev/full";
  const struct {
    std::vector<std::string> words;
    int exitCode;
  } cases[] = {
      {{"--check", "a.txt"}, kRecordsFailed},
      {{"--plain", "-o", "-", "a.txt"}, kRecordsFailed},
      {{"--tab", "-o", "-", "a.txt"}, kRecordsFailed},
      {{"--plain", "-o", "out.txt", "a.txt"}, kRecordsDone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words[0] + " " + c.words[c.words.size() - 2]);
    ProgramRun program(work_.path(), {}, c.words, aside_.path() / "stdout", full);
    EXPECT_EQ(program.finish().exitCode, c.exitCode);
  }
  ::close(full);
  EXPECT_TRUE(work_.read("out.txt").ends_with("\nEF\n"));
}

// One value longer than the memory allows: a line of the report names the file and the
// line, and nothing is left behind. The limit is on the address space, which the
// address sanitizer reserves by the terabyte.
TEST_F(RecordsOutcome, MemoryThatRunsOutIsReportedWithTheLine) {
  if (kAddressSanitizer) GTEST_SKIP() << "an address-space limit stops the sanitizer itself";
  {
    std::ofstream big(work_.path() / "big.txt", std::ios::binary);
    big << "PT\tAU\tTI\tUT\r\nJ\tDoe, A\tShort\tWOS:1\r\nJ\tRoe, B\t";
    const std::string block(1 << 20, 'x');
    for (int i = 0; i < 160; ++i) big << block;
    big << "\tWOS:2\r\n";
  }
  work_.write("out.txt", "an earlier output");
  const auto before = recordsSnapshot(work_.path());
  for (const char* mode : {"--plain", "--tab"}) {
    SCOPED_TRACE(mode);
    ProgramRun program(work_.path(), aside_.file("stderr"), {mode, "-o", "out.txt", "big.txt"},
                       aside_.path() / "stdout", -1,
                       {"sh", "-c", "ulimit -v 120000 && exec \"$0\" \"$@\""});
    const ProgramResult r = program.finish();
    EXPECT_EQ(r.exitCode, kRecordsFailed) << r.errors;
    EXPECT_NE(r.errors.find("tavrin: big.txt: line 3: not enough memory"), std::string::npos)
        << r.errors;
    EXPECT_EQ(recordsSnapshot(work_.path()), before);
  }
}

// A new file left by a killed run is removed by the next run that writes the same
// output; one that a live writer holds stays.
TEST_F(RecordsOutcome, UnfinishedOutputsOfKilledRunsAreRemoved) {
  copyReal(kTabUtf8, "a.txt");
  const auto hourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
  for (const char* name : {".out.txt.1.tmp", ".out.txt.2.tmp", ".out.txt.3.tmp"}) {
    work_.write(name, "part of an output");
    fs::last_write_time(work_.path() / name, hourAgo);
  }
  const int held = ::open((work_.path() / ".out.txt.2.tmp").c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  const ProgramResult r = run({"-o", "out.txt", "a.txt"});
  ::close(held);
  EXPECT_EQ(r.exitCode, kRecordsDone) << r.errors;
  EXPECT_TRUE(r.errors.starts_with(
      "tavrin: .out.txt.1.tmp: removed, an unfinished output of an earlier run\n"
      "tavrin: .out.txt.3.tmp: removed, an unfinished output of an earlier run\n"
      "a.txt: "))
      << r.errors;
  EXPECT_FALSE(fs::exists(work_.path() / ".out.txt.1.tmp"));
  EXPECT_TRUE(fs::exists(work_.path() / ".out.txt.2.tmp"));
  EXPECT_FALSE(fs::exists(work_.path() / ".out.txt.3.tmp"));
  EXPECT_TRUE(work_.read("out.txt").ends_with("\nEF\n"));
}

}  // namespace
}  // namespace tav
