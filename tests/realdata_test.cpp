// End to end on real exports: each converts without error into well-formed files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/test_temp_dir.h"
#include "program_runner.h"
#include "tests/dbf_reader.h"

namespace tav {
namespace {

namespace fs = std::filesystem;

const fs::path kRealData = fs::path(TAVRIN_SOURCE_DIR) / ".." / "shared" / "realdata";
constexpr std::string_view kHeader = "FN Thomson Reuters Web of Science\x99 FastSave";

std::vector<fs::path> realExports() {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(kRealData, ec)) {
    if (e.path().extension() == ".txt") files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> splitCrLf(std::string_view s) {
  std::vector<std::string> lines;
  for (std::size_t at = 0;;) {
    const std::size_t end = s.find("\r\n", at);
    lines.emplace_back(s.substr(at, end == std::string_view::npos ? end : end - at));
    if (end == std::string_view::npos) return lines;
    at = end + 2;
  }
}

// Records the import makes of the export: one per line end after the dropped first
// line (kept when its LF is not among the first 300 bytes), and one for a last line
// without a line end, unless it is all blanks (cut) or bytes 254 and 255 (deleted).
std::size_t expectedRecords(const std::string& exportBytes) {
  std::size_t lines =
      static_cast<std::size_t>(std::count(exportBytes.begin(), exportBytes.end(), '\n'));
  const std::size_t firstLf = exportBytes.find('\n');
  if (firstLf != std::string::npos && firstLf < 300) --lines;
  const std::size_t tailStart =
      exportBytes.rfind('\n') == std::string::npos ? 0 : exportBytes.rfind('\n') + 1;
  const bool tail = std::any_of(exportBytes.begin() + static_cast<std::ptrdiff_t>(tailStart),
                                exportBytes.end(), [](char c) {
                                  const auto b = static_cast<unsigned char>(c);
                                  return b != ' ' && b != 254 && b != 255;
                                });
  return lines + (tail ? 1 : 0);
}

// The record groups of wos.txt: "PT J", "AU " and its continuation lines, "TI ", "SO ",
// an empty line. Returns how many there are, or fails the test.
std::size_t recordGroups(const std::string& wos) {
  EXPECT_EQ(wos.rfind(std::string(kHeader) + "\r\nVR 1.0\r\n", 0), 0u);
  EXPECT_EQ(wos.back(), '\x1A');
  EXPECT_EQ(std::count(wos.begin(), wos.end(), '\x1A'), 1);
  const std::vector<std::string> lines =
      splitCrLf(std::string_view(wos).substr(kHeader.size() + 2, wos.size() - kHeader.size() - 3));
  std::size_t i = 2, groups = 0;  // past "VR 1.0" and the empty line
  while (i < lines.size() && lines[i] == "PT J") {
    ++i;
    if (i >= lines.size() || lines[i].rfind("AU ", 0) != 0) break;
    for (++i; i < lines.size() && lines[i].rfind("  ", 0) == 0; ++i) {
    }
    if (i + 2 >= lines.size() || lines[i].rfind("TI ", 0) != 0 ||
        lines[i + 1].rfind("SO ", 0) != 0 || !lines[i + 2].empty()) {
      break;
    }
    i += 3;
    ++groups;
  }
  EXPECT_EQ(i, lines.size()) << "malformed group near line " << i;
  return groups;
}

TEST(RealExports, ConvertIntoWellFormedFiles) {
  const std::vector<fs::path> exports = realExports();
  ASSERT_FALSE(exports.empty()) << "no exports in " << kRealData;
  for (const fs::path& file : exports) {
    SCOPED_TRACE(file.filename().string());
    TestTempDir work, aside;
    const std::string bytes = slurp(file);
    work.write("data.txt", bytes);
    const ProgramResult r = runProgram(work.path(), aside.file("stderr"), " ");
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    EXPECT_EQ(r.errors, "");

    const std::string table = work.read("tavrin.dbf");
    ASSERT_GE(table.size(), 611u);
    const std::size_t records = (table.size() - 611) / 1432;
    EXPECT_EQ((table.size() - 611) % 1432, 0u);
    EXPECT_EQ(records, expectedRecords(bytes));
    EXPECT_EQ(recordGroups(work.read("wos.txt")), records);
    if (dbfReaderAvailable()) {
      const std::string view = dbfReaderView(work.file("tavrin.dbf"), aside.file("reader"));
      EXPECT_EQ(view.rfind("header version=0x03 count=" + std::to_string(records) +
                               " headerlen=610 recordlen=1432 ",
                           0),
                0u)
          << view.substr(0, 200);
      EXPECT_NE(view.find("\nfield AU C 999 0\n"), std::string::npos);
      EXPECT_TRUE(view.ends_with("\ndeleted 0\n"));
    }
    for (const char* list : {"ti.txt", "so.txt", "au.txt"}) {
      const std::string text = work.read(list);
      EXPECT_EQ(text.back(), '\x1A') << list;
      EXPECT_EQ(std::count(text.begin(), text.end(), '\x1A'), 1) << list;
      EXPECT_EQ(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1, records)
          << list;
    }
  }
}

}  // namespace
}  // namespace tav
