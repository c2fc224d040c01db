// Test helper: whole files written and read through the file layer, so that a test or fuzz
// target sees them whichever backend keeps them (the host's disk or memory).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/file_io.h"

namespace tav {

// Makes the named file (or empties it) with the bytes as its whole content. False when it
// cannot be created or not every byte is written.
inline bool layerWriteFile(std::string_view name, std::string_view bytes) {
  const FileHandle h = fsCreate(name, ATTR_NORMAL);
  if (h == kNoFile) return false;
  const bool whole =
      fsWrite(h, bytes.data(), static_cast<std::uint32_t>(bytes.size())) == bytes.size();
  fsClose(h);
  return whole;
}

// The whole content of the named file; nothing when it cannot be opened.
inline std::optional<std::string> layerReadFile(std::string_view name) {
  const FileHandle h = fsOpen(name, OPEN_READ);
  if (h == kNoFile) return std::nullopt;
  std::string out;
  char buf[4096];
  while (const std::uint32_t n = fsRead(h, buf, sizeof buf)) out.append(buf, n);
  fsClose(h);
  return out;
}

}  // namespace tav
