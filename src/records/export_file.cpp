// Reading one export file through the file layer, a chunk at a time.
#include "records/export_file.h"

#include <memory>

#include "base/file_io.h"
#include "base/owned_file.h"
#include "base/text.h"

namespace tav {
namespace {

constexpr std::uint32_t kChunk = 1u << 16;

// One open export file, closed when the reading ends whichever way.
class InputFile {
 public:
  explicit InputFile(std::string_view name) : file_(fsOpen(name, OPEN_READ)) {}

  bool open() const { return file_.isOpen(); }
  // Reads the next chunk into buf; false at the end or on failure (then fsError() != 0).
  bool next(std::string& buf) {
    buf.resize(kChunk);
    const std::uint32_t n = fsRead(file_.get(), buf.data(), kChunk);
    buf.resize(n);
    return n > 0;
  }
  bool rewind() { return fsSeek(file_.get(), 0, kSeekStart) == 0 && fsError() == 0; }

 private:
  OwnedFile file_;  // only read: a failing close loses nothing
};

bool failed(ExportFileSummary& s) {
  if (fsError() == 0) return false;
  s.status = ExportFileStatus::kFileError;
  s.fsCode = fsError();
  s.fsOsCode = fsOsError();
  return true;
}

void notExport(ExportFileSummary& s, std::string_view looks) {
  s.status = ExportFileStatus::kNotExport;
  s.looks = looks;
}

// The encoding of a file whose first chunk is `first`: from its start, else from a read
// of the whole file (which leaves the file at its start again).
bool findEncoding(InputFile& in, std::string& first, ExportFileSummary& s) {
  if (textEncodingFromStart(first, s.encoding)) return true;
  Utf8Check check;
  check.feed(std::string_view(first).substr(textStrayMark(first)));
  std::string buf;
  // The first invalid byte decides: the rest need not be read.
  while (!check.sawInvalid() && in.next(buf)) check.feed(buf);
  if (failed(s)) return false;
  s.encoding = textEncodingFromCheck(check.finish());
  if (!in.rewind()) {
    failed(s);
    return false;
  }
  in.next(first);
  return !failed(s);
}

}  // namespace

// ===== The stream of one export =====

ExportStream::ExportStream(ExportFileSummary& s, const RecordCallback& onRecord)
    : s_(s), decoder_(s.encoding), onRecord_(onRecord) {}

ExportStream::~ExportStream() = default;

bool ExportStream::feed(std::string_view chunk) {
  decoder_.feed(chunk);
  if (!drain()) return false;
  if (!reader_ && !csv_ && decoder_.pending().size() >= kSniffBytes) {
    // A first line this long holds no tags; judge it by its start.
    return sniff(decoder_.pending());
  }
  return true;
}

void ExportStream::finish() {
  decoder_.finish();
  if (!drain()) return;
  if (csv_) {
    csv_->finish(decoder_.lineNumber());
    s_.format = ExportFormat::kScopusCsv;
    s_.records = csv_->records();
    s_.tags = csv_->tags();
    s_.warnings = csv_->warnings();
    s_.warningCount = csv_->warningCount();
    return;
  }
  if (!reader_) {
    notExport(s_, "empty");
    return;
  }
  reader_->finish(decoder_.lineNumber());
  s_.format = reader_->format();
  s_.records = reader_->records();
  s_.tags = reader_->tags();
  s_.warnings = reader_->warnings();
  s_.warningCount = reader_->warningCount();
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

std::string_view exportFormatName(ExportFormat f) {
  switch (f) {
    case ExportFormat::kTabDelimited:
      return "tab-delimited";
    case ExportFormat::kPlainText:
      return "plain text";
    case ExportFormat::kScopusCsv:
      return "Scopus CSV";
    case ExportFormat::kNone:
      break;
  }
  return "not an export";
}

ExportFileSummary readExportFile(std::string_view name, const RecordCallback& onRecord) {
  ExportFileSummary s;
  InputFile in(name);
  if (!in.open()) {
    failed(s);
    return s;
  }
  std::string chunk;
  if (!in.next(chunk)) {
    if (!failed(s)) notExport(s, "empty");
    return s;
  }
  if (!findEncoding(in, chunk, s)) return s;
  ExportStream lines(s, onRecord);
  do {
    if (!lines.feed(chunk)) return s;
  } while (in.next(chunk));
  if (failed(s)) return s;
  lines.finish();
  return s;
}

ExportFormat exportFileFormat(std::string_view name) {
  InputFile in(name);
  std::string chunk;
  if (!in.open() || !in.next(chunk)) return ExportFormat::kNone;
  TextEncoding encoding = TextEncoding::kUtf8;
  textEncodingFromStart(chunk, encoding);
  LineDecoder decoder(encoding);
  decoder.feed(chunk);
  std::string_view line;
  if (!decoder.nextLine(line)) line = decoder.pending();
  return sniffExport(line).format;
}

}  // namespace tav
