// Reading one export from its bytes: its lines decoded, its format found from the first
// one, its records handed out one at a time, and a summary for the report. No file I/O:
// the bytes come from the caller (export_file.h reads them from a file).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "records/export_reader.h"
#include "records/export_text.h"
#include "records/scopus_csv.h"

namespace tav {

enum class ExportFileStatus : std::uint8_t {
  kRead,       // the export was read (warnings may say what was odd)
  kFileError,  // the file could not be opened or read: see fsCode / fsOsCode
  kNotExport,  // the content is no export: see looks
  kNoMemory,   // the memory ran out while line `line` was read
};

// What reading one export found: the stream fills in the format, counts, tags and
// warnings, readExportFile the outcome of the file's own reading.
struct ExportFileSummary {
  ExportFileStatus status = ExportFileStatus::kRead;
  int fsCode = 0;          // kFileError: the file layer's code (fsError)
  int fsOsCode = 0;        // kFileError: the native number (fsOsError)
  std::string_view looks;  // kNotExport: what the file looks like (see sniffExport)
  std::uint64_t line = 0;  // kNoMemory: the 1-based line being read
  ExportFormat format = ExportFormat::kNone;
  TextEncoding encoding = TextEncoding::kUtf8;
  std::uint64_t records = 0;
  std::uint64_t recordsWithoutUt = 0;
  std::uint64_t recordsWithCr = 0;
  std::vector<std::string> tags;  // see ExportReader::tags
  std::vector<ReadWarning> warnings;
  std::uint64_t warningCount = 0;
};

// Reads one export from its bytes, fed in chunks of any size: decodes them in the
// summary's encoding (which the caller has set), looks at the first line to choose the
// format and its reader, and hands each record to onRecord. readExportFile drives it from
// a file; tests and fuzzing drive it from memory. The summary and the callback must
// outlive it.
class ExportStream {
 public:
  ExportStream(ExportFileSummary& s, const RecordCallback& onRecord);
  ExportStream(const ExportStream&) = delete;
  ExportStream& operator=(const ExportStream&) = delete;

  // Takes the next chunk; false once the first line proved the bytes no export (the
  // summary then says kNotExport and what they look like).
  bool feed(std::string_view chunk);
  // The same for a caller that reads each chunk into the stream's own room (see
  // LineDecoder::space): room for n bytes, then commit(m) for the m read there.
  std::span<char> space(std::size_t n);
  bool commit(std::size_t n);
  // The bytes ended: completes the summary (kNotExport "empty" when there was no line).
  void finish();
  // The 1-based number of the last line handed to the reader.
  std::uint64_t lineNumber() const { return decoder_.lineNumber(); }

 private:
  // The reader of each format. Every one takes the decoded lines and tells what it read
  // through the same members, so that the stream drives them all alike: a reader of
  // another format joins the list and sniff's choice, and nothing else.
  using FormatReader = std::variant<ExportReader, ScopusCsvReader>;

  bool took();
  bool drain();
  // The reader's record may refer to the decoder's lines: it copies them before they move.
  void detach();
  bool sniff(std::string_view firstLine);
  void count(const Record& r);

  ExportFileSummary& s_;
  LineDecoder decoder_;
  const RecordCallback& onRecord_;
  ExportFormat format_ = ExportFormat::kNone;
  std::optional<FormatReader> reader_;  // once the first line has chosen the format
};

}  // namespace tav
