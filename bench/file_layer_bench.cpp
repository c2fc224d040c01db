// Benchmark of the file layer with the backend the program was linked with: the calls a
// small table's life makes (create, header and records written at their offsets, commit,
// close, open again, read, close, delete), repeated, in a fresh temporary folder. Prints
// cycles and calls per second. Commits skip the system call (fsSetCommitsSkipped), so
// that the figure is the layer's and not the device's. Built twice: with the host's
// backend (file_layer_bench) and with the memory backend (file_layer_bench_memory).
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "base/base_state.h"
#include "base/file_io.h"
#include "base/file_io_testing.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kCycles = 5000;
constexpr std::uint32_t kRecords = 16;
constexpr std::uint32_t kRecordLength = 120;
constexpr std::uint32_t kHeaderLength = 32 + 4 * 32 + 1;
constexpr int kCallsPerCycle = 6 + 2 * static_cast<int>(kRecords) + 2;

// One table's life; false when a call failed.
bool cycle(const std::string& name, const std::string& record, std::string& buf) {
  const tav::FileHandle w = tav::fsCreate(name, tav::ATTR_NORMAL);
  if (w == tav::kNoFile) return false;
  const std::string header(kHeaderLength, 'h');
  bool ok = tav::fsWriteAt(w, header.data(), kHeaderLength, 0) == kHeaderLength;
  for (std::uint32_t r = 0; r < kRecords; ++r) {
    ok = ok && tav::fsWriteAt(w, record.data(), kRecordLength,
                              kHeaderLength + std::uint64_t{r} * kRecordLength) == kRecordLength;
  }
  tav::fsCommit(w);
  tav::fsClose(w);
  const tav::FileHandle r = tav::fsOpen(name, tav::OPEN_READWRITE);
  if (r == tav::kNoFile) return false;
  ok = ok && tav::fsReadAt(r, buf.data(), kHeaderLength, 0) == kHeaderLength;
  for (std::uint32_t i = 0; i < kRecords; ++i) {
    ok = ok && tav::fsReadAt(r, buf.data(), kRecordLength,
                             kHeaderLength + std::uint64_t{i} * kRecordLength) == kRecordLength;
  }
  tav::fsClose(r);
  return tav::fsDelete(name) && ok;
}

}  // namespace

int main() {
  tav::baseStateStart();
  namespace fs = std::filesystem;
  const fs::path dir =
      fs::temp_directory_path() / ("tavrin-bench-" + std::to_string(std::random_device{}()));
  fs::create_directories(dir);
  tav::fsMakeFolder(dir.string());
  tav::fsSetCommitsSkipped(true);
  const std::string name = (dir / "t.dbf").string();
  const std::string record(kRecordLength, 'r');
  std::string buf(kHeaderLength + kRecordLength, '\0');
  const auto start = Clock::now();
  int done = 0;
  while (done < kCycles && cycle(name, record, buf)) ++done;
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::error_code ec;
  fs::remove_all(dir, ec);
  if (done < kCycles) {
    std::fprintf(stderr, "file layer call failed with %d after %d cycles\n", tav::fsError(), done);
    return 1;
  }
  std::printf("%d table cycles (%d calls each) in %.2f s: %.0f cycles/s, %.0f calls/s\n", done,
              kCallsPerCycle, seconds, done / seconds, done * kCallsPerCycle / seconds);
  return 0;
}
