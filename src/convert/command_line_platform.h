// The parts of the usage text that differ from system to system: the keys, how the
// program takes its keys and shows its screen away from a terminal or console, and the
// exit codes that only one system has. Each system's command_line_*.cpp defines them.
#pragma once

#include <span>
#include <string_view>

namespace tav {

// One exit code and what it means in the usage text.
struct ExitCodeUse {
  int code;
  std::string_view meaning;  // continuation lines start with a newline
};

// The "Keys:" heading and its lines, each ending in a newline.
std::string_view cmdSystemKeys();

// The exit codes of this system alone, listed after those of every system.
std::span<const ExitCodeUse> cmdSystemExitCodes();

}  // namespace tav
