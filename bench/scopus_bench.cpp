// Benchmark of Scopus CSV exports: converts a generated export of the 2023-2024 layout
// (references, affiliations, abstracts) to the service's plain text through the whole
// complete-records run (two reads of the input, the output synced to the disk), and
// prints MB/s of input (by the clock and by processor time) and peak memory, for a small and a
// large export: a flat memory shows in the two peaks being alike. Each run is a child process of
// its own, so that its peak memory is its own.
//
//   scopus_bench [MB of the large export (100)]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "base/base_state.h"
#include "bench_data.h"
#include "records/records_run.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const char* const kHeader =
    "\xEF\xBB\xBF\"Authors\",\"Author full names\",\"Author(s) ID\",\"Title\",\"Year\",\"Source "
    "title\",\"Volume\",\"Issue\",\"Art. No.\",\"Page start\",\"Page end\",\"Page count\",\"Cited "
    "by\",\"DOI\",\"Link\",\"Affiliations\",\"Authors with affiliations\",\"Abstract\",\"Author "
    "Keywords\",\"Index Keywords\",\"Funding Details\",\"Funding Texts\",\"References\","
    "\"Correspondence Address\",\"Publisher\",\"ISSN\",\"Language of Original Document\","
    "\"Abbreviated Source Title\",\"Document Type\",\"Source\",\"EID\"\r\n";

std::string cell(const std::string& s) { return "\"" + s + "\","; }

// One row; its EID differs per row.
std::string row(std::mt19937& rng, unsigned long long eid) {
  std::string authors, full, affiliations;
  const int n = 2 + static_cast<int>(rng() % 8);
  for (int i = 0; i < n; ++i) {
    const std::string surname = bench::kSurnames[rng() % std::size(bench::kSurnames)];
    const char initial = static_cast<char>('A' + rng() % 26);
    authors += (i ? "; " : "") + surname + " " + initial + ".";
    full += (i ? "; " : "") + surname + ", " + initial + "ndrea (" + std::to_string(rng()) + ")";
    affiliations += (i ? "; " : "") + surname + " " + initial + ".,  University of " +
                    bench::words(rng, 2) + ", Madrid, Spain";
  }
  std::string refs;
  const int count = 10 + static_cast<int>(rng() % 50);
  for (int i = 0; i < count; ++i) {
    refs += (i ? "; " : "") + std::string(bench::kSurnames[rng() % std::size(bench::kSurnames)]) +
            " A.B., Other C., " + bench::words(rng, 8) + ", Journal of " + bench::words(rng, 2) +
            ", " + std::to_string(rng() % 90) + ", " + std::to_string(rng() % 12) + ", pp. " +
            std::to_string(rng() % 900) + "-" + std::to_string(900 + rng() % 90) + ", (" +
            std::to_string(1970 + rng() % 55) + ")";
  }
  std::string r;
  r += cell(authors) + cell(full) + cell("1; 2") + cell(bench::title(rng)) +
       cell(std::to_string(2000 + rng() % 25)) + cell("Journal of " + bench::words(rng, 2)) +
       cell(std::to_string(rng() % 90)) + cell("3") + cell("") + cell("10") + cell("20") +
       cell("11") + cell(std::to_string(rng() % 99)) + cell("10.1016/j.x." + std::to_string(eid)) +
       cell("https://www.example.org/" + std::to_string(eid)) + cell("University of X, Spain") +
       cell(affiliations) +
       cell(bench::words(rng, 150) + ". \xC2\xA9 2024 Elsevier Ltd. All rights reserved.") +
       cell(bench::words(rng, 5)) + cell(bench::words(rng, 12)) + cell("") + cell("") + cell(refs) +
       cell("A. Garcia; University, Spain; email: a@example.org") + cell("Elsevier") +
       cell("00296562") + cell("English") + cell("J. Things") + cell("Article") + cell("Scopus") +
       "\"2-s2.0-" + std::to_string(eid) + "\"\r\n";
  return r;
}

void makeExport(const fs::path& file, double megabytes) {
  std::mt19937 rng(7);
  std::ofstream out(file, std::ios::binary);
  out << kHeader;
  std::uint64_t bytes = 0;
  for (unsigned long long eid = 85000000000ULL; static_cast<double>(bytes) < megabytes * 1e6;
       ++eid) {
    const std::string r = row(rng, eid);
    out.write(r.data(), static_cast<std::streamsize>(r.size()));
    bytes += r.size();
  }
}

double cpuSeconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

void run(const fs::path& dir, const fs::path& input) {
  tav::baseStateStart();
  tav::RecordsRequest req;
  req.mode = tav::RecordsMode::kPlain;
  req.inputs = {input.string()};
  req.output = (dir / "out.txt").string();
  // The run's report goes to the standard error stream: the figures are what matter here.
  std::freopen("/dev/null", "w", stderr);
  const auto t0 = Clock::now();
  const int code = tav::recordsRun(req);
  const double s = std::chrono::duration<double>(Clock::now() - t0).count();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const double mb = static_cast<double>(fs::file_size(input)) / 1e6;
  std::printf(
      "scopus csv %7.1f MB -> plain %7.1f MB (exit %d) | %6.2f s %7.1f MB/s | user %6.2f s "
      "sys %5.2f s %7.1f MB/s of CPU | peak %6.1f MiB\n",
      mb, static_cast<double>(fs::file_size(dir / "out.txt")) / 1e6, code, s, mb / s,
      cpuSeconds(usage.ru_utime), cpuSeconds(usage.ru_stime),
      mb / (cpuSeconds(usage.ru_utime) + cpuSeconds(usage.ru_stime)),
      static_cast<double>(usage.ru_maxrss) / 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
  const double large = argc > 1 ? std::atof(argv[1]) : 100.0;
  if (large <= 0) {
    std::fprintf(stderr, "usage: scopus_bench [MB of the large export]\n");
    return 2;
  }
  const fs::path dir =
      fs::temp_directory_path() / ("tavrin-scopus-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  for (const double mb : {large / 10.0, large}) {
    const fs::path input = dir / "scopus.csv";
    if (const pid_t child = fork(); child == 0) {
      makeExport(input, mb);
      _exit(0);
    } else {
      waitpid(child, nullptr, 0);
    }
    std::fflush(stdout);
    if (const pid_t child = fork(); child == 0) {
      run(dir, input);
      std::fflush(stdout);
      _exit(0);
    } else {
      waitpid(child, nullptr, 0);
    }
  }
  fs::remove_all(dir);
  return 0;
}
