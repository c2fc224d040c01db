// Reading one export file through the file layer, a chunk at a time.
#include "records/export_file.h"

#include <algorithm>
#include <new>
#include <optional>
#include <span>

#include "base/export_format.h"
#include "base/file_io.h"
#include "base/file_kind.h"
#include "base/owned_file.h"

namespace tav {
namespace {

constexpr std::uint32_t kChunk = 1u << 16;

// One export file, closed when the reading ends whichever way: read from the disk, or
// from the spool when it is a stream that cannot be read twice.
class InputFile {
 public:
  InputFile(std::string_view name, InputSpool& spool) {
    kept_ = spool.find(name);
    if (kept_ != nullptr) return;
    const bool standardInput = name == kStandardInputName;
    file_ = OwnedFile(standardInput ? kStandardInput : fsOpen(name, OPEN_READ));
    if (!file_.isOpen()) {
      code_ = fsError();
      return;
    }
    if (standardInput || fsHandleKind(file_.get()) != FsKind::kRegular) {
      kept_ = spool.take(name, file_.get());
      if (kept_ == nullptr) code_ = fsError();
    }
    if (standardInput) file_.release();  // the process's, not this reader's, to close
  }

  bool open() const { return code_ == 0 && (kept_ != nullptr || file_.isOpen()); }
  // The file layer's code of the last step, 0 when it succeeded.
  int code() const { return kept_ != nullptr ? code_ : fsError(); }
  // Reads the next bytes into `into`, a chunk at most; 0 at the end or on failure (then
  // fsError() != 0).
  std::size_t read(std::span<char> into) {
    if (kept_ != nullptr) {
      const std::size_t n = std::min(into.size(), kept_->size() - at_);
      std::copy_n(kept_->data() + at_, n, into.data());
      at_ += n;
      return n;
    }
    const auto count = static_cast<std::uint32_t>(std::min<std::size_t>(into.size(), kChunk));
    return fsRead(file_.get(), into.data(), count);
  }
  // Reads the next chunk into buf; false at the end or on failure.
  bool next(std::string& buf) {
    buf.resize(kChunk);
    buf.resize(read(buf));
    return !buf.empty();
  }
  bool rewind() {
    if (kept_ != nullptr) {
      at_ = 0;
      return true;
    }
    return fsSeek(file_.get(), 0, kSeekStart) == 0 && fsError() == 0;
  }

 private:
  static constexpr FileHandle kStandardInput = 0;
  OwnedFile file_;  // only read: a failing close loses nothing
  const std::string* kept_ = nullptr;
  std::size_t at_ = 0;
  int code_ = 0;  // of the open or the spooling
};

bool failed(ExportFileSummary& s, const InputFile& in) {
  if (in.code() == 0) return false;
  s.status = ExportFileStatus::kFileError;
  s.fsCode = fsError();
  s.fsOsCode = fsOsError();
  return true;
}

// The encoding of a file whose first chunk is `first`: from its start, else from a read
// of the whole file (which leaves the file at its start again).
bool findEncoding(InputFile& in, std::string& first, ExportFileSummary& s) {
  if (exportEncodingFromStart(first, s.encoding)) return true;
  Utf8Check check;
  std::string_view start = std::string_view(first).substr(exportStrayMark(first));
  // The header line of plain text may hold a byte of another code page (the default
  // run's own record file has its trade mark sign as 0x99): the record lines decide.
  if (start.starts_with("FN")) start = start.substr(std::min(start.find('\n'), start.size()));
  check.feed(start);
  std::string buf;
  // The first invalid byte decides: the rest need not be read.
  while (!check.sawInvalid() && in.next(buf)) check.feed(buf);
  if (failed(s, in)) return false;
  s.encoding = exportEncodingFromCheck(check.finish());
  if (!in.rewind()) {
    failed(s, in);
    return false;
  }
  in.next(first);
  return !failed(s, in);
}

}  // namespace

ExportFileSummary readExportFile(std::string_view name, const RecordCallback& onRecord) {
  InputSpool once;
  return readExportFile(name, onRecord, once);
}

ExportFileSummary readExportFile(std::string_view name, const RecordCallback& onRecord,
                                 InputSpool& spool) {
  ExportFileSummary s;
  InputFile in(name, spool);
  if (!in.open()) {
    failed(s, in);
    return s;
  }
  std::string chunk;
  if (!in.next(chunk)) {
    // No byte at all: the stream says what it says of any text without a line.
    if (!failed(s, in)) ExportStream(s, onRecord).finish();
    return s;
  }
  if (!findEncoding(in, chunk, s)) return s;
  std::optional<ExportStream> lines;
  try {
    lines.emplace(s, onRecord);
    if (!lines->feed(chunk)) return s;
    // The first chunk was read apart, to find the encoding; the others go straight into
    // the stream's text.
    while (const std::size_t n = in.read(lines->space(kChunk))) {
      if (!lines->commit(n)) return s;
    }
    if (failed(s, in)) return s;
    lines->finish();
  } catch (const std::bad_alloc&) {
    s.status = ExportFileStatus::kNoMemory;
    s.line = (lines ? lines->lineNumber() : 0) + 1;
  }
  return s;
}

ExportFileStart exportFileStart(std::string_view name, InputSpool& spool) {
  ExportFileStart start;
  InputFile in(name, spool);
  std::string chunk;
  if (!in.open() || !in.next(chunk)) return start;
  TextEncoding encoding = TextEncoding::kUtf8;
  exportEncodingFromStart(chunk, encoding);
  LineDecoder decoder(encoding);
  decoder.feed(chunk);
  std::string_view line;
  bool whole = decoder.nextLine(line);
  if (!whole && !in.next(chunk)) {
    // The chunk was the whole file: its one line ends there.
    decoder.finish();
    whole = decoder.nextLine(line);
  }
  if (!whole) line = decoder.pending();
  start.format = sniffExport(line).format;
  if (start.format != ExportFormat::kTabDelimited) return start;
  // A tag cut by the chunk's end would be taken for a tag of its own.
  if (!whole) line = line.substr(0, std::min(line.rfind('\t'), line.size()));
  ExportReader tagLine(start.format, {});
  tagLine.line(line, 1);
  start.tags = tagLine.tags();
  return start;
}

}  // namespace tav
