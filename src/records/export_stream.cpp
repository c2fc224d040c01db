// Reading one export from its bytes, a chunk at a time.
#include "records/export_stream.h"

#include <memory>

#include "base/text.h"

namespace tav {
namespace {

void notExport(ExportFileSummary& s, std::string_view looks) {
  s.status = ExportFileStatus::kNotExport;
  s.looks = looks;
}

}  // namespace

ExportStream::ExportStream(ExportFileSummary& s, const RecordCallback& onRecord)
    : s_(s), decoder_(s.encoding), onRecord_(onRecord) {}

ExportStream::~ExportStream() = default;

bool ExportStream::feed(std::string_view chunk) {
  decoder_.feed(chunk);
  if (!drain()) return false;
  if (!reader_ && !csv_ && decoder_.pending().size() >= kExportFirstLineLimit) {
    // A first line this long holds no tags; judge it by its start.
    return sniff(decoder_.pending());
  }
  return true;
}

void ExportStream::finish() {
  decoder_.finish();
  if (!drain()) return;
  // Both readers end alike and tell the same things of what they read.
  const auto summarize = [this](auto& reader, ExportFormat format) {
    reader.finish(decoder_.lineNumber());
    s_.format = format;
    s_.records = reader.records();
    s_.tags = reader.tags();
    s_.warnings = reader.warnings();
    s_.warningCount = reader.warningCount();
  };
  if (csv_) {
    summarize(*csv_, ExportFormat::kScopusCsv);
  } else if (reader_) {
    summarize(*reader_, reader_->format());
  } else {
    notExport(s_, "empty");
  }
}

bool ExportStream::drain() {
  std::string_view line;
  while (decoder_.nextLine(line)) {
    if (!reader_ && !csv_ && !sniff(line)) return false;
    if (csv_) {
      csv_->line(line, decoder_.lineNumber(), decoder_.atEnd());
    } else {
      reader_->line(line, decoder_.lineNumber(), decoder_.atEnd());
    }
  }
  return true;
}

bool ExportStream::sniff(std::string_view firstLine) {
  const SniffResult r = sniffExport(firstLine);
  if (r.format == ExportFormat::kNone) {
    notExport(s_, r.looks);
    return false;
  }
  if (r.format == ExportFormat::kScopusCsv) {
    csv_ = std::make_unique<ScopusCsvReader>([this](const Record& rec) { count(rec); });
    return true;
  }
  reader_ = std::make_unique<ExportReader>(r.format, [this](const Record& rec) { count(rec); });
  return true;
}

void ExportStream::count(const Record& r) {
  RecordField f{};
  if (!r.find("UT", f) || textTrimBoth(f.text).empty()) ++s_.recordsWithoutUt;
  if (r.find("CR", f)) ++s_.recordsWithCr;
  if (onRecord_) onRecord_(r);
}

}  // namespace tav
