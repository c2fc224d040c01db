// Scopus's CSV export of the CalCoRE corpus: every row read, and how near its converted
// references come to the service's own for the records both databases hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/test_temp_dir.h"
#include "records/cited_reference.h"
#include "records/export_file.h"
#include "records/export_writer.h"
#include "records/record_merge.h"
#include "tests/test_paths.h"

namespace tav {
namespace {

namespace fs = std::filesystem;

const fs::path kRealData = fs::path(kTestSourceDir) / "tests" / "data" / "realdata";
const std::string kWos = (kRealData / "calcore_wos.txt").string();
const std::string kScopus = (kRealData / "calcore_scopus.csv").string();

using Strings = std::vector<std::string>;

Strings itemsOf(const Record& r, std::string_view tag) {
  Strings items;
  RecordField f{};
  std::string scratch;
  if (r.find(tag, f))
    recordForEachLine(f, scratch, [&](std::string_view i) { items.emplace_back(i); });
  return items;
}

std::string textOf(const Record& r, std::string_view tag) {
  RecordField f{};
  return r.find(tag, f) ? std::string(f.text) : std::string();
}

TEST(ScopusRealData, ReadsEveryRowOfTheExport) {
  std::uint64_t withCr = 0, rows = 0;
  std::set<std::string> eids;
  const ExportFileSummary s = readExportFile(kScopus, [&](const Record& r) {
    ++rows;
    const Strings refs = itemsOf(r, "CR");
    if (!refs.empty()) ++withCr;
    EXPECT_EQ(refs.empty() ? "" : std::to_string(refs.size()), textOf(r, "NR"));
    eids.insert(textOf(r, "UT"));
    EXPECT_FALSE(textOf(r, "TI").empty());
    // Every abstract that ended with a publisher's notice has lost it.
    EXPECT_EQ(textOf(r, "AB").find("All rights reserved"), std::string::npos) << textOf(r, "UT");
  });
  EXPECT_EQ(s.status, ExportFileStatus::kRead);
  EXPECT_EQ(s.format, ExportFormat::kScopusCsv);
  EXPECT_EQ(s.encoding, TextEncoding::kUtf8Marked);
  EXPECT_EQ(s.records, 318u);
  EXPECT_EQ(rows, 318u);
  EXPECT_EQ(s.recordsWithCr, 303u);
  EXPECT_EQ(withCr, 303u);
  EXPECT_EQ(s.warningCount, 0u);
  EXPECT_EQ(eids.size(), 318u);
}

// Plain text written from the rows reads back into records that write the same bytes:
// no value of a row can break the layout (a quoted value spanning lines included).
TEST(ScopusRealData, RowsWrittenAsPlainTextReadBackTheSame) {
  const auto write = [](const std::string& file) {
    std::string out;
    PlainWriter w;
    w.begin(out);
    const ExportFileSummary s = readExportFile(file, [&](const Record& r) { w.record(r, out); });
    w.end(out);
    EXPECT_EQ(s.warningCount, 0u) << file;
    return out;
  };
  const std::string first = write(kScopus);
  TestTempDir dir;
  dir.write("plain.txt", first);
  EXPECT_EQ(write(dir.file("plain.txt")), first);
  EXPECT_GT(std::count(first.begin(), first.end(), '\n'), 318 * 20);
}

// The records both databases hold (same DOI), each with its service copy's references
// that have a volume and a page, and the Scopus copy's references converted.
struct Pair {
  Strings service, converted;
};

// Share of the service's references the converted copy holds: same first-author surname,
// year, volume and first page; and the share with the same source too.
struct Figures {
  std::size_t pairs = 0, references = 0, sameWork = 0, sameSource = 0;
  double work() const {
    return 100.0 * static_cast<double>(sameWork) / static_cast<double>(references);
  }
  double source() const {
    return 100.0 * static_cast<double>(sameSource) / static_cast<double>(references);
  }
};

Figures measure(const std::vector<Pair>& pairs) {
  Figures f;
  f.pairs = pairs.size();
  for (const Pair& p : pairs) {
    std::map<std::string, std::string> converted;  // work key to source
    for (const std::string& c : p.converted) {
      const CitedParts parts = citedFromService(c);
      converted.emplace(citedWorkKey(parts), parts.source);
    }
    for (const std::string& s : p.service) {
      const CitedParts parts = citedFromService(s);
      if (citedWorkKey(parts).empty()) continue;
      ++f.references;
      // The service writes some first authors with their given names: "Burton Matt".
      for (const std::string& key : citedServiceKeys(parts)) {
        const auto it = converted.find(key);
        if (it == converted.end()) continue;
        ++f.sameWork;
        if (it->second == parts.source) ++f.sameSource;
        break;
      }
    }
  }
  return f;
}

// The merge's own conversion (the run's journal pairs and cited works, then the lists),
// with every record kept so that both copies can be compared.
std::vector<Pair> pairsAsMerged() {
  RecordMerge merge(true, true);
  const std::vector<std::pair<std::string, bool>> inputs = {{kWos, false}, {kScopus, true}};
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    merge.startFile(i, inputs[i].second);
    readExportFile(inputs[i].first, [&](const Record& r) { merge.learn(r); });
  }
  merge.decide();
  std::map<std::string, Pair> byDoi;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    merge.startFile(i, inputs[i].second);
    readExportFile(inputs[i].first, [&](const Record& given) {
      const Record* r = merge.next(given);
      const std::string doi = recordDoiKey(textOf(*r, "DI"));
      if (doi.empty()) return;
      (inputs[i].second ? byDoi[doi].converted : byDoi[doi].service) = itemsOf(*r, "CR");
    });
  }
  std::vector<Pair> pairs;
  for (auto& [doi, p] : byDoi) {
    if (!p.service.empty() || !p.converted.empty()) {
      if (!p.service.empty() && !p.converted.empty()) pairs.push_back(std::move(p));
    }
  }
  return pairs;
}

// The same pairs with a converter that knows only the table given: what the rules alone
// give, without the run's knowledge.
std::vector<Pair> pairsWithRulesAlone(const JournalAbbrevs& abbrevs) {
  std::map<std::string, Strings> scopus;
  JournalAbbrevs copy = abbrevs;
  const CitedReferenceConverter converter(copy);
  readExportFile(kScopus, [&](const Record& r) {
    Strings& out = scopus[recordDoiKey(textOf(r, "DI"))];
    for (const std::string& ref : itemsOf(r, "CR")) out.push_back(converter.convert(ref));
  });
  std::vector<Pair> pairs;
  readExportFile(kWos, [&](const Record& r) {
    const auto it = scopus.find(recordDoiKey(textOf(r, "DI")));
    const Strings cr = itemsOf(r, "CR");
    if (it != scopus.end() && !it->first.empty() && !cr.empty() && !it->second.empty()) {
      pairs.push_back({cr, it->second});
    }
  });
  return pairs;
}

// The merge's rules with each record's own service copy left out of what the run knows:
// what a Scopus record that the service lacks gets from the rest of the run.
std::vector<Pair> pairsLeavingEachOut() {
  std::vector<Record> service;
  readExportFile(kWos, [&](const Record& r) { service.push_back(r); });
  const JournalAbbrevs lists;
  std::vector<Pair> pairs;
  readExportFile(kScopus, [&](const Record& r) {
    const std::string doi = recordDoiKey(textOf(r, "DI"));
    const Strings refs = itemsOf(r, "CR");
    if (doi.empty() || refs.empty()) return;
    const Record* twin = nullptr;
    for (const Record& s : service) {
      if (recordDoiKey(textOf(s, "DI")) == doi) twin = &s;
    }
    if (twin == nullptr || itemsOf(*twin, "CR").empty()) return;
    JournalAbbrevs abbrevs = lists;
    CitedReferenceConverter converter(abbrevs);
    for (const Record& s : service) {
      if (&s != twin) converter.learn(s);
    }
    Pair p{itemsOf(*twin, "CR"), {}};
    for (const std::string& ref : refs) p.converted.push_back(converter.convert(ref));
    pairs.push_back(std::move(p));
  });
  return pairs;
}

void print(const char* what, const Figures& f) {
  std::printf(
      "%s: %zu records, %zu references with volume and page: %.1f%% same work, %.1f%% same source "
      "too\n",
      what, f.pairs, f.references, f.work(), f.source());
}

TEST(ScopusRealData, ConvertedReferencesMatchTheServicesOwn) {
  const Figures merged = measure(pairsAsMerged());
  const Figures others = measure(pairsLeavingEachOut());
  const Figures lists = measure(pairsWithRulesAlone(JournalAbbrevs()));
  const Figures plain = measure(pairsWithRulesAlone(JournalAbbrevs(std::string_view())));
  print("as merged", merged);
  print("without the record's own service copy", others);
  print("lists and word rule alone", lists);
  print("no list", plain);
  // The pairs that share a DOI and both have references.
  EXPECT_GE(merged.pairs, 120u);
  EXPECT_EQ(merged.references, lists.references);
  EXPECT_GE(merged.work(), 80.0);
  EXPECT_GE(merged.source(), 45.0);
  EXPECT_GE(others.source(), 45.0);
  // Each source of knowledge adds to the one before it.
  EXPECT_GT(lists.source(), plain.source());
  EXPECT_GT(others.source(), lists.source());
  EXPECT_GT(merged.source(), others.source());
}

}  // namespace
}  // namespace tav
