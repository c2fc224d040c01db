// The complete records on real exports: every export reads whole, the tab-delimited and
// the service's plain-text exports of the same 50 records agree field for field, and
// every conversion between the layouts gives back what it was given.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/test_temp_dir.h"
#include "records/export_file.h"
#include "records/export_writer.h"
#include "tests/test_paths.h"

namespace tav {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

const fs::path kRealData = fs::path(kTestSourceDir) / "tests" / "data" / "realdata";
std::string realFile(const char* name) { return (kRealData / name).string(); }

const char* const kTabUtf8 = "wosfile_wos_tab_delimited_win_utf8.txt";
const char* const kTabUtf16 = "wosfile_wos_tab_delimited_win_utf16.txt";
const char* const kServicePlain = "wosfile_wos_plaintext.txt";

// A record as readers of plain text see it: per tag, its items (one per line for the
// item and address fields) or its lines joined with a blank.
using Fields = std::map<std::string, Strings>;

Fields fieldsOf(const Record& r) {
  Fields out;
  std::string scratch;
  for (std::size_t i = 0; i < r.size(); ++i) {
    const RecordField f = r.field(i);
    Strings lines;
    recordForEachLine(f, scratch, [&](std::string_view l) { lines.emplace_back(l); });
    if (lines.empty() || !f.hasValue()) continue;
    Strings& slot = out[std::string(f.tag)];
    if (exportFieldKind(f.tag) != FieldKind::kText) {
      slot = lines;
      continue;
    }
    std::string joined;
    for (const std::string& l : lines) joined += (joined.empty() ? "" : " ") + l;
    slot = {joined};
  }
  return out;
}

std::vector<Fields> readFields(const std::string& name) {
  std::vector<Fields> records;
  const ExportFileSummary s =
      readExportFile(name, [&](const Record& r) { records.push_back(fieldsOf(r)); });
  EXPECT_EQ(s.status, ExportFileStatus::kRead) << name;
  return records;
}

// The tags of each record, in the order of its fields.
std::vector<Strings> tagOrder(const std::string& name) {
  std::vector<Strings> records;
  readExportFile(name, [&](const Record& r) {
    Strings& tags = records.emplace_back();
    for (std::size_t i = 0; i < r.size(); ++i) tags.emplace_back(r.field(i).tag);
  });
  return records;
}

// The tab-delimited values of each record, per tag, as the export holds them.
std::vector<std::map<std::string, std::string>> readTabValues(const std::string& name) {
  std::vector<std::map<std::string, std::string>> records;
  readExportFile(name, [&](const Record& r) {
    auto& m = records.emplace_back();
    for (std::size_t i = 0; i < r.size(); ++i) {
      std::string value;
      recordAppendTabValue(r.field(i), value);
      m.emplace(std::string(r.field(i).tag), value);
    }
  });
  return records;
}

// Converts the files into one output of either layout, duplicates kept.
std::string convert(const Strings& files, bool plain) {
  std::string out;
  PlainWriter pw;
  TagCollector tags;
  for (const std::string& f : files) tags.add(readExportFile(f, nullptr).tags);
  TabWriter tw(tags.ordered());
  plain ? pw.begin(out) : tw.begin(out);
  for (const std::string& f : files) {
    const ExportFileSummary s =
        readExportFile(f, [&](const Record& r) { plain ? pw.record(r, out) : tw.record(r, out); });
    EXPECT_EQ(s.status, ExportFileStatus::kRead) << f;
  }
  plain ? pw.end(out) : tw.end(out);
  EXPECT_FALSE(tw.leftOut());
  return out;
}

TEST(RecordsRealData, EveryExportReadsWholeWithUtOnEveryRecord) {
  const struct {
    const char* file;
    ExportFormat format;
    std::string_view encoding;
    std::uint64_t records;
    std::size_t tags;
  } cases[] = {
      {"egouldo_savedrecs_2019_utf16_mac.txt", ExportFormat::kTabDelimited, "UTF-16", 243, 68},
      {"scientopy_wos_2026_04_02_4071.txt", ExportFormat::kTabDelimited, "UTF-8", 71, 71},
      {"scientopy_wos_6500_6525_first8.txt", ExportFormat::kTabDelimited, "UTF-8", 8, 71},
      {kTabUtf8, ExportFormat::kTabDelimited, "UTF-8", 50, 59},
      {kTabUtf16, ExportFormat::kTabDelimited, "UTF-16", 50, 59},
      {kServicePlain, ExportFormat::kPlainText, "UTF-8", 50, 0},
  };
  for (const auto& c : cases) {
    std::uint64_t withUt = 0;
    const ExportFileSummary s = readExportFile(realFile(c.file), [&](const Record& r) {
      RecordField f{};
      if (r.find("UT", f) && f.text.starts_with("WOS:")) ++withUt;
    });
    EXPECT_EQ(s.status, ExportFileStatus::kRead) << c.file;
    EXPECT_EQ(s.format, c.format) << c.file;
    EXPECT_EQ(textEncodingName(s.encoding), c.encoding) << c.file;
    EXPECT_EQ(s.records, c.records) << c.file;
    EXPECT_EQ(withUt, c.records) << c.file;
    EXPECT_EQ(s.recordsWithoutUt, 0u) << c.file;
    if (c.tags > 0) {
      EXPECT_EQ(s.tags.size(), c.tags) << c.file;
    }
    EXPECT_EQ(s.warningCount, 0u) << c.file;
  }
}

TEST(RecordsRealData, CoreCollectionLayoutIsTheCurrentExportsTagLine) {
  const ExportFileSummary s =
      readExportFile(realFile("scientopy_wos_2026_04_02_4071.txt"), nullptr);
  const Strings core(kExportTagOrder.begin(), kExportTagOrder.end());
  EXPECT_EQ(s.tags, core);
}

TEST(RecordsRealData, TabDelimitedExportsGiveTheServicesPlainText) {
  const std::string fromUtf8 = convert({realFile(kTabUtf8)}, true);
  EXPECT_EQ(convert({realFile(kTabUtf16)}, true), fromUtf8);

  TestTempDir dir;
  dir.write("converted.txt", fromUtf8);
  const std::vector<Fields> ours = readFields(dir.file("converted.txt"));
  const std::vector<Fields> service = readFields(realFile(kServicePlain));
  ASSERT_EQ(ours.size(), 50u);
  ASSERT_EQ(service.size(), ours.size());
  std::size_t references = 0;
  for (std::size_t i = 0; i < ours.size(); ++i) {
    for (const auto& [tag, items] : service[i]) {
      const auto at = ours[i].find(tag);
      ASSERT_NE(at, ours[i].end()) << "record " << i + 1 << " lacks " << tag;
      EXPECT_EQ(at->second, items) << "record " << i + 1 << ", " << tag;
    }
    EXPECT_EQ(ours[i].size(), service[i].size()) << "record " << i + 1;
    if (ours[i].count("CR")) references += ours[i].at("CR").size();
  }
  EXPECT_GT(references, 0u);
  // The fields come in the service's order too (its editors after the author names).
  EXPECT_EQ(tagOrder(dir.file("converted.txt")), tagOrder(realFile(kServicePlain)));
}

TEST(RecordsRealData, ConversionsGiveBackWhatTheyWereGiven) {
  // The 2019 export puts UT before PM, OA, HC, HP and DA; the tab-delimited output keeps
  // the current layout's order, UT last, so its plain text comes back with UT moved.
  const struct {
    const char* file;
    bool currentOrder;
  } cases[] = {
      {kTabUtf8, true},
      {"scientopy_wos_2026_04_02_4071.txt", true},
      {"scientopy_wos_6500_6525_first8.txt", true},
      {"egouldo_savedrecs_2019_utf16_mac.txt", false},
  };
  TestTempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // Plain text read back and written again: the same bytes.
    const std::string plain = convert({realFile(c.file)}, true);
    dir.write("plain.txt", plain);
    EXPECT_EQ(convert({dir.file("plain.txt")}, true), plain);
    // Plain text to tab-delimited and back: the same bytes (the same fields when the
    // layout's order differs from the current one).
    dir.write("tab.txt", convert({dir.file("plain.txt")}, false));
    const std::string back = convert({dir.file("tab.txt")}, true);
    if (c.currentOrder) {
      EXPECT_EQ(back, plain);
    } else {
      EXPECT_NE(back, plain);
      dir.write("back.txt", back);
      EXPECT_EQ(readFields(dir.file("back.txt")), readFields(dir.file("plain.txt")));
    }
    // Tab-delimited to plain text to tab-delimited: every value of the export.
    const auto original = readTabValues(realFile(c.file));
    const auto values = readTabValues(dir.file("tab.txt"));
    ASSERT_EQ(values.size(), original.size());
    for (std::size_t i = 0; i < original.size(); ++i) {
      EXPECT_EQ(values[i], original[i]) << "record " << i + 1;
    }
  }
}

TEST(RecordsRealData, MergedCopiesKeepOneOfEachRecord) {
  DuplicateFilter filter;
  std::uint64_t read = 0, dropped = 0;
  for (const char* file : {kTabUtf8, kTabUtf8, kTabUtf16}) {
    readExportFile(realFile(file), [&](const Record& r) {
      ++read;
      if (filter.isDuplicate(r)) ++dropped;
    });
  }
  EXPECT_EQ(read, 150u);
  EXPECT_EQ(dropped, 100u);
  // 50 UTs and the DIs of the 47 records that have one.
  EXPECT_EQ(filter.keys(), 97u);
}

}  // namespace
}  // namespace tav
