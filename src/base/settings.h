// The settings record: made by the start sequence, released at the end.
#pragma once

#include <string>

#include "base/owned_file.h"

namespace tav {

// One output target of line output: its setting and, for files, the open file.
struct OutputFile {
  std::string name;  // stored exactly while a handle is open
  OwnedFile file;
  bool writeFailed = false;  // a short write was reported once; later ones are not
};

struct Settings {
  // Line output.
  bool console = true;       // 17
  bool alternate = false;    // 18
  OutputFile alternateFile;  // 19
  bool eofMark = true;       // closing the alternate file first writes 0x1A

  // Names.
  bool defaultExtensions = true;
  std::string defaultDirectory;
  std::string searchPath;  // list separated by ';'

  // Console.
  std::string colour = "W/N,N/W,N/N,N/N,N/W";
  bool cancel = true;
  int eventMask = 128;
  int typeahead = 50;
  bool exclusive = true;
};

// The settings of this run, a member of the base layer's record (base_state.h): made
// with every default by the run's start, dropped by its end.
Settings& settings();

}  // namespace tav
