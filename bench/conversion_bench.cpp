// Benchmark of the whole conversion: times each stage on generated exports of two sizes and
// prints throughput and peak memory. Each size runs in a child process of its own, so
// the peak memory of one run is its own.
//
//   conversion_bench [small MB (50)] [large MB (220)]
//   conversion_bench --make FILE records   only writes an export of that many records to
//     FILE, for bench/default_run.sh, which times the program's default run on it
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

#include "base/call_stack.h"
#include "base/settings.h"
#include "bench_data.h"
#include "console/error_report.h"
#include "console/screen.h"
#include "convert/data_file_rewrite.h"
#include "convert/record_output.h"
#include "convert/working_table.h"
#include "table/area_registry.h"
#include "table/table_state.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// One tab-delimited line of 60 columns with the columns the conversion reads in place:
// 1 type, 2 authors, 10 title, 18 source; an abstract and keywords make it realistic.
std::string exportLine(std::mt19937& rng) {
  std::string cols[60];
  cols[0] = "J";
  cols[1] = bench::authors(rng);
  cols[9] = bench::title(rng);
  cols[17] = bench::source(rng);
  cols[20] = bench::words(rng, 6);    // keywords
  cols[21] = bench::words(rng, 180);  // abstract
  cols[44] = std::to_string(2000 + rng() % 25);
  std::string line;
  for (int i = 0; i < 60; ++i) line += (i ? "\t" : "") + cols[i];
  return line + "\r\n";
}

// Writes lines until `bytes` bytes are out (the last megabyte may pass them) and at least
// `records` records are written; returns the count of records written.
std::size_t makeExport(const fs::path& file, std::size_t bytes, std::size_t records = 0) {
  std::mt19937 rng(42);
  std::ofstream out(file, std::ios::binary);
  std::string chunk =
      "\xff\xfePT\tAU\tBA\tCA\tGP\tRI\tOI\tBE\tZ2\tTI\tX1\tY1\tZ1\tFT\tPN\tAE\tZ3\tSO\r\n";
  std::size_t written = 0, lines = 0;
  while (written < bytes || lines < records) {
    const std::string line = exportLine(rng);
    chunk += line;
    ++lines;
    if (chunk.size() > (1 << 20)) {
      out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
      written += chunk.size();
      chunk.clear();
    }
  }
  out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
  return lines;
}

double seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// Runs the three stages in the current folder and prints one line of figures.
void convert(std::size_t exportBytes, std::size_t records) {
  tav::tableStateStart();
  tav::ScreenImage image;
  image.rows = 25;
  image.cols = 80;
  tav::scrStart(image);
  tav::ERRORSYS();
  tav::CallFrame proc("TAVRIN");
  const auto t0 = Clock::now();
  const tav::DataFileLayout layout = tav::rewriteDataFile(proc);
  const auto t1 = Clock::now();
  tav::defineWorkingTable(proc, layout);
  const auto t2 = Clock::now();
  (void)tav::writeOutputs(proc);
  tav::DBCLOSEALL();
  const auto t3 = Clock::now();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const double mb = static_cast<double>(exportBytes) / 1e6;
  // The conversion's own CPU, apart from the export's generation in the parent.
  const auto cpu = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  const double r = static_cast<double>(records);
  std::printf(
      "%8.1f MB %8zu rec | rewrite %6.2f s %7.1f MB/s | table %6.2f s %9.0f rec/s | "
      "output %6.2f s %9.0f rec/s | total %6.2f s %9.0f rec/s | user %6.2f s sys %6.2f s | "
      "peak %6.1f MiB\n",
      mb, records, seconds(t0, t1), mb / seconds(t0, t1), seconds(t1, t2), r / seconds(t1, t2),
      seconds(t2, t3), r / seconds(t2, t3), seconds(t0, t3), r / seconds(t0, t3),
      cpu(usage.ru_utime), cpu(usage.ru_stime), static_cast<double>(usage.ru_maxrss) / 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--make") {
    if (argc != 4) {
      std::fprintf(stderr, "usage: conversion_bench --make FILE records\n");
      return 2;
    }
    makeExport(argv[2], 0, std::strtoul(argv[3], nullptr, 10));
    return 0;
  }
  const fs::path root = fs::temp_directory_path() / ("tavrin-bench-" + std::to_string(getpid()));
  // Sizes in MB: a second, larger export shows whether memory grows with the input.
  const std::size_t small = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 50;
  const std::size_t large = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 220;
  for (const std::size_t mb : {small, large}) {
    const fs::path dir = root / std::to_string(mb);
    fs::create_directories(dir);
    const std::size_t records = makeExport(dir / "data.txt", mb * 1'000'000);
    const std::size_t bytes = fs::file_size(dir / "data.txt");
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
      fs::current_path(dir);
      convert(bytes, records);
      std::fflush(stdout);
      _exit(0);
    }
    waitpid(child, nullptr, 0);
    fs::remove_all(dir);
  }
  fs::remove_all(root);
  return 0;
}
