// Test helpers of the complete-records mode's end-to-end tests: a folder's content, a
// count of markers, and a fixture that runs the program in a scratch folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/test_temp_dir.h"
#include "program_runner.h"
#include "tests/test_paths.h"

namespace tav {

inline const std::filesystem::path kRecordsRealData =
    std::filesystem::path(kTestSourceDir) / "tests" / "data" / "realdata";

// Every entry of the folder, links not followed, with what it holds or points to.
inline std::map<std::string, std::string> recordsSnapshot(const std::filesystem::path& dir) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    const std::string name = e.path().lexically_relative(dir).string();
    if (e.is_symlink()) {
      out[name] = "-> " + fs::read_symlink(e.path()).string();
    } else if (e.is_regular_file()) {
      std::ifstream in(e.path(), std::ios::binary);
      out[name] = std::string(std::istreambuf_iterator<char>(in), {});
    } else {
      out[name] = "(folder)";
    }
  }
  return out;
}

// How often `what` stands in `text`, not overlapping.
inline std::size_t recordsCountOf(std::string_view text, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string_view::npos;
       at = text.find(what, at + what.size())) {
    ++n;
  }
  return n;
}

// Runs the program in a scratch folder, its error stream and standard output kept aside.
class RecordsProgramTest : public ::testing::Test {
 protected:
  void copyReal(const char* real, const std::string& as) const {
    std::filesystem::copy_file(kRecordsRealData / real, work_.path() / as);
  }
  ProgramResult run(std::vector<std::string> words, const std::filesystem::path& folder = {},
                    std::vector<std::string> env = {}) {
    ProgramRun program(folder.empty() ? work_.path() : folder, aside_.file("stderr"),
                       std::move(words), aside_.path() / "stdout", -1, {}, std::move(env));
    return program.finish();
  }
  // One run with the bytes on its standard input. The program reads all of its input
  // before it writes anything, so the whole feed goes in before its output is taken.
  ProgramResult runFed(std::vector<std::string> words, const std::string& bytes) {
    ProgramRun program(work_.path(), aside_.file("stderr"), std::move(words),
                       aside_.path() / "stdout");
    program.send(bytes);
    return program.finish();
  }

  TestTempDir work_;
  TestTempDir aside_;
};

}  // namespace tav
