// Benchmark of the complete records: merges generated exports of full records (cited
// references included), half tab-delimited and half plain text, drops the duplicates and
// writes plain text (then tab-delimited) as the mode writes its output (staged beside the
// name and renamed; the sync to the device left out), printing MB/s of input and peak
// memory. Each run is a child process of its own, so that its peak memory is its own.
// Then the whole run of the mode (recordsRun) over one record whose value is one long
// line, in each input and output format, printing its peak memory against the line's
// length.
//
//   records_bench [files (100)] [records per file (1000)] [long line in MiB (64)] [runs (3)]
//   records_bench --make DIR [files] [records per file]   only writes the exports into DIR
//     (savedrecs(0).txt ...), for bench/paired.sh, which times the program itself on them
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "base/base_state.h"
#include "base/file_io_testing.h"
#include "base/output_target.h"
#include "bench_data.h"
#include "records/export_file.h"
#include "records/export_writer.h"
#include "records/records_run.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// One generated record: per tag of the layout below, its tab-delimited value.
const std::vector<std::string> kTags = {"PT", "AU", "AF", "TI", "SO", "LA", "DT", "DE", "ID",
                                        "AB", "C1", "RP", "EM", "CR", "NR", "TC", "PU", "SN",
                                        "PY", "VL", "BP", "EP", "DI", "WC", "SC", "UT"};

std::string references(std::mt19937& rng) {
  std::string s;
  const int count = 5 + static_cast<int>(rng() % 25);
  for (int i = 0; i < count; ++i) {
    if (i) s += "; ";
    s += bench::kSurnames[rng() % std::size(bench::kSurnames)];
    s += " " + std::string(1, static_cast<char>('A' + rng() % 26)) + ", " +
         std::to_string(1970 + rng() % 55) + ", " + bench::source(rng) + ", V" +
         std::to_string(rng() % 90) + ", P" + std::to_string(rng() % 900) +
         ", DOI 10.1002/(SICI)1097-4571(199" + std::to_string(rng() % 10) + ")3.0.CO;2-K";
  }
  return s;
}

std::vector<std::string> makeRecord(std::mt19937& rng) {
  std::vector<std::string> v(kTags.size());
  v[0] = "J";
  v[1] = bench::authors(rng);
  v[2] = v[1];
  v[3] = bench::title(rng);
  v[4] = bench::source(rng);
  v[5] = "English";
  v[6] = "Article";
  v[7] = bench::words(rng, 6);
  v[8] = bench::words(rng, 8);
  v[9] = bench::words(rng, 80);
  v[10] = "[Garcia, A; Chen, B] Univ " + bench::words(rng, 2) + ", Spain; [Rossi, C] Univ " +
          bench::words(rng, 1) + ", Italy";
  v[11] = "Garcia, A (corresponding author), Univ X, Spain.";
  v[12] = "a@example.org";
  v[13] = references(rng);
  v[14] = "30";
  v[15] = std::to_string(rng() % 200);
  v[16] = "ELSEVIER";
  v[17] = "0000-0000";
  v[18] = std::to_string(2000 + rng() % 25);
  v[19] = std::to_string(rng() % 80);
  v[20] = std::to_string(rng() % 900);
  v[21] = std::to_string(rng() % 900 + 900);
  v[22] = "10.1016/j.x." + std::to_string(rng());
  v[23] = "Environmental Sciences";
  v[24] = "Environmental Sciences & Ecology";
  return v;
}

// The record as one tab-delimited line and as plain text, its UT left for the caller.
struct Pooled {
  std::string tab, plain;
};

Pooled pool(const std::vector<std::string>& v) {
  Pooled p;
  tav::Record r;
  for (std::size_t i = 0; i + 1 < kTags.size(); ++i) {
    p.tab += v[i] + "\t";
    r.addTabValue(kTags[i], v[i]);
  }
  tav::PlainWriter w;
  w.record(r, p.plain);
  p.plain.resize(p.plain.size() - 4);  // "ER\n\n" comes after the UT
  return p;
}

// Writes the exports; file f holds records f*n .. f*n+n-1, except that every tenth record
// repeats one of the file before (a duplicate to drop).
void makeExports(const fs::path& dir, int files, int perFile) {
  std::mt19937 rng(42);
  std::vector<Pooled> records;
  for (int i = 0; i < std::min(perFile, 500); ++i) records.push_back(pool(makeRecord(rng)));
  std::string tagLine = "\xEF\xBB\xBF";
  for (std::size_t i = 0; i < kTags.size(); ++i) tagLine += (i ? "\t" : "") + kTags[i];
  for (int f = 0; f < files; ++f) {
    const bool tab = f % 2 == 0;
    std::string out = tab ? tagLine + "\r\n"
                          : "\xEF\xBB\xBF"
                            "FN Clarivate Analytics Web of Science\nVR 1.0\n";
    for (int i = 0; i < perFile; ++i) {
      // The record before in the file before is one of its own, never itself a repeat.
      const int id = (i % 10 == 9 && f > 0) ? (f - 1) * perFile + i - 1 : f * perFile + i;
      const Pooled& p = records[static_cast<std::size_t>(id) % records.size()];
      const std::string ut = "WOS:" + std::to_string(100000000000 + id);
      out += tab ? p.tab + ut + "\r\n" : p.plain + "UT " + ut + "\nER\n\n";
    }
    if (!tab) out += "EF\n";
    std::ofstream(dir / ("savedrecs(" + std::to_string(f) + ").txt"), std::ios::binary)
        .write(out.data(), static_cast<std::streamsize>(out.size()));
  }
}

// Hands the output to the mode's output a megabyte at a time, as the mode does.
void flush(tav::OutputTarget& target, std::string& out, bool always) {
  if (!always && out.size() < (1u << 20)) return;
  target.write(out);
  out.clear();
}

template <typename Writer>
void merge(const std::vector<std::string>& inputs, Writer& w, tav::OutputTarget& h,
           std::uint64_t& read, std::uint64_t& written) {
  tav::DuplicateFilter filter;
  std::string out;
  out.reserve(2 << 20);  // as the mode does
  w.begin(out);
  for (const std::string& name : inputs) {
    tav::readExportFile(name, [&](const tav::Record& r) {
      ++read;
      if (filter.isDuplicate(r)) return;
      ++written;
      w.record(r, out);
      flush(h, out, false);
    });
  }
  w.end(out);
  flush(h, out, true);
}

double cpuSeconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// An output of its own for each run: truncating the one before would charge a run with
// freeing its pages.
fs::path outputOf(const fs::path& dir, bool tab) {
  return dir / (tab ? "out-tab.txt" : "out-plain.txt");
}

// One measured run; returns its MB of input per second of CPU.
double run(const fs::path& dir, const std::vector<std::string>& inputs, std::uint64_t bytes,
           bool tab) {
  const auto t0 = Clock::now();
  const fs::path output = outputOf(dir, tab);
  // Written as the mode writes, staged beside the name and renamed at the end, but for the
  // sync to the device: that measures the disk, not the program.
  tav::fsSetCommitsSkipped(true);
  tav::OutputTarget h;
  if (!h.open(output.string())) {
    std::fprintf(stderr, "%s: cannot be written\n", output.string().c_str());
    return 0;
  }
  std::uint64_t read = 0, written = 0;
  if (tab) {
    // The tag line as the mode makes it before its one reading: the layout, then the other
    // tags of the inputs' tag lines.
    tav::TagCollector tags;
    tav::InputSpool spool;
    for (const std::string& name : inputs) tags.add(tav::exportFileStart(name, spool).tags);
    tav::TabWriter w(tags.ordered());
    merge(inputs, w, h, read, written);
  } else {
    tav::PlainWriter w;
    merge(inputs, w, h, read, written);
  }
  h.commit();
  const double s = std::chrono::duration<double>(Clock::now() - t0).count();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const double mb = static_cast<double>(bytes) / 1e6;
  const double peak = static_cast<double>(usage.ru_maxrss) / 1024.0;
  const double aim = 32.0 + 100.0 * static_cast<double>(read) / (1024.0 * 1024.0);
  const double perCpu = mb / (cpuSeconds(usage.ru_utime) + cpuSeconds(usage.ru_stime));
  std::printf(
      "%-5s %3zu files %8.1f MB %7llu records read %7llu written | %6.2f s %7.1f MB/s | "
      "user %6.2f s sys %5.2f s %7.1f MB/s of CPU | peak %6.1f MiB (aim %5.1f MiB) | "
      "output %7.1f MB\n",
      tab ? "tab" : "plain", inputs.size(), mb, static_cast<unsigned long long>(read),
      static_cast<unsigned long long>(written), s, mb / s, cpuSeconds(usage.ru_utime),
      cpuSeconds(usage.ru_stime), perCpu, peak, aim,
      static_cast<double>(fs::file_size(output)) / 1e6);
  return perCpu;
}

// One export whose second record holds a value of `mib` MiB on one line.
void makeLongLine(const fs::path& file, bool tab, int mib) {
  std::ofstream out(file, std::ios::binary);
  out << (tab ? "PT\tAU\tAB\tUT\r\nJ\tDoe, A\tShort\tWOS:1\r\nJ\tRoe, B\t"
              : "FN x\nVR 1.0\nPT J\nAU Doe, A\nUT WOS:1\nER\nPT J\nAU Roe, B\nAB ");
  const std::string block(1 << 20, 'x');
  for (int i = 0; i < mib; ++i) out << block;
  out << (tab ? "\tWOS:2\r\n" : "\nUT WOS:2\nER\nEF\n");
}

void runLongLine(const fs::path& dir, int mib) {
  for (const bool tabIn : {true, false}) {
    const fs::path in = dir / (tabIn ? "long-tab.txt" : "long-plain.txt");
    makeLongLine(in, tabIn, mib);
    for (const tav::RecordsMode mode : {tav::RecordsMode::kPlain, tav::RecordsMode::kTab}) {
      std::fflush(stdout);
      const pid_t child = fork();
      if (child == 0) {
        tav::RecordsRequest request;
        request.mode = mode;
        request.inputs = {in.string()};
        request.output = (dir / "long-out.txt").string();
        ::close(2);  // the mode's report is not the figure
        const auto t0 = Clock::now();
        const int code = tav::recordsRun(request);
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        const double peak = static_cast<double>(usage.ru_maxrss) / 1024.0;
        std::printf(
            "long line %4d MiB %-10s to %-5s | exit %d | %6.2f s | peak %7.1f MiB = "
            "%.2f x the line\n",
            mib, tabIn ? "tab" : "plain text", mode == tav::RecordsMode::kTab ? "tab" : "plain",
            code, s, peak, peak / mib);
        std::fflush(stdout);
        _exit(0);
      }
      waitpid(child, nullptr, 0);
    }
    fs::remove(in);
  }
}

}  // namespace

int main(int argc, char** argv) {
  tav::baseStateStart();
  if (argc > 2 && std::string(argv[1]) == "--make") {
    const int files = argc > 3 ? std::atoi(argv[3]) : 100;
    const int perFile = argc > 4 ? std::atoi(argv[4]) : 1000;
    if (files < 1 || perFile < 1) {
      std::fprintf(stderr, "usage: records_bench --make DIR [files] [records per file]\n");
      return 2;
    }
    fs::create_directories(argv[2]);
    makeExports(argv[2], files, perFile);
    return 0;
  }
  const int files = argc > 1 ? std::atoi(argv[1]) : 100;
  const int perFile = argc > 2 ? std::atoi(argv[2]) : 1000;
  const int longMib = argc > 3 ? std::atoi(argv[3]) : 64;
  const int runs = argc > 4 ? std::atoi(argv[4]) : 3;
  if (files < 1 || perFile < 1 || longMib < 1 || runs < 1) {
    std::fprintf(stderr,
                 "usage: records_bench [files] [records per file] [long line MiB] [runs]\n");
    return 2;
  }
  const fs::path dir =
      fs::temp_directory_path() / ("tavrin-records-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const auto t0 = Clock::now();
  // Generated in a child, so that the runs, forked from this process, inherit none of its
  // memory in their peak.
  if (const pid_t child = fork(); child == 0) {
    makeExports(dir, files, perFile);
    _exit(0);
  } else {
    waitpid(child, nullptr, 0);
  }
  std::vector<std::string> inputs;
  std::uint64_t bytes = 0;
  for (int f = 0; f < files; ++f) {
    inputs.push_back((dir / ("savedrecs(" + std::to_string(f) + ").txt")).string());
    bytes += fs::file_size(inputs.back());
  }
  std::printf("generated %d exports of %d records, %.1f MB, in %.2f s\n", files, perFile,
              static_cast<double>(bytes) / 1e6,
              std::chrono::duration<double>(Clock::now() - t0).count());
  // The modes take turns, so that a machine busy for a while slows both alike; the
  // median of each tells more than any one run on a shared machine.
  std::vector<double> perCpu[2];
  for (int r = 0; r < runs; ++r) {
    for (const bool tab : {false, true}) {
      // The exports, and the output of the run before, are written back now, not by the
      // kernel while the run is measured.
      ::sync();
      std::fflush(stdout);
      int figure[2];
      if (::pipe(figure) != 0) return 1;
      const pid_t child = fork();
      if (child == 0) {
        const double f = run(dir, inputs, bytes, tab);
        std::fflush(stdout);
        (void)!::write(figure[1], &f, sizeof f);
        _exit(0);
      }
      ::close(figure[1]);
      double f = 0;
      if (::read(figure[0], &f, sizeof f) == sizeof f) perCpu[tab].push_back(f);
      ::close(figure[0]);
      waitpid(child, nullptr, 0);
      // Each run writes into memory the system has just freed: on a virtual machine,
      // pages not touched for a while cost the host's faults on top.
      fs::remove(outputOf(dir, tab));
    }
  }
  for (const bool tab : {false, true}) {
    std::vector<double>& v = perCpu[tab];
    if (v.empty()) continue;
    std::sort(v.begin(), v.end());
    std::printf("%-5s median of %zu runs: %7.1f MB/s of CPU (%.1f to %.1f)\n",
                tab ? "tab" : "plain", v.size(), v[v.size() / 2], v.front(), v.back());
  }
  runLongLine(dir, longMib);
  fs::remove_all(dir);
  return 0;
}
