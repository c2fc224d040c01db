// Test helper: what an independent table reader (the distribution's dbfread module, driven by
// tests/dbf_reader_check.py) sees in a table file.
#pragma once

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace tav {

inline constexpr const char* kDbfReaderPython = "/usr/bin/python3";

// Whether the reader is installed; tests skip with a message when it is not.
inline bool dbfReaderAvailable() {
  const std::string probe = std::string(kDbfReaderPython) + " -c 'import dbfread' >/dev/null 2>&1";
  return std::system(probe.c_str()) == 0;
}

// The reader's canonical view of the table (see tests/dbf_reader_check.py), written
// through the scratch file `out`; on a reader failure its message instead.
inline std::string dbfReaderView(const std::string& table, const std::string& out) {
  const std::string cmd = std::string(kDbfReaderPython) +
                          " " TAVRIN_SOURCE_DIR "/tests/dbf_reader_check.py '" + table + "' > '" +
                          out + "' 2>&1";
  const int status = std::system(cmd.c_str());
  std::ifstream in(out, std::ios::binary);
  std::string view{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return status == 0 ? view : "reader failed: " + view;
}

}  // namespace tav
