// Shared by the end-to-end tests of the default run: the export lines they write, the
// working table's layout, and the fixture that runs the built program in a scratch folder.
#pragma once

#include <sys/resource.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/test_temp_dir.h"
#include "convert/working_table.h"
#include "program_runner.h"
#include "table/dbf_format.h"
#include "tests/dbf_reader.h"

namespace tav::conversion_test {

namespace fs = std::filesystem;

constexpr std::string_view kHeader = "FN Thomson Reuters Web of Science\x99 FastSave";
constexpr std::string_view kColumnTags =
    "PT\tAU\tBA\tCA\tGP\tRI\tOI\tBE\tZ2\tTI\tX1\tY1\tZ1\tFT\tPN\tAE\tZ3\tSO\tLA\r\n";
constexpr std::string_view kPrompt = "Press any key to continue...";
// The last line of an alert's question on standard output.
constexpr std::string_view kQuitRetryDefault = "Quit (q)  Retry (r)  Default (d)\n";

// One export line: the given columns (1-based) filled, the others empty, 19 in all.
inline std::string exportLine(std::initializer_list<std::pair<int, std::string_view>> columns) {
  std::vector<std::string> cells(19);
  for (const auto& [col, text] : columns) cells[static_cast<std::size_t>(col - 1)] = text;
  std::string line;
  for (std::size_t i = 0; i < cells.size(); ++i) line += (i ? "\t" : "") + cells[i];
  return line + "\r\n";
}

inline std::string record(std::string_view au, std::string_view ti, std::string_view so) {
  return exportLine({{1, "J"}, {2, au}, {10, ti}, {18, so}});
}

inline std::uint32_t le32(const std::string& b, std::size_t at) {
  return static_cast<std::uint8_t>(b[at]) | static_cast<std::uint8_t>(b[at + 1]) << 8 |
         static_cast<std::uint8_t>(b[at + 2]) << 16 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 3])) << 24;
}

// The working table's layout, from its definition: a record is the deletion flag and
// the fields; a table without records is the header and the end-of-file byte.
constexpr std::size_t kHeaderLen = dbfHeaderLength(kWorkingTableRows.size());
constexpr std::size_t kRecordLen = [] {
  std::size_t length = 1;
  for (const StructureRow& row : kWorkingTableRows) length += static_cast<std::size_t>(row.length);
  return length;
}();
constexpr std::size_t kEmptyTableLen = kHeaderLen + 1;
static_assert(kHeaderLen == 610 && kRecordLen == 1432, "the documented layout of tavrin.dbf");

// The fields of the working table as the independent reader lists them.
inline std::string workingFields() {
  std::string f = "field PT C 4 0\nfield AU C 999 0\n";
  for (int i = 1; i <= 7; ++i) f += "field T" + std::to_string(i) + " C 2 0\n";
  f += "field TI C 200 0\n";
  for (int i = 11; i <= 17; ++i) f += "field T" + std::to_string(i) + " C 2 0\n";
  return f + "field SO C 200 0\n";
}

// One record as the reader prints it: the given fields' values, the others empty.
inline std::string readerRecord(int n, std::string_view pt, std::string_view au,
                                std::string_view t1) {
  std::string r = "record " + std::to_string(n) + " PT=" + std::string(pt) +
                  "|AU=" + std::string(au) + "|T1=" + std::string(t1);
  for (int i = 2; i <= 7; ++i) r += "|T" + std::to_string(i) + "=";
  r += "|TI=";
  for (int i = 11; i <= 17; ++i) r += "|T" + std::to_string(i) + "=";
  return r + "|SO=\n";
}

// Today's local date as the reader prints a header date.
inline std::string todayIso() {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  char s[16];
  std::strftime(s, sizeof s, "%Y-%m-%d", &t);
  return s;
}

// The bytes a table header carries for today's local date.
inline std::string todayBytes() {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  return {static_cast<char>(t.tm_year % 256), static_cast<char>(t.tm_mon + 1),
          static_cast<char>(t.tm_mday)};
}

class Conversion : public ::testing::Test {
 protected:
  ProgramResult run(std::string_view keys = " ") {
    return runProgram(work_.path(), aside_.file("stderr"), keys);
  }
  void writeExport(std::string_view bytes) const { work_.write("data.txt", bytes); }
  std::string read(std::string_view name) const { return work_.read(name); }
  // A field of record n (from 1) of the working table, as stored.
  std::string field(int n, std::size_t offset, std::size_t width) const {
    const std::string t = read("tavrin.dbf");
    return t.substr(kHeaderLen + static_cast<std::size_t>(n - 1) * kRecordLen + offset, width);
  }
  static std::string padded(std::string_view s, std::size_t width) {
    std::string out(s.substr(0, width));
    out.resize(width, ' ');
    return out;
  }

  // The environment of a run that stops itself (see tests/e2e/pause_at_size.cpp) once a
  // write of its takes the named file past `size` bytes.
  static std::vector<std::string> pauseAt(std::string_view file, std::uintmax_t size) {
    return pauseHookEnv({"TEST_PAUSE_FILE=" + std::string(file),
                         "TEST_PAUSE_SIZE=" + std::to_string(size)});
  }


  // Starts a run whose files may grow to `limit` bytes (ulimit -f); none when the hard
  // limit is lower. This process keeps the limit only while it starts the run.
  std::unique_ptr<ProgramRun> startWithFileSizeLimit(rlim_t limit) {
    rlimit saved{};
    if (::getrlimit(RLIMIT_FSIZE, &saved) != 0 || saved.rlim_max < limit) return nullptr;
    const rlimit limited{limit, saved.rlim_max};
    if (::setrlimit(RLIMIT_FSIZE, &limited) != 0) return nullptr;
    auto run = std::make_unique<ProgramRun>(work_.path(), aside_.file("stderr"));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    return run;
  }

  TestTempDir work_;
  TestTempDir aside_;
};

// An export that keeps every stage busy for at least one key poll after any of its
// writes, and not much longer: the rewrite polls every 64 pieces of 300 bytes (this
// makes over 130), the import and the outputs every 256 and 64 records.
inline std::string longExport() {
  std::string text(kColumnTags);
  for (int i = 0; i < 1000; ++i) text += record("Author, A", "Title " + std::to_string(i), "S");
  return text;
}

// A table left behind is whole: its header counts the records that follow it, and the
// end-of-file byte closes it.
inline void expectTableWhole(const std::string& bytes, const char* name) {
  ASSERT_GE(bytes.size(), 32u) << name;
  const std::size_t headerLen = static_cast<std::uint8_t>(bytes[8]) |
                                static_cast<std::size_t>(static_cast<std::uint8_t>(bytes[9])) << 8;
  const std::size_t recordLen = static_cast<std::uint8_t>(bytes[10]) |
                                static_cast<std::size_t>(static_cast<std::uint8_t>(bytes[11])) << 8;
  EXPECT_EQ(bytes.size(), headerLen + le32(bytes, 4) * recordLen + 1) << name;
  EXPECT_EQ(bytes.back(), '\x1A') << name;
}

}  // namespace tav::conversion_test
