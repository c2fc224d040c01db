// Where an output goes, chosen by what its name reaches: a file on a disk is replaced
// whole, a stream (a terminal, a FIFO, a device such as /dev/null) is written in place.
#pragma once

#include <string>
#include <string_view>

#include "base/file_io.h"
#include "base/owned_file.h"
#include "base/staged_output.h"

namespace tav {

// The name that stands for the standard output stream.
inline constexpr std::string_view kStandardOutputName = "-";

enum class OutputKind : std::uint8_t {
  kStandardOutput,  // "-"
  kStream,          // an existing character device, FIFO or socket: opened and written
  kFile,            // a file on a disk, or a new name: staged and renamed (StagedOutput)
  kRefused,         // a folder, a block device or anything else: never written
};

// The kind of output the name asks for, as the name stands now.
OutputKind outputKindOf(std::string_view name);
// Why a kRefused output cannot be written: "is a folder", "is a block device", ...
std::string_view outputRefusal(std::string_view name);

// One output of any kind. A file is replaced only at commit, as StagedOutput does; a
// stream is never replaced, created or emptied: the bytes go into it as they come, the
// way a program writes to its standard output. Move-only.
class OutputTarget {
 public:
  // Opens the output. False, with the file layer's code, when it cannot be: a refused
  // kind (5), a FIFO no process reads (5), a stream replaced by a file meanwhile (5),
  // or whatever StagedOutput::open reports.
  bool open(std::string_view name);
  // Appends the bytes; false, with the code, when not all could be written.
  bool write(std::string_view bytes);
  // A file takes its name (StagedOutput::commit); a stream is closed. False, with the
  // code, when that failed.
  bool commit();
  OutputKind kind() const { return kind_; }

 private:
  OutputKind kind_ = OutputKind::kRefused;
  StagedOutput file_;
  OwnedFile stream_;
};

}  // namespace tav
