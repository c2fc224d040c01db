// The process-wide settings record: made by the start sequence, released at the end.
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

// The record of this run. Where no start sequence made it (unit tests, fuzz targets,
// or after settingsRelease()), the first use makes it with every default, as
// settingsInit() would.
Settings& settings();
// Makes the record anew with every default: its start state.
void settingsInit();
// Drops the record; closing what it owns is the caller's business before this.
void settingsRelease();

}  // namespace tav
