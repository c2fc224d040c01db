// Reading one export file through the file layer: its encoding and format found from its
// content, its records handed out one at a time, and a summary for the report.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/input_spool.h"
#include "records/export_stream.h"

namespace tav {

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

// What the first line of an export file shows, read from its first chunk alone: its
// format (see sniffExport; kNone also when it cannot be read, and readExportFile then
// says why) and, for a tab-delimited export, the tags of its tag line as its reader takes
// them (see ExportReader::tags). A tag line the chunk cuts gives the tags before the cut.
struct ExportFileStart {
  ExportFormat format = ExportFormat::kNone;
  std::vector<std::string> tags;
};
ExportFileStart exportFileStart(std::string_view name, InputSpool& spool);

}  // namespace tav
