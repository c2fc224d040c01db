// The program's command line: no word runs the conversion, a few options answer and end.
#pragma once

#include <span>
#include <string>
#include <string_view>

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
};

// Exit code of a command line that was not understood; nothing else was done.
inline constexpr int kExitUsage = 2;

// Every word must be one of the options; the first decides what the program does.
// --help and -h give the usage text, --version the name and version; any other word is
// refused with a line naming it (control bytes shown as \xNN, so that a stray escape
// sequence cannot reach the terminal) and pointing to --help.
CommandAnswer cmdDecide(std::span<const std::string_view> words);

// The usage text: what the program reads and writes, its keys and its exit codes.
std::string cmdUsage();

// "tavrin" and the version of the build, as one line.
std::string cmdVersion();

}  // namespace tav
