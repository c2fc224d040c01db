// End to end: the cancel key and termination signals, at the prompt and in each stage,
// end a run with whole files and the trace of where it stood.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/conversion_fixture.h"

namespace tav::conversion_test {
namespace {

// The cancel key as a terminal sends it (ESC c), and as a keys file written in a text
// editor holds it (a line "cancel", which no editor makes of an ESC byte).
TEST_F(Conversion, CancelKeyAtTheFirstPromptEndsTheRunWithItsTrace) {
  for (const char* keys : {"\x1b"
                           "c",
                           "cancel\r\n", "cancel\n"}) {
    TestTempDir folder;
    folder.write("data.txt", std::string(kColumnTags) + record("A, B", "T", "S"));
    ProgramRun running(folder.path(), aside_.file("stderr"));
    // A key sent before the prompt is up would meet the key poll at the very start instead.
    ASSERT_TRUE(running.waitFor(kPrompt));
    running.send(keys);
    const ProgramResult r = running.finish();
    EXPECT_EQ(r.exitCode, 0) << keys;
    EXPECT_EQ(r.errors, "\r\nCancelled at: INKEY (0)\r\n__WAIT (0)\r\nTAVRIN (12)\r\n") << keys;
    EXPECT_FALSE(fs::exists(folder.path() / "data2.txt")) << keys;
  }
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

}  // namespace
}  // namespace tav::conversion_test
