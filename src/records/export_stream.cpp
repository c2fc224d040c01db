// Reading one export from its bytes, a chunk at a time.
#include "records/export_stream.h"

#include <utility>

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

bool ExportStream::feed(std::string_view chunk) {
  detach();
  decoder_.feed(chunk);
  return took();
}

std::span<char> ExportStream::space(std::size_t n) {
  detach();
  return decoder_.space(n);
}

bool ExportStream::commit(std::size_t n) {
  decoder_.commit(n);
  return took();
}

// A chunk fed and one read into the room go on alike once the decoder has them.
bool ExportStream::took() {
  if (!drain()) return false;
  if (!reader_ && decoder_.pending().size() >= kExportFirstLineLimit) {
    // A first line this long holds no tags; judge it by its start.
    return sniff(decoder_.pending());
  }
  return true;
}

void ExportStream::finish() {
  detach();
  decoder_.finish();
  if (!drain()) return;
  if (!reader_) {
    notExport(s_, "empty");
    return;
  }
  std::visit(
      [this](auto& reader) {
        reader.finish(decoder_.lineNumber());
        s_.format = format_;
        s_.records = reader.records();
        s_.tags = reader.tags();
        s_.warnings = reader.warnings();
        s_.warningCount = reader.warningCount();
      },
      *reader_);
}

void ExportStream::detach() {
  if (reader_) std::visit([](auto& reader) { reader.detach(); }, *reader_);
}

bool ExportStream::drain() {
  std::string_view line;
  if (!reader_) {
    if (!decoder_.nextLine(line)) return true;
    if (!sniff(line)) return false;
    std::visit([&](auto& reader) { reader.line(line, decoder_.lineNumber(), decoder_.atEnd()); },
               *reader_);
  }
  // The reader is chosen once for the lines of the whole chunk, not once for each line;
  // a reader that takes runs of lines with a lead gets them at once.
  std::visit(
      [&](auto& reader) {
        for (;;) {
          if constexpr (requires { reader.takesContinuations(); }) {
            if (reader.takesContinuations() && decoder_.nextContinuationRun(line)) {
              reader.continuationRun(line);
              continue;
            }
          }
          if (!decoder_.nextLine(line)) return;
          reader.line(line, decoder_.lineNumber(), decoder_.atEnd());
        }
      },
      *reader_);
  return true;
}

bool ExportStream::sniff(std::string_view firstLine) {
  const SniffResult r = sniffExport(firstLine);
  if (r.format == ExportFormat::kNone) {
    notExport(s_, r.looks);
    return false;
  }
  RecordCallback counted = [this](const Record& rec) { count(rec); };
  if (r.format == ExportFormat::kScopusCsv) {
    reader_.emplace(std::in_place_type<ScopusCsvReader>, std::move(counted));
  } else {
    reader_.emplace(std::in_place_type<ExportReader>, r.format, std::move(counted));
    // A record of tab-delimited text is one line, read where it stands.
    if (r.format == ExportFormat::kTabDelimited) decoder_.takeLinesApart();
  }
  format_ = r.format;
  return true;
}

void ExportStream::count(const Record& r) {
  RecordField f{};
  if (!r.find("UT", f) || textTrimBoth(f.text).empty()) ++s_.recordsWithoutUt;
  if (r.find("CR", f)) ++s_.recordsWithCr;
  if (onRecord_) onRecord_(r);
}

}  // namespace tav
