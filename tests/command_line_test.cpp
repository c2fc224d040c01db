// End to end: the program's options answer without touching the folder or the terminal,
// and a word it does not know is refused before anything starts.
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "base/test_temp_dir.h"
#include "convert/command_line.h"
#include "program_runner.h"
#include "tests/test_paths.h"

namespace tav {
namespace {

namespace fs = std::filesystem;

// Every entry of the folder with its content and time of last change.
std::map<std::string, std::string> snapshot(const TestTempDir& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::directory_iterator(dir.path())) {
    const auto stamp = e.last_write_time().time_since_epoch().count();
    const std::string name = e.path().filename().string();
    out[name] = std::to_string(stamp) + ":" + dir.read(name);
  }
  return out;
}

// A folder where a run without options would convert and overwrite an earlier output.
class CommandLineRun : public ::testing::Test {
 protected:
  void SetUp() override {
    work_.write("data.txt", "PT\tAU\tTI\tSO\r\nJ\tDoe, A\tA title\tA source\r\n");
    work_.write("wos.txt", "written by an earlier run");
  }
  ProgramResult run(std::vector<std::string> words) {
    ProgramRun program(work_.path(), aside_.file("stderr"), std::move(words),
                       aside_.path() / "stdout");
    program.send(" ");  // the key that would start a conversion
    return program.finish();
  }

  TestTempDir work_;
  TestTempDir aside_;
};

TEST_F(CommandLineRun, OptionsAnswerAndTouchNothing) {
  struct Case {
    std::vector<std::string> words;
    int exitCode;
    std::string output;
    std::string errors;
  };
  const Case cases[] = {
      {{"--help"}, 0, cmdUsage(), ""},
      {{"-h"}, 0, cmdUsage(), ""},
      {{"--version"}, 0, cmdVersion(), ""},
      // A file name chooses the complete-records mode, which writes nothing without input.
      {{"other.txt"},
       1,
       "",
       "tavrin: other.txt: cannot be read: " + fsOsErrorText(ENOENT) +
           "\ntavrin: nothing written\n"},
      {{"--help", "data.txt"},
       2,
       "",
       "tavrin: unknown argument 'data.txt'; 'tavrin --help' shows the usage\n"},
      {{"--bogus"}, 2, "", "tavrin: unknown argument '--bogus'; 'tavrin --help' shows the usage\n"},
  };
  const auto before = snapshot(work_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words.front());
    const ProgramResult r = run(c.words);
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_EQ(r.output, c.output);
    EXPECT_EQ(r.errors, c.errors);
    EXPECT_EQ(snapshot(work_), before);
  }
}

// Without options the same folder converts, which shows that the checks above can fail.
TEST_F(CommandLineRun, NoOptionConverts) {
  const ProgramResult r = run({});
  EXPECT_EQ(r.exitCode, 0) << r.errors;
  EXPECT_NE(work_.read("wos.txt"), "written by an earlier run");
  EXPECT_TRUE(fs::exists(work_.path() / "tavrin.dbf"));
}

// A usage text that cannot be written is a failure, not a silent success.
TEST_F(CommandLineRun, UnwritableOutputFails) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  ProgramRun program(work_.path(), aside_.file("stderr"), {"--help"}, "/dev/full");
  const ProgramResult r = program.finish();
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.errors, "tavrin: cannot write to standard output\n");
}

// The version of the build is the one that release scripts read from the project.
TEST(CommandLine, VersionMatchesTheProjectVersion) {
  const std::string command = std::string("bash '") + kTestSourceDir + "/scripts/version.sh'";
  std::FILE* script = popen(command.c_str(), "r");
  ASSERT_NE(script, nullptr);
  char line[64] = {};
  const bool got = std::fgets(line, sizeof line, script) != nullptr;
  ASSERT_EQ(pclose(script), 0);
  ASSERT_TRUE(got);
  EXPECT_EQ(cmdVersion(), "tavrin " + std::string(line));
}

// On a terminal, --help prints its text and leaves the terminal as it was: nothing is
// drawn, no mode is changed.
TEST(CommandLine, HelpOnATerminalDrawsNothing) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string slaveName = ptsname(master);
  const int slave = ::open(slaveName.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  termios before{};
  ASSERT_EQ(tcgetattr(slave, &before), 0);

  const pid_t pid = fork();
  if (pid == 0) {
    ::close(master);
    ::close(slave);
    setsid();
    const int tty = ::open(slaveName.c_str(), O_RDWR);  // becomes the controlling terminal
    if (tty < 0) _exit(127);
    dup2(tty, 0);
    dup2(tty, 1);
    dup2(tty, 2);
    execl(kTestProgram, kTestProgram, "--help", static_cast<char*>(nullptr));
    _exit(127);
  }
  // The test holds the terminal open too, so the master never reads an end: read what
  // comes until the program has ended and nothing more is waiting.
  std::string shown;
  int status = 0;
  bool ended = false;
  // The bound only keeps a hung program from hanging the suite; a busy machine or a
  // sanitizer build stays well within it.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (std::chrono::steady_clock::now() < until) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 50) > 0 && (p.revents & POLLIN)) {
      char buf[4096];
      const ssize_t n = ::read(master, buf, sizeof buf);
      if (n > 0) shown.append(buf, buf + n);
      continue;
    }
    if (ended) break;
    ended = waitpid(pid, &status, WNOHANG) == pid;
  }
  ASSERT_TRUE(ended) << "the program did not end within 120 s";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  std::string expected;  // the terminal turns each line end into CR LF
  for (const char c : cmdUsage()) expected += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(shown, expected);
  termios after{};
  ASSERT_EQ(tcgetattr(slave, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  ::close(slave);
  ::close(master);
}

}  // namespace
}  // namespace tav
