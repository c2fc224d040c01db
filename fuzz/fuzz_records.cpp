// Fuzz target: both export readers and both writers. Reading must not depend on how the
// bytes are cut into chunks (the input's first bytes choose the cuts) nor on whether they
// are fed or read into the stream's room; plain text written from what was read must read
// back into the same records, and writing those again must give the same bytes; the
// tab-delimited layout must hold one line per record with values, and tab-delimited text
// written from what was read, read and written as plain text, must keep every value: per
// tag the records that have one, and the items of the item fields.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/harness.h"
#include "records/export_stream.h"
#include "records/export_writer.h"

namespace tav::fuzz {
namespace {

// Per tag, the records that have a value in it: an item (see recordForEachLine) with a
// letter, a digit or any non-ASCII byte, so that separators alone (";", "; ") count as
// none. Tags the plain layout cannot hold are left out: it drops them by design (and the
// run says so).
struct ValueCounts {
  std::map<std::string, std::uint64_t> records;
  bool operator==(const ValueCounts&) const = default;
};

bool holdsValue(std::string_view item) {
  for (const char c : item) {
    const auto b = static_cast<unsigned char>(c);
    if ((b >= '0' && b <= '9') || ((b | 0x20) >= 'a' && (b | 0x20) <= 'z') || b >= 0x80) {
      return true;
    }
  }
  return false;
}

struct Read {
  ExportFileSummary summary;
  std::vector<std::string> plain;  // each record written as plain text
  std::vector<std::string> tags;
  ValueCounts values;
};

void countValues(const Record& rec, ValueCounts& counts) {
  std::map<std::string, bool> filled;
  std::string scratch;
  for (std::size_t i = 0; i < rec.size(); ++i) {
    const RecordField f = rec.field(i);
    if (!exportPlainWritable(f.tag)) continue;
    bool has = false;
    recordForEachLine(f, scratch, [&](std::string_view item) { has = has || holdsValue(item); });
    if (has) filled[std::string(f.tag)] = true;
  }
  for (const auto& entry : filled) ++counts.records[entry.first];
}

TextEncoding encodingOf(std::string_view bytes) {
  TextEncoding e = TextEncoding::kUtf8;
  if (exportEncodingFromStart(bytes, e)) return e;
  Utf8Check check;
  check.feed(bytes.substr(exportStrayMark(bytes)));
  return exportEncodingFromCheck(check.finish());
}

// Reads the bytes, cut after each of `cuts` bytes, the rest in one chunk; the chunks after
// the first are read into the stream's room when `intoRoom`, as a file's are.
Read read(std::string_view bytes, const std::vector<std::size_t>& cuts, bool intoRoom = false) {
  Read r;
  r.summary.encoding = encodingOf(bytes);
  PlainWriter plain;
  const RecordCallback onRecord = [&](const Record& rec) {
    plain.record(rec, r.plain.emplace_back());
    countValues(rec, r.values);
  };
  ExportStream stream(r.summary, onRecord);
  bool first = true;
  const auto take = [&](std::string_view chunk) {
    if (!intoRoom || std::exchange(first, false)) return stream.feed(chunk);
    const std::span<char> room = stream.space(chunk.size());
    std::copy(chunk.begin(), chunk.end(), room.begin());
    return stream.commit(chunk.size());
  };
  std::size_t at = 0;
  for (std::size_t cut : cuts) {
    const std::size_t n = std::min(cut, bytes.size() - at);
    if (!take(bytes.substr(at, n))) return r;
    at += n;
  }
  if (take(bytes.substr(at))) stream.finish();
  return r;
}

std::string joined(const std::vector<std::string>& parts) {
  std::string all;
  PlainWriter().begin(all);
  for (const std::string& p : parts) all += p;
  PlainWriter().end(all);
  return all;
}

// Reads the bytes again, writing each record as a tab-delimited line under the tags of
// the first reading; returns the whole tab-delimited text.
std::string checkTabLines(std::string_view bytes, const Read& first) {
  TagCollector tags;
  tags.add(first.summary.tags);
  TabWriter tab(tags.ordered());
  std::string all;
  tab.begin(all);
  std::vector<std::string> lines;
  ExportFileSummary s;
  s.encoding = first.summary.encoding;
  const RecordCallback onRecord = [&](const Record& rec) { tab.record(rec, lines.emplace_back()); };
  ExportStream stream(s, onRecord);
  if (stream.feed(bytes)) stream.finish();
  if (lines.size() != first.plain.size()) finding("the tab-delimited writer saw other records");
  if (tab.leftOut()) finding("a record holds a tag that its export's tags lack");
  for (const std::string& line : lines) {
    if (!line.ends_with("\r\n")) finding("a tab-delimited record without its CR LF");
    if (line.find_first_of("\r\n") != line.size() - 2)
      finding("a tab-delimited value with a line end");
    all += line;
  }
  return all;
}

}  // namespace
}  // namespace tav::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tav::fuzz;
  FuzzedDataProvider input(data, size);
  std::vector<std::size_t> cuts(input.ConsumeIntegralInRange<std::size_t>(0, 8));
  for (std::size_t& cut : cuts) cut = input.ConsumeIntegralInRange<std::size_t>(0, 9);
  const std::string bytes = input.ConsumeRemainingBytesAsString();

  const Read whole = read(bytes, {});
  const Read pieces = read(bytes, cuts, true);
  if (pieces.plain != whole.plain || pieces.summary.records != whole.summary.records ||
      pieces.summary.warningCount != whole.summary.warningCount ||
      pieces.summary.status != whole.summary.status) {
    finding("reading depends on the chunks' cuts");
  }
  if (whole.summary.status != tav::ExportFileStatus::kRead) return 0;
  if (whole.summary.records != whole.plain.size())
    finding("a record count that is not the records given");
  // Tab-delimited, then plain text: every value is still there.
  const Read tab = read(checkTabLines(bytes, whole), {});
  const Read tabThenPlain = read(joined(tab.plain), {});
  if (tabThenPlain.values != whole.values) finding("tab-delimited then plain text lost values");

  // Plain text once written reads back into records that write the same bytes again.
  const std::string first = joined(whole.plain);
  const Read again = read(first, {});
  const std::string second = joined(again.plain);
  const Read third = read(second, {});
  if (joined(third.plain) != second) finding("plain text written twice differs");
  // A tag that stood twice in a record of the input stands twice in the output too
  // (every value is kept), and the reader says so; it has nothing else to say.
  for (const tav::ReadWarning& w : third.summary.warnings) {
    if (w.message.find("stands twice in the record") == std::string::npos)
      finding("plain text written by the writer reads with warnings");
  }
  return 0;
}
