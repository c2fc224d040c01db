// Benchmark of the delimited import: generates normalised files of the working table's
// shape, imports each into a new working table and prints records per second and peak
// memory. Each size runs in a child process of its own, so each peak is that run's own;
// the peak must not grow with the size of the file.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "base/error.h"
#include "base/value.h"
#include "bench_data.h"
#include "table/area_registry.h"
#include "table/db_create.h"
#include "table/dbf_area.h"
#include "table/delim_area.h"
#include "table/field_names.h"
#include "table/table_state.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// One line of the normalised file: 18 columns joined by quote, comma, quote, the first
// line opened by a quote, the last column left open, CR LF at the end. Authors run to a
// few hundred bytes (now and then past the 999 of their field), titles to about 150.
std::string normalisedLine(std::mt19937& rng, bool first) {
  std::string cols[18];
  cols[0] = "J";
  cols[1] = bench::authors(rng);
  for (int c = 2; c < 9; ++c) cols[c] = std::to_string(rng() % 100);
  cols[9] = bench::title(rng);
  for (int c = 10; c < 17; ++c) cols[c] = static_cast<char>('A' + rng() % 26);
  cols[17] = bench::source(rng);
  std::string line = first ? "\"" : "";
  for (int c = 0; c < 18; ++c) {
    if (c) line += "\",\"";
    line += cols[c];
  }
  line += "\r\n";
  return line;
}

std::uintmax_t generate(const fs::path& file, int lines) {
  std::mt19937 rng(12345);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  for (int i = 0; i < lines; ++i) out << normalisedLine(rng, i == 0);
  out.close();
  return fs::file_size(file);
}

void createWorkingTable(const std::string& dir) {
  const char* const rows[18][2] = {
      {"PT", "4"},  {"au", "999"}, {"t1", "2"},  {"t2", "2"},   {"t3", "2"},  {"t4", "2"},
      {"t5", "2"},  {"t6", "2"},   {"t7", "2"},  {"ti", "200"}, {"t11", "2"}, {"t12", "2"},
      {"t13", "2"}, {"t14", "2"},  {"t15", "2"}, {"t16", "2"},  {"t17", "2"}, {"so", "200"}};
  tav::DBSELECTAREA(tav::Value("1"));
  tav::__DBCREATE(tav::Value(dir + "/temp"));
  for (const auto& row : rows) {
    tav::DBAPPEND();
    tav::fieldAssign("FIELD_NAME", tav::Value(row[0]));
    tav::fieldAssign("FIELD_TYPE", tav::Value("c"));
    tav::fieldAssign("FIELD_LEN", tav::Value(std::stoi(row[1])));
  }
  tav::__DBCREATE(tav::Value(dir + "/tavrin"), tav::Value(dir + "/temp"));
}

// One size, in the calling process: generate, create, import, close.
int runSize(int lines) {
  tav::tableStateStart();
  tav::ERRORBLOCK([](tav::ErrorRecord& rec) -> tav::Value {
    std::fprintf(stderr, "import_bench: error %d/%lld %s\n", rec.genCode,
                 static_cast<long long>(rec.subCode.integer()), rec.fileName.c_str());
    throw tav::RunEnd{};
  });
  const fs::path dir =
      fs::temp_directory_path() / ("tavrin-import-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::uintmax_t bytes = generate(dir / "data2.txt", lines);
  int status = 0;
  try {
    createWorkingTable(dir.string());
    const Clock::time_point start = Clock::now();
    const bool ok = tav::__DBDELIM(tav::Value(false), tav::Value((dir / "data2.txt").string()),
                                   tav::Value(), tav::Value(tav::Array{})) == tav::Value(true);
    const double importSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    const std::uint32_t records = tav::areaCurrent()->recCount();
    const Clock::time_point closeStart = Clock::now();
    tav::DBCLOSEALL();
    const double closeSeconds = std::chrono::duration<double>(Clock::now() - closeStart).count();
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf(
        "%7d lines, %6.1f MB of text -> %7u records, table %6.1f MB: import %.2f s "
        "(%.0f records/s, %.1f MB/s), close %.2f s, peak memory %.1f MB%s\n",
        lines, static_cast<double>(bytes) / 1e6, records,
        static_cast<double>(fs::file_size(dir / "tavrin.dbf")) / 1e6, importSeconds,
        records / importSeconds, static_cast<double>(bytes) / 1e6 / importSeconds, closeSeconds,
        static_cast<double>(usage.ru_maxrss) / 1024.0, ok ? "" : " (import failed)");
    status = ok && records == static_cast<std::uint32_t>(lines) ? 0 : 1;
  } catch (const tav::RunEnd&) {
    status = 1;
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
  return status;
}

}  // namespace

int main() {
  std::printf("Delimited import into the 18-field working table (record of 1,432 bytes)\n");
  std::fflush(stdout);
  int failures = 0;
  for (const int lines : {100000, 200000}) {
    const pid_t child = ::fork();
    if (child == 0) {
      const int status = runSize(lines);
      std::fflush(stdout);
      ::_exit(status);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failures;
  }
  return failures == 0 ? 0 : 1;
}
