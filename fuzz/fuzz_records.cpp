// Fuzz target: both export readers and both writers. Reading must not depend on how the
// bytes are cut into chunks (the input's first bytes choose the cuts); plain text written
// from what was read must read back into the same records, and writing those again must
// give the same bytes; the tab-delimited layout must hold one line per record with values.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/harness.h"
#include "records/export_file.h"
#include "records/export_writer.h"

namespace tav::fuzz {
namespace {

struct Read {
  ExportFileSummary summary;
  std::vector<std::string> plain;  // each record written as plain text
  std::vector<std::string> tags;
};

TextEncoding encodingOf(std::string_view bytes) {
  TextEncoding e = TextEncoding::kUtf8;
  if (textEncodingFromStart(bytes, e)) return e;
  Utf8Check check;
  check.feed(bytes.substr(textStrayMark(bytes)));
  return textEncodingFromCheck(check.finish());
}

// Reads the bytes, cut after each of `cuts` bytes, the rest in one chunk.
Read read(std::string_view bytes, const std::vector<std::size_t>& cuts) {
  Read r;
  r.summary.encoding = encodingOf(bytes);
  PlainWriter plain;
  const RecordCallback onRecord = [&](const Record& rec) {
    plain.record(rec, r.plain.emplace_back());
  };
  ExportStream stream(r.summary, onRecord);
  std::size_t at = 0;
  for (std::size_t cut : cuts) {
    const std::size_t n = std::min(cut, bytes.size() - at);
    if (!stream.feed(bytes.substr(at, n))) return r;
    at += n;
  }
  if (stream.feed(bytes.substr(at))) stream.finish();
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
// the first reading.
void checkTabLines(std::string_view bytes, const Read& first) {
  TagCollector tags;
  tags.add(first.summary.tags);
  TabWriter tab(tags.ordered());
  std::vector<std::string> lines;
  ExportFileSummary s;
  s.encoding = first.summary.encoding;
  const RecordCallback onRecord = [&](const Record& rec) { tab.record(rec, lines.emplace_back()); };
  ExportStream stream(s, onRecord);
  if (stream.feed(bytes)) stream.finish();
  if (lines.size() != first.plain.size()) finding("the tab-delimited writer saw other records");
  for (const std::string& line : lines) {
    if (!line.ends_with("\r\n")) finding("a tab-delimited record without its CR LF");
    if (line.find_first_of("\r\n") != line.size() - 2)
      finding("a tab-delimited value with a line end");
  }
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
  const Read pieces = read(bytes, cuts);
  if (pieces.plain != whole.plain || pieces.summary.records != whole.summary.records ||
      pieces.summary.warningCount != whole.summary.warningCount ||
      pieces.summary.status != whole.summary.status) {
    finding("reading depends on the chunks' cuts");
  }
  if (whole.summary.status != tav::ExportFileStatus::kRead) return 0;
  if (whole.summary.records != whole.plain.size())
    finding("a record count that is not the records given");
  checkTabLines(bytes, whole);

  // Plain text once written reads back into records that write the same bytes again.
  const std::string first = joined(whole.plain);
  const Read again = read(first, {});
  const std::string second = joined(again.plain);
  const Read third = read(second, {});
  if (joined(third.plain) != second) finding("plain text written twice differs");
  if (third.summary.warningCount != 0)
    finding("plain text written by the writer reads with warnings");
  return 0;
}
