// End to end on real exports: each converts into well-formed files that hold its records'
// authors, titles and sources, whatever its layout, encoding and line ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/test_temp_dir.h"
#include "program_runner.h"
#include "tests/dbf_reader.h"
#include "tests/test_paths.h"

namespace tav {
namespace {

namespace fs = std::filesystem;

const fs::path kRealData = fs::path(kTestSourceDir) / "tests" / "data" / "realdata";
constexpr std::string_view kHeader = "FN Thomson Reuters Web of Science\x99 FastSave";
constexpr std::size_t kTableHeader = 610, kRecordLength = 1432;

// The exports (PROVENANCE.md says where each comes from) and their record counts. The
// plain-text export is not converted (tests/default_run_hints_test.cpp).
enum class Kind {
  kUtf8,           // tab-delimited, UTF-8
  kAsciiUtf16Mac,  // tab-delimited, UTF-16 holding ASCII only, Mac line ends
  kUtf16LikeUtf8,  // tab-delimited, UTF-16: compared with its UTF-8 twin
};
const struct RealExport {
  const char* file;
  std::size_t records;
  Kind kind;
} kExports[] = {
    {"egouldo_savedrecs_2019_utf16_mac.txt", 243, Kind::kAsciiUtf16Mac},
    {"scientopy_wos_2026_04_02_4071.txt", 71, Kind::kUtf8},
    {"scientopy_wos_6500_6525_first8.txt", 8, Kind::kUtf8},
    {"wosfile_wos_tab_delimited_win_utf16.txt", 50, Kind::kUtf16LikeUtf8},
    {"wosfile_wos_tab_delimited_win_utf8.txt", 50, Kind::kUtf8},
};

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> split(std::string_view s, std::string_view at) {
  std::vector<std::string> parts;
  for (std::size_t from = 0;;) {
    const std::size_t end = s.find(at, from);
    parts.emplace_back(s.substr(from, end == std::string_view::npos ? end : end - from));
    if (end == std::string_view::npos) return parts;
    from = end + at.size();
  }
}

// The record groups of wos.txt: "PT J", "AU " and its continuation lines, "TI ", "SO ",
// an empty line. Returns how many there are, or fails the test.
std::size_t recordGroups(const std::string& wos) {
  EXPECT_EQ(wos.rfind(std::string(kHeader) + "\r\nVR 1.0\r\n", 0), 0u);
  EXPECT_EQ(wos.back(), '\x1A');
  EXPECT_EQ(std::count(wos.begin(), wos.end(), '\x1A'), 1);
  const std::vector<std::string> lines = split(
      std::string_view(wos).substr(kHeader.size() + 2, wos.size() - kHeader.size() - 3), "\r\n");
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

// The files one conversion of an export leaves.
struct Converted {
  std::string table, ti, so, au, wos, readerView;
  std::string output;  // what the run wrote to standard output
};

// Converts every export once, in a folder of its own.
class RealExports : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    converted_ = new std::map<std::string, Converted>;
    for (const RealExport& e : kExports) {
      TestTempDir work, aside;
      work.write("data.txt", slurp(kRealData / e.file));
      const ProgramResult r = runProgram(work.path(), aside.file("stderr"), " ");
      EXPECT_EQ(r.exitCode, 0) << e.file << r.errors;
      EXPECT_EQ(r.errors, "") << e.file;
      Converted c{work.read("tavrin.dbf"),
                  work.read("ti.txt"),
                  work.read("so.txt"),
                  work.read("au.txt"),
                  work.read("wos.txt"),
                  "",
                  ""};
      c.readerView = dbfReaderView(work.file("tavrin.dbf"), aside.file("reader"));
      c.output = r.output;
      (*converted_)[e.file] = std::move(c);
    }
  }
  static void TearDownTestSuite() {
    delete converted_;
    converted_ = nullptr;
  }
  static const Converted& of(const char* file) { return converted_->at(file); }

  static std::map<std::string, Converted>* converted_;
};

std::map<std::string, Converted>* RealExports::converted_ = nullptr;

TEST_F(RealExports, ConvertIntoWellFormedFiles) {
  for (const RealExport& e : kExports) {
    SCOPED_TRACE(e.file);
    const Converted& c = of(e.file);
    ASSERT_GE(c.table.size(), kTableHeader + 1);
    EXPECT_EQ((c.table.size() - kTableHeader - 1) % kRecordLength, 0u);
    EXPECT_EQ((c.table.size() - kTableHeader - 1) / kRecordLength, e.records);
    EXPECT_EQ(recordGroups(c.wos), e.records);
    EXPECT_EQ(c.readerView.rfind("header version=0x03 count=" + std::to_string(e.records) +
                                     " headerlen=610 recordlen=1432 ",
                                 0),
              0u)
        << c.readerView.substr(0, 200);
    EXPECT_NE(c.readerView.find("\nfield AU C 999 0\n"), std::string::npos);
    EXPECT_TRUE(c.readerView.ends_with("\ndeleted 0\n")) << c.readerView.substr(0, 200);
    for (const std::string* list : {&c.ti, &c.so, &c.au}) {
      EXPECT_EQ(list->back(), '\x1A');
      EXPECT_EQ(std::count(list->begin(), list->end(), '\x1A'), 1);
      EXPECT_EQ(split(*list, "\r\n").size(), e.records);
    }
  }
}

// The export as text lines: UTF-8 as it is, an ASCII UTF-16 export by its low bytes.
std::vector<std::string> exportLines(const std::string& bytes, Kind kind) {
  if (kind == Kind::kUtf8) {
    std::vector<std::string> lines = split(bytes, "\n");
    for (std::string& l : lines) {
      if (l.ends_with('\r')) l.pop_back();
    }
    return lines;
  }
  std::string text;
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
    EXPECT_EQ(bytes[i + 1], '\0') << "not ASCII at byte " << i;
    text += bytes[i];
  }
  return split(text, "\r");
}

// A value as the output shows it: cut to its field's width, trailing blanks trimmed.
std::string shown(std::string value, std::size_t width) {
  value.resize(std::min(value.size(), width));
  while (!value.empty() && value.back() == ' ') value.pop_back();
  return value;
}

TEST_F(RealExports, FirstAndLastRecordsHoldTheirAuthorsTitleAndSource) {
  for (const RealExport& e : kExports) {
    if (e.kind != Kind::kUtf8 && e.kind != Kind::kAsciiUtf16Mac) continue;
    SCOPED_TRACE(e.file);
    std::vector<std::string> lines = exportLines(slurp(kRealData / e.file), e.kind);
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    ASSERT_EQ(lines.size(), e.records + 1);
    const std::vector<std::string> tags = split(lines[0], "\t");
    const auto column = [&](std::string_view tag) {
      return static_cast<std::size_t>(std::find(tags.begin(), tags.end(), tag) - tags.begin());
    };
    const Converted& c = of(e.file);
    const std::vector<std::string> au = split(c.au.substr(0, c.au.size() - 1), "\r\n");
    const std::vector<std::string> ti = split(c.ti.substr(0, c.ti.size() - 1), "\r\n");
    const std::vector<std::string> so = split(c.so.substr(0, c.so.size() - 1), "\r\n");
    for (const std::size_t record : {std::size_t{1}, e.records}) {
      const std::vector<std::string> values = split(lines[record], "\t");
      const std::string title = shown(values.at(column("TI")), 200);
      const std::string source = shown(values.at(column("SO")), 200);
      EXPECT_FALSE(title.empty() || source.empty());
      EXPECT_EQ(au[record - 1], shown(values.at(column("AU")), 999)) << "record " << record;
      EXPECT_EQ(ti[record - 1], title) << "record " << record;
      EXPECT_EQ(so[record - 1], source) << "record " << record;
      const std::string group = "\r\nTI " + title + "\r\nSO " + source + "\r\n";
      EXPECT_EQ(record == 1 ? c.wos.find(group) : c.wos.rfind(group),
                record == 1 ? c.wos.find("\r\nTI ") : c.wos.rfind("\r\nTI "))
          << "record " << record;
    }
  }
}

// The run's last line counts the records and the values cut at their column widths,
// as counted here from the export: a value ends at its first double quote, as the
// import reads it.
TEST_F(RealExports, ClosingLineCountsTheRecordsAndTheCutValues) {
  std::size_t titlesCut = 0, authorsCut = 0;
  for (const RealExport& e : kExports) {
    if (e.kind != Kind::kUtf8 && e.kind != Kind::kAsciiUtf16Mac) continue;
    SCOPED_TRACE(e.file);
    std::vector<std::string> lines = exportLines(slurp(kRealData / e.file), e.kind);
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    const std::vector<std::string> tags = split(lines[0], "\t");
    const auto cut = [&](std::string_view tag, std::size_t width) {
      const auto column =
          static_cast<std::size_t>(std::find(tags.begin(), tags.end(), tag) - tags.begin());
      std::size_t n = 0;
      for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string value = split(lines[i], "\t").at(column);
        n += value.substr(0, value.find('"')).size() > width ? 1 : 0;
      }
      return n;
    };
    const std::size_t titles = cut("TI", 200), sources = cut("SO", 200), authors = cut("AU", 999);
    titlesCut += titles;
    authorsCut += authors;
    std::vector<std::string> kinds;
    if (titles > 0) kinds.push_back(std::to_string(titles) + (titles == 1 ? " title" : " titles"));
    if (sources > 0)
      kinds.push_back(std::to_string(sources) + (sources == 1 ? " source" : " sources"));
    if (authors > 0) {
      kinds.push_back(std::to_string(authors) +
                      (authors == 1 ? " author string" : " author strings"));
    }
    std::string expected = "Converted " + std::to_string(e.records) +
                           " records into ti.txt, so.txt, au.txt and wos.txt";
    if (kinds.empty()) {
      expected += ".";
    } else {
      expected += "; cut to fit their columns: ";
      for (std::size_t i = 0; i < kinds.size(); ++i) {
        expected += (i == 0 ? "" : i + 1 == kinds.size() ? " and " : ", ") + kinds[i];
      }
      expected += " (tavrin --plain keeps complete records).";
    }
    const std::string& out = of(e.file).output;
    EXPECT_TRUE(out.ends_with("\n" + expected + "\n"))
        << out.substr(out.rfind('\n', out.size() - 2));
  }
  // The exports hold cut titles and author strings, so the counts are put to the test.
  EXPECT_GT(titlesCut, 0u);
  EXPECT_GT(authorsCut, 0u);
}

TEST_F(RealExports, Utf16AndUtf8ExportsOfTheSameRecordsGiveTheSameFiles) {
  const Converted& wide = of("wosfile_wos_tab_delimited_win_utf16.txt");
  const Converted& narrow = of("wosfile_wos_tab_delimited_win_utf8.txt");
  ASSERT_EQ(wide.table.size(), narrow.table.size());
  // Only the header's date bytes may differ, when the runs straddle midnight.
  EXPECT_EQ(wide.table.substr(4), narrow.table.substr(4));
  EXPECT_EQ(wide.ti, narrow.ti);
  EXPECT_EQ(wide.so, narrow.so);
  EXPECT_EQ(wide.au, narrow.au);
  EXPECT_EQ(wide.wos, narrow.wos);
}

}  // namespace
}  // namespace tav
