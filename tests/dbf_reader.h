// Test helper: what an independent table reader (the distribution's dbfread module, driven by
// tests/dbf_reader_check.py) sees in a table file.
#pragma once

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/test_paths.h"

namespace tav {

inline constexpr const char* kDbfReaderPython = "/usr/bin/python3";

// The reader's canonical view of the table (see tests/dbf_reader_check.py), written
// through the scratch file `out`. The test command installs the reader, so a missing
// reader is not a reason to skip: the view then says so, and every comparison with it
// fails with that message.
inline std::string dbfReaderView(const std::string& table, const std::string& out) {
  const std::string probe = std::string(kDbfReaderPython) + " -c 'import dbfread' >/dev/null 2>&1";
  if (std::system(probe.c_str()) != 0) {
    return std::string("reader missing: ") + kDbfReaderPython +
           " cannot import dbfread (Debian package python3-dbfread, which the test "
           "command installs)";
  }
  const std::string cmd = std::string(kDbfReaderPython) + " " + kTestSourceDir +
                          "/tests/dbf_reader_check.py '" + table + "' > '" + out + "' 2>&1";
  const int status = std::system(cmd.c_str());
  std::ifstream in(out, std::ios::binary);
  std::string view{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return status == 0 ? view : "reader failed: " + view;
}

}  // namespace tav
