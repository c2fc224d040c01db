// Reading one export file through the file layer: its encoding and format found from its
// content, its records handed out one at a time, and a summary for the report.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/input_spool.h"
#include "records/export_reader.h"
#include "records/export_text.h"

namespace tav {

enum class ExportFileStatus : std::uint8_t {
  kRead,       // the export was read (warnings may say what was odd)
  kFileError,  // the file could not be opened or read: see fsCode / fsOsCode
  kNotExport,  // the content is no export: see looks
  kNoMemory,   // the memory ran out while line `line` was read
};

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
// format, and hands each record to onRecord. readExportFile drives it from a file; tests
// and fuzzing drive it from memory. The summary and the callback must outlive it.
class ExportStream {
 public:
  ExportStream(ExportFileSummary& s, const RecordCallback& onRecord);
  ~ExportStream();
  ExportStream(const ExportStream&) = delete;
  ExportStream& operator=(const ExportStream&) = delete;

  // Takes the next chunk; false once the first line proved the bytes no export (the
  // summary then says kNotExport and what they look like).
  bool feed(std::string_view chunk);
  // The bytes ended: completes the summary (kNotExport "empty" when there was no line).
  void finish();
  // The 1-based number of the last line handed to the reader.
  std::uint64_t lineNumber() const { return decoder_.lineNumber(); }

 private:
  bool drain();
  bool sniff(std::string_view firstLine);
  void count(const Record& r);

  ExportFileSummary& s_;
  LineDecoder decoder_;
  const RecordCallback& onRecord_;
  std::unique_ptr<ExportReader> reader_;
};

// The report's name of a format: "tab-delimited" or "plain text".
std::string_view exportFormatName(ExportFormat f);

// Reads the export file `name` and hands each record to onRecord (which may be empty, to
// learn the tags and counts alone). A file whose start chooses no encoding is read twice:
// once to learn whether it is all valid UTF-8, once to decode it. Holds at most a chunk
// of the file, the current line and one record. Records given before a read error stay
// given: a caller that must write nothing on failure waits for the summary. Memory that
// runs out (a line too long for it, here or in onRecord) is kNoMemory, not an exception.
ExportFileSummary readExportFile(std::string_view name, const RecordCallback& onRecord);
// The same, for a caller that reads its inputs more than once: a name that reaches a
// stream (standard input as "-", a pipe, a FIFO, a character device) is read to its end
// into the spool at its first reading, and every reading takes the bytes from there.
ExportFileSummary readExportFile(std::string_view name, const RecordCallback& onRecord,
                                 InputSpool& spool);

}  // namespace tav
