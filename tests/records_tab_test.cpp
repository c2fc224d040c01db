// End to end: the tab-delimited output's tag line. It is the whole layout, then the other
// tags of the inputs' tag lines, all known before the one reading that writes; a
// plain-text record with a tag beyond them has the run learn it and write again, with
// each input reported once and nothing of the first writing left behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/export_format.h"
#include "base/utf.h"
#include "records/records_run.h"
#include "records_test_support.h"

namespace tav {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

const char* const kTabUtf8 = "wosfile_wos_tab_delimited_win_utf8.txt";
const char* const kPlain = "wosfile_wos_plaintext.txt";

// Splits at TAB, empty values kept.
Strings splitTabs(std::string_view line) {
  Strings out;
  exportForEachValue(line, [&](std::string_view v) { out.emplace_back(v); });
  return out;
}

// The lines of a tab-delimited output, CR LF and the byte-order mark dropped.
Strings outputLines(std::string out) {
  if (out.starts_with(kUtf8Bom)) out.erase(0, kUtf8Bom.size());
  Strings lines;
  for (std::size_t at = 0; at < out.size();) {
    const std::size_t end = out.find("\r\n", at);
    if (end == std::string::npos) break;
    lines.push_back(out.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// Per record, its value under the tag; empty when the output has no such column.
Strings column(const std::string& out, std::string_view tag) {
  const Strings lines = outputLines(out);
  if (lines.empty()) return {};
  const Strings tags = splitTabs(lines.front());
  std::size_t at = 0;
  while (at < tags.size() && tags[at] != tag) ++at;
  if (at == tags.size()) return {};
  Strings values;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const Strings row = splitTabs(lines[i]);
    values.push_back(at < row.size() ? row[at] : "");
  }
  return values;
}

Strings layoutThen(const Strings& others) {
  Strings tags(kExportTagOrder.begin(), kExportTagOrder.end());
  tags.insert(tags.end(), others.begin(), others.end());
  return tags;
}

class RecordsTab : public RecordsProgramTest {};

// Real exports of the service, one of them holding 59 of the layout's tags: the tag
// line is the whole layout, every value under its own tag, and a stream output, whose
// run reads its inputs before writing, gets the same bytes.
TEST_F(RecordsTab, TheTagLineIsTheWholeLayout) {
  copyReal(kTabUtf8, "t.txt");
  copyReal(kPlain, "p.txt");
  for (const Strings& inputs : {Strings{"t.txt"}, Strings{"p.txt", "t.txt"}}) {
    SCOPED_TRACE(inputs.front());
    std::vector<std::string> words = {"--tab", "--keep-duplicates", "-o", "out.txt"};
    words.insert(words.end(), inputs.begin(), inputs.end());
    ProgramResult r = run(words);
    ASSERT_EQ(r.exitCode, kRecordsDone) << r.errors;
    const std::string out = work_.read("out.txt");
    const Strings lines = outputLines(out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(splitTabs(lines.front()), layoutThen({}));
    const Strings ut = column(out, "UT");
    EXPECT_EQ(ut.size(), lines.size() - 1);
    for (const std::string& id : ut) EXPECT_TRUE(id.starts_with("WOS:")) << id;
    for (const std::string& type : column(out, "PT")) EXPECT_EQ(type.size(), 1u) << type;

    words[3] = "-";
    r = run(words);
    ASSERT_EQ(r.exitCode, kRecordsDone) << r.errors;
    EXPECT_EQ(r.output, out);
  }
}

// A tab-delimited input's own column (N) is known from its tag line; a plain-text record
// with XY, met after the output has begun, has the run write again. Each way the columns
// hold their values, the report names each input once and counts each record once, and
// the folder holds the inputs and the output alone.
TEST_F(RecordsTab, ATagBeyondTheLayoutKeepsItsColumn) {
  const std::string plain =
      "FN x\nVR 1.0\n"
      "PT J\nTI First\nUT WOS:1\nER\n"
      "PT J\nTI Second\nXY why\n   not\nUT WOS:2\nER\nEF\n";
  work_.write("p.txt", plain);
  work_.write("t.txt", "PT\tTI\tN\tUT\r\nJ\tThird\t62\tWOS:3\r\nJ\tFirst again\t7\tWOS:1\r\n");
  const std::string errorsOfP = "p.txt: plain text, UTF-8, 2 records\n";
  const std::string errorsOfT = "t.txt: tab-delimited, UTF-8, 2 records\n";
  struct Case {
    Strings words;
    Strings titles, xy, n;
    std::string totals;
  } cases[] = {
      {{"p.txt", "t.txt"},
       {"First", "Second", "Third"},
       {"", "why not", ""},
       {"", "", "62"},
       "4 records read from 2 files, 1 duplicate dropped (1 by accession number), 3 written"},
      {{"t.txt", "p.txt"},
       {"Third", "First again", "Second"},
       {"", "", "why not"},
       {"62", "7", ""},
       "4 records read from 2 files, 1 duplicate dropped (1 by accession number), 3 written"},
      {{"--with", "XY", "p.txt", "t.txt"},
       {"Second"},
       {"why not"},
       {""},
       "4 records read from 2 files, 1 duplicate dropped (1 by accession number), 2 filtered "
       "out, 1 written"},
  };
  const auto before = recordsSnapshot(work_.path());
  for (const Case& c : cases) {
    std::string words;
    for (const std::string& w : c.words) words += w + " ";
    SCOPED_TRACE(words);
    std::vector<std::string> args = {"--tab", "-o", "out.txt"};
    args.insert(args.end(), c.words.begin(), c.words.end());
    const ProgramResult r = run(args);
    ASSERT_EQ(r.exitCode, kRecordsDone) << r.errors;
    const std::string out = work_.read("out.txt");
    EXPECT_EQ(splitTabs(outputLines(out).front()), layoutThen({"N", "XY"}));
    EXPECT_EQ(column(out, "TI"), c.titles);
    EXPECT_EQ(column(out, "XY"), c.xy);
    EXPECT_EQ(column(out, "N"), c.n);
    EXPECT_EQ(recordsCountOf(r.errors, errorsOfP), 1u) << r.errors;
    EXPECT_EQ(recordsCountOf(r.errors, errorsOfT), 1u) << r.errors;
    EXPECT_EQ(recordsCountOf(r.errors, " written to "), 1u) << r.errors;
    EXPECT_NE(r.errors.find(c.totals + " to out.txt\n"), std::string::npos) << r.errors;
    if (c.words.front() == "--with") {
      EXPECT_NE(r.errors.find("  --with: 2 records removed\n"), std::string::npos) << r.errors;
    }
    auto after = recordsSnapshot(work_.path());
    EXPECT_EQ(after.erase("out.txt"), 1u);
    EXPECT_EQ(after, before);

    // Written to a stream, the run reads its inputs before the first byte: the same.
    args[2] = "-";
    const ProgramResult streamed = run(args);
    ASSERT_EQ(streamed.exitCode, kRecordsDone) << streamed.errors;
    EXPECT_EQ(streamed.output, out);
  }

  // Standard input, held to be read again: the same columns.
  const ProgramResult r = runFed({"--tab", "-o", "in.txt", "-"}, plain);
  ASSERT_EQ(r.exitCode, kRecordsDone) << r.errors;
  EXPECT_EQ(recordsCountOf(r.errors, "standard input: plain text, UTF-8, 2 records\n"), 1u)
      << r.errors;
  const std::string out = work_.read("in.txt");
  EXPECT_EQ(splitTabs(outputLines(out).front()), layoutThen({"XY"}));
  EXPECT_EQ(column(out, "XY"), (Strings{"", "why not"}));
}

}  // namespace
}  // namespace tav
