// Test helper: runs the built program in a folder with piped keys, as a user's script would.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/test_paths.h"

namespace tav {

// The environment of a run that stops itself (tests/e2e/pause_at_size.cpp) where the
// settings ("TEST_PAUSE_FILE=...", "TEST_PAUSE_SIZE=...", "TEST_PAUSE_RENAMED=...") say.
// Under the address sanitizer the hook comes before its run-time, which it is told to
// allow.
inline std::vector<std::string> pauseHookEnv(std::vector<std::string> settings) {
  const char* asan = std::getenv("ASAN_OPTIONS");
  settings.push_back("LD_PRELOAD=" + std::string(kTestPauseHook));
  settings.push_back(std::string("ASAN_OPTIONS=") +
                     (asan != nullptr ? asan + std::string(":") : "") +
                     "verify_asan_link_order=0");
  return settings;
}

struct ProgramResult {
  int exitCode = -1;   // -1 when the program did not exit by itself
  std::string errors;  // what the program wrote to its error stream
  std::string output;  // what it wrote to standard output
};

// One run of the program in `folder`, its standard input a pipe that the test feeds and
// its standard output, unless a file is named for it, a pipe that the test reads, so
// that a key is sent only once the program has said that it waits for one.
class ProgramRun {
 public:
  // The error stream goes to errFile (or, given one, to the descriptor errFd, which the
  // caller keeps), standard output to outFile (the pipe when empty); both files must lie
  // outside the folder. `words` follow the program's name; `wrapper`, when given, is a
  // command line (found on the PATH) that runs the program, such as nohup; `env`
  // ("NAME=value") is added to the program's environment.
  ProgramRun(const std::filesystem::path& folder, std::filesystem::path errFile,
             std::vector<std::string> words = {}, std::filesystem::path outFile = {},
             int errFd = -1, std::vector<std::string> wrapper = {},
             std::vector<std::string> env = {})
      : errFile_(std::move(errFile)), outFile_(std::move(outFile)) {
    // A program that ends before it read its keys must not end the test with it.
    ::signal(SIGPIPE, SIG_IGN);
    std::vector<char*> argv;
    for (std::string& w : wrapper) argv.push_back(w.data());
    argv.push_back(const_cast<char*>(kTestProgram));
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    int in[2];
    int out[2];
    if (pipe(in) != 0) return;
    if (pipe(out) != 0) {
      ::close(in[0]);
      ::close(in[1]);
      return;
    }
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      const int err =
          errFd >= 0 ? errFd : ::open(errFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(err, 2);
      const int file =
          outFile_.empty() ? -1 : ::open(outFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(outFile_.empty() ? out[1] : file, 1);
      for (const int fd : {in[0], in[1], out[0], out[1], err, file}) {
        if (fd > 2) ::close(fd);
      }
      if (chdir(folder.c_str()) != 0) _exit(127);
      for (std::string& e : env) ::putenv(e.data());
      execvp(argv[0], argv.data());
      _exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    keys_ = in[1];
    out_ = out[0];
  }
  ~ProgramRun() {
    closeKeys();
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) ::close(out_);
  }
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  void send(std::string_view bytes) {
    if (keys_ >= 0) (void)!write(keys_, bytes.data(), bytes.size());
  }
  // Ends the program's input: no key can come any more.
  void closeKeys() {
    if (keys_ >= 0) ::close(keys_);
    keys_ = -1;
  }
  void sendSignal(int number) {
    if (pid_ > 0) kill(pid_, number);
  }
  // Waits until the program has stopped itself (as the pause hook does; at most
  // `limit`); false when it ended or went on instead. Its output is drained meanwhile.
  bool waitStopped(std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (pid_ > 0 && std::chrono::steady_clock::now() <= until) {
      int status = 0;
      const pid_t done = waitpid(pid_, &status, WNOHANG | WUNTRACED);
      if (done == pid_ && WIFSTOPPED(status)) return true;
      if (done == pid_) {
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        pid_ = -1;
        return false;
      }
      if (!readOutput(5)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  // Lets a stopped program go on; signals sent while it was stopped reach it now.
  void resume() {
    if (pid_ > 0) kill(pid_, SIGCONT);
  }
  // Waits until the program's standard output (the pipe) holds `text` after what an
  // earlier call found (at most `limit`); false when it did not come.
  bool waitFor(std::string_view text, std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
      if (const std::size_t at = output_.find(text, seen_); at != std::string::npos) {
        seen_ = at + text.size();
        return true;
      }
      if (std::chrono::steady_clock::now() > until || !readOutput(50)) return false;
    }
  }
  // Waits for the end of the run (at most `limit`; a run still going then is killed
  // and reported with exit code -1).
  ProgramResult finish(std::chrono::seconds limit = std::chrono::seconds(120)) {
    closeKeys();
    ProgramResult r;
    r.exitCode = exitCode_;
    const auto until = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (pid_ > 0) {
      const pid_t done = waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        pid_ = -1;
        break;
      }
      if (std::chrono::steady_clock::now() > until) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
        break;
      }
      // Keeps the pipe drained, and paces the loop.
      if (!readOutput(5)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    while (readOutput(0)) {
    }
    if (!errFile_.empty()) r.errors = slurp(errFile_);
    r.output = output_;
    // A device given as output (such as a full one) holds nothing to read back.
    if (std::filesystem::is_regular_file(outFile_)) r.output = slurp(outFile_);
    return r;
  }

 private:
  static std::string slurp(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // Takes what the pipe has within `ms`; false once it has ended (or on error).
  bool readOutput(int ms) {
    if (out_ < 0) return false;
    pollfd p{out_, POLLIN, 0};
    const int ready = ::poll(&p, 1, ms);
    if (ready == 0) return true;
    char buf[4096];
    const ssize_t n = ready > 0 ? ::read(out_, buf, sizeof buf) : -1;
    if (n > 0) {
      output_.append(buf, static_cast<std::size_t>(n));
      return true;
    }
    ::close(out_);
    out_ = -1;
    return false;
  }

  pid_t pid_ = -1;
  int exitCode_ = -1;  // set once the run was seen to end before finish()
  int keys_ = -1;
  int out_ = -1;
  std::string output_;
  std::size_t seen_ = 0;
  std::filesystem::path errFile_;
  std::filesystem::path outFile_;
};

// Runs the program once with the given keys and waits for its end.
inline ProgramResult runProgram(const std::filesystem::path& folder,
                                const std::filesystem::path& errFile, std::string_view keys) {
  ProgramRun run(folder, errFile);
  run.send(keys);
  return run.finish();
}

}  // namespace tav
