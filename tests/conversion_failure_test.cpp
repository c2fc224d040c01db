// End to end: failures along a conversion (files held, links, a full disk, a file-size
// limit, injected system-call errors) and what each answer to the alert does.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/conversion_fixture.h"

namespace tav::conversion_test {
namespace {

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
  // A folder is no old file: the line names what is missing and nothing that remains.
  EXPECT_TRUE(r.output.ends_with(
      "\nConverted 1 record into so.txt, au.txt and wos.txt; not written this run: ti.txt.\n"))
      << r.output;
  EXPECT_EQ(read("so.txt"), "S\x1A");
  EXPECT_EQ(read("au.txt"), "A, B\x1A");
  EXPECT_EQ(read("wos.txt"),
            std::string(kHeader) + "\r\nVR 1.0\r\n\r\nPT J\r\nAU A, B\r\nTI T\r\nSO S\r\n\x1A");
}

// An earlier output that this run could not replace stays; the closing line says so, or
// the old file would pass for this run's.
TEST_F(ConversionFailure, ClosingLineSaysWhichOldOutputsRemain) {
  writeExport(std::string(kColumnTags) + record("A, B", "T", "S"));
  fs::create_directory(work_.path() / "ti.txt");
  work_.write("old-records.txt", "old");
  // Outputs are never written through a link: the old file behind it stays as it was.
  fs::create_symlink("old-records.txt", work_.path() / "wos.txt");
  start().send("dd");
  const ProgramResult r = run_->finish();
  EXPECT_EQ(r.exitCode, 0) << r.errors;
  EXPECT_TRUE(r.output.ends_with(
      "\nConverted 1 record into so.txt and au.txt; not written this run: ti.txt and wos.txt;"
      " the old wos.txt remains.\n"))
      << r.output;
  EXPECT_EQ(read("old-records.txt"), "old");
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

// A folder where the rewritten export belongs, and another run of the program that holds
// it: the import cannot open it, and the run says so instead of converting nothing.
TEST_F(Conversion, RewrittenExportThatCannotBeOpenedIsReported) {
  // A folder under the name.
  writeExport(std::string(kColumnTags) + record("A, B", "T", "S"));
  fs::create_directory(work_.path() / "data2.txt");
  const ProgramResult folder = run();
  EXPECT_EQ(folder.exitCode, 1) << folder.errors;
  EXPECT_NE(folder.errors.find("data2.txt (DOS Error 5)"), std::string::npos) << folder.errors;
  EXPECT_FALSE(fs::exists(work_.path() / "wos.txt"));
  fs::remove(work_.path() / "data2.txt");

  // A second run started while the first rewrites the export: the first stops itself
  // right after a write of data2.txt, which it holds until its rewrite ends.
  writeExport(longExport());
  ProgramRun first(work_.path(), aside_.file("stderr-first"), {}, {}, -1, {},
                   pauseAt("data2.txt", 0));
  first.send(" ");
  ASSERT_TRUE(first.waitStopped()) << "the first run never wrote data2.txt";
  const ProgramResult second = run();
  first.resume();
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
}  // namespace tav::conversion_test
