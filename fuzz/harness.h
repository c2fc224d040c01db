// What every fuzz target shares: a run of one input with the run-time's
// hooks set for fuzzing, and the process put back to its start state after it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tav::fuzz {

// The input as bytes.
inline std::string_view bytesOf(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// One input's run. The fuzz targets are linked with the file layer's memory backend, so
// the names the run-time uses are names in memory, relative ones in its current folder,
// as in a real run in a folder. While the run lives:
//   - the error handler answers as a user at the alert could, but never with Retry, which
//     could loop for ever: Default where a record allows it, otherwise Quit (RunEnd);
//   - the unrecoverable-error path aborts with its text, so libFuzzer reports it: with
//     that handler no launch may reach it;
//   - the error stream is dropped, keys never come, header dates are fixed.
// It starts with fresh records of every layer; its end frees every area without writing,
// drops the records and forgets every file, so inputs do not see each other.
class FuzzRun {
 public:
  FuzzRun();
  ~FuzzRun();
  FuzzRun(const FuzzRun&) = delete;
  FuzzRun& operator=(const FuzzRun&) = delete;

  // Writes the bytes as the whole content of the named file.
  void write(std::string_view name, std::string_view bytes) const;
  // The whole content of the named file; empty when it does not exist.
  std::string read(std::string_view name) const;
  // Runs the body; a RunEnd (Quit, cancel) ends it early, as it ends a real run.
  void operator()(const std::function<void()>& body) const;
  // From now on every error record launched is a finding: the handler aborts with it.
  void failOnError() { failOnError_ = true; }

 private:
  bool failOnError_ = false;
};

// Ends the process with a message libFuzzer reports as a crash, with the input saved.
[[noreturn]] void finding(std::string_view what);

}  // namespace tav::fuzz
