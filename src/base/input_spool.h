// Inputs that cannot be read twice (standard input, a pipe, a FIFO, a character device),
// read once and kept, so that every later reading of the same name gets the same bytes.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_io.h"

namespace tav {

// The input name that stands for the standard input stream.
inline constexpr std::string_view kStandardInputName = "-";

// The bytes of the stream inputs a run has read, by name, held in memory (a run that
// reads its input from a pipe holds that input whole). Owned by the run that reads;
// nothing is kept anywhere else.
class InputSpool {
 public:
  // The bytes kept for the name; nullptr when none are.
  const std::string* find(std::string_view name) const;
  // Reads the handle to its end and keeps the bytes under the name; nullptr, with the
  // file layer's code, when a read failed (nothing is kept then).
  const std::string* take(std::string_view name, FileHandle h);

 private:
  struct Kept {
    std::string name;
    std::string bytes;
  };
  // Each entry on the heap, so that a view of its bytes outlives later entries.
  std::vector<std::unique_ptr<Kept>> kept_;
};

}  // namespace tav
