// The rewrite of data.txt, tab-separated, to data2.txt, comma/quote delimited.
#pragma once

#include <string>
#include <vector>

#include "base/call_stack.h"

namespace tav {

// What the start of data.txt says about reading it.
struct DataFileLayout {
  // The rewrite reads the export through the decoder (UTF-16, or Mac line ends, or not
  // yet ruled out); false: byte for byte.
  bool decode = false;
  // The import's field-name list that the tag line chooses; empty: every field in order.
  std::vector<std::string> fields;
};

// data.txt to data2.txt in 300-byte pieces, of the decoded export when the start of
// data.txt asks for it; returns what that start says. A failure to open data.txt, to make
// data2.txt empty and new, or to read or write them raises a run-time error that offers
// Retry and Quit: the stage never returns with data2.txt short of the export or left
// from before.
DataFileLayout rewriteDataFile(CallFrame& proc);

}  // namespace tav
