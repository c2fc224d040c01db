// The fuzz targets' shared run: scratch folder, hooks, and the reset after each input.
#include "fuzz/harness.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "base/error.h"
#include "base/file_io.h"
#include "base/file_io_testing.h"
#include "console/err_stream_testing.h"
#include "console/error_report.h"
#include "console/keyboard_testing.h"
#include "table/dbf_area_testing.h"
#include "table/table_state.h"

namespace tav::fuzz {
namespace {

namespace fs = std::filesystem;

DbfDate fixedDate() { return DbfDate{2024, 5, 17}; }

// The scratch folder for the life of the process; removed at its normal end.
class Scratch {
 public:
  Scratch() : home_(fs::current_path()) {
    std::error_code ec;
    fs::path base = "/dev/shm";
    if (!fs::is_directory(base, ec)) base = fs::temp_directory_path();
    std::random_device rd;
    for (;;) {
      path_ = base / ("tavrin-fuzz-" + std::to_string(rd()));
      if (fs::create_directory(path_, ec)) break;
      if (ec) finding("cannot make a scratch folder: " + ec.message());
    }
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  // The run's names are relative: the scratch folder is the current folder while an
  // input runs, and the folder the process started in between inputs, where libFuzzer
  // writes what it keeps.
  void enter() const { fs::current_path(path_); }
  void leave() const { fs::current_path(home_); }

  // Removes every entry, so that no file of one input is seen by the next.
  void empty() const {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(path_, ec)) fs::remove_all(e.path(), ec);
  }

 private:
  fs::path home_;
  fs::path path_;
};

Scratch& scratch() {
  static Scratch s;
  return s;
}

[[noreturn]] void unrecoverable(int code, std::string_view text) {
  finding("unrecoverable error " + std::to_string(code) + ": " + std::string(text));
}

}  // namespace

void finding(std::string_view what) {
  std::fprintf(stderr, "\n== fuzz finding: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

FuzzRun::FuzzRun() {
  scratch().enter();
  tableStateReset();
  // Reproducing an input, TAVRIN_FUZZ_VERBOSE=1 shows each error as it is launched.
  static const bool verbose = std::getenv("TAVRIN_FUZZ_VERBOSE") != nullptr;
  ERRORBLOCK([this](ErrorRecord& rec) -> Value {
    if (verbose) std::fprintf(stderr, "error: %s (os %d)\n", ERRORMESSAGE(rec).c_str(), rec.osCode);
    if (failOnError_) finding(ERRORMESSAGE(rec));
    // The answers a user can give in the alert, less Retry: the default handler's own
    // silent answer to a zero divisor, Default where offered, Quit otherwise.
    if (rec.genCode == kGenZeroDivisor && rec.canSubstitute()) return Value(0);
    if (rec.canDefault()) return Value(false);
    throw RunEnd{};
  });
  errSetFatal(unrecoverable);
  errStreamSetSink([](std::string_view) {});
  keySetSource([](int) { return 0; });
  dbfSetDateSource(fixedDate);
  fsSetCommitsSkipped(true);
}

FuzzRun::~FuzzRun() {
  tableStateReset();
  scratch().empty();
  scratch().leave();
}

void FuzzRun::write(std::string_view name, std::string_view bytes) const {
  const FileHandle h = fsCreate(name, ATTR_NORMAL);
  if (h == kNoFile) finding("cannot create a scratch file");
  if (fsWrite(h, bytes.data(), static_cast<std::uint32_t>(bytes.size())) != bytes.size()) {
    finding("cannot write a scratch file");
  }
  fsClose(h);
}

std::string FuzzRun::read(std::string_view name) const {
  std::string out;
  const FileHandle h = fsOpen(name, OPEN_READ);
  if (h == kNoFile) return out;
  char buf[65536];
  while (const std::uint32_t n = fsRead(h, buf, sizeof buf)) out.append(buf, n);
  fsClose(h);
  return out;
}

void FuzzRun::operator()(const std::function<void()>& body) const {
  try {
    body();
  } catch (const RunEnd&) {
  }
}

}  // namespace tav::fuzz

// A crash is saved by libFuzzer while the input runs, so in the scratch folder unless its
// names are absolute: relative paths on the command line (corpus folders, the artifact
// prefix, the exact artifact path, the dictionary) are made absolute here, and a missing
// artifact prefix becomes the starting folder, before libFuzzer reads its flags.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  namespace fs = std::filesystem;
  static std::vector<std::string> words;
  static std::vector<char*> pointers;
  const fs::path home = fs::current_path();
  const auto absolute = [&home](std::string_view path) {
    return path.empty() || path.front() == '/' ? std::string(path) : (home / path).string();
  };
  bool prefixGiven = false;
  for (int i = 0; i < *argc; ++i) {
    std::string word = (*argv)[i];
    if (i > 0 && !word.empty() && word.front() != '-') word = absolute(word);
    for (const std::string_view flag : {"-artifact_prefix=", "-exact_artifact_path=", "-dict="}) {
      if (word.starts_with(flag)) {
        if (flag == "-artifact_prefix=") prefixGiven = true;
        word = std::string(flag) + absolute(std::string_view(word).substr(flag.size()));
      }
    }
    words.push_back(std::move(word));
  }
  if (!prefixGiven) words.push_back("-artifact_prefix=" + home.string() + "/");
  for (std::string& w : words) pointers.push_back(w.data());
  pointers.push_back(nullptr);
  *argc = static_cast<int>(words.size());
  *argv = pointers.data();
  return 0;
}

// AddressSanitizer keeps freed memory out of use for a while, to catch late uses. With
// its default of 256 MB nearly every allocation of an input lands on pages never touched
// before, and the page faults cost about a third of a run; 16 MB is still
// many times what one input frees.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16"; }
