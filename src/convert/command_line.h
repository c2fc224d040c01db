// The program's command line: no word runs the conversion, a few options answer and end,
// and the others choose the complete-records mode.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "records/records_run.h"

namespace tav {

// What the words after the program's name ask for.
struct CommandAnswer {
  // True only for an empty command line: the conversion runs exactly as without options.
  bool convert = false;
  // The exit code when the conversion does not run: 0 for an option that answered,
  // kExitUsage for a command line that was not understood.
  int exitCode = 0;
  std::string out;  // for the standard output stream: the usage or version text
  std::string err;  // for the standard error stream: the one-line complaint
  // Set when the words choose the complete-records mode: what it is to do.
  std::optional<RecordsRequest> records;
};

// Exit code of a command line that was not understood; nothing else was done.
inline constexpr int kExitUsage = 2;

// An empty command line converts. When any word is --help, -h or --version, every word
// must be one of them and the first decides: --help and -h give the usage text,
// --version the name and version. Otherwise the words choose the complete-records mode:
//   --plain | --tab | --check   the mode (at most one); none means --plain
//   -o FILE                     the output (not with --check); "-" is standard output
//   --keep-duplicates           write every record
//   any word not starting with "-", or "-" (standard input)   an export to read
// With no export, data.txt is read. The output is records.txt (--plain) or
// records-tab.txt (--tab) in the current folder; when exports are given without any
// option it is records.txt beside the first of them. A word that fits none of this is
// refused with a line naming it (control bytes shown as \xNN, so that a stray escape
// sequence cannot reach the terminal) and pointing to --help.
CommandAnswer cmdDecide(std::span<const std::string_view> words);

// Replaces each input that holds * or ? by the files that match it in its folder, in
// name order (one that matches nothing stays, so that the report names it). For hosts
// whose shell leaves the wildcards to the program.
void cmdExpandInputs(std::vector<std::string>& inputs);

// The usage text: what the program reads and writes, its keys and its exit codes.
std::string cmdUsage();

// "tavrin" and the version of the build, as one line.
std::string cmdVersion();

}  // namespace tav
