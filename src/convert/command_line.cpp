// The program's command line: the options, the usage text and the version line.
#include "convert/command_line.h"

#include <array>
#include <cstdio>

#include "convert/command_line_platform.h"

namespace tav {
namespace {

// Set by the build from the one version of the project.
constexpr std::string_view kVersion = TAVRIN_VERSION;

// The exit codes of every system; the usage text lists them in this order, then the
// system's own.
constexpr std::array kExitCodes = {
    ExitCodeUse{0,
                "the conversion ended, data.txt was missing, the run was cancelled\n"
                "with a key, or an option answered"},
    ExitCodeUse{1,
                "Quit was chosen in an error alert, or standard input ended while\n"
                "an alert or the first prompt waited (a line or report goes to\n"
                "standard error), the run-time failed (also logged in qv_out.log),\n"
                "or this text could not be written"},
    ExitCodeUse{kExitUsage, "the command line was not understood; nothing was done"},
};

constexpr std::string_view kUsageHead =
    "Usage: tavrin [--help | --version]\n"
    "\n"
    "Run without arguments in the folder that holds data.txt, an export saved\n"
    "with the \"fast save\" option of the Web of Science service in its\n"
    "tab-delimited Windows format. The program says what it does, waits for a\n"
    "key and then converts, writing into the same folder:\n"
    "  wos.txt                          the records in the plain-text record format\n"
    "  ti.txt, so.txt, au.txt           titles, sources, author strings, one a line\n"
    "  data2.txt, temp.dbf, tavrin.dbf  intermediate files, left in place\n"
    "Every run writes them all anew; data.txt is only read.\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this text and end\n"
    "  --version      show the name and version and end\n"
    "\n"
    "\n";

// Continuation lines of a meaning, indented under its first line.
void appendIndented(std::string& out, std::string_view text, std::string_view indent) {
  for (const char c : text) {
    out += c;
    if (c == '\n') out += indent;
  }
}

// The word as it may safely be shown on a terminal: control bytes as \xNN.
std::string shownWord(std::string_view word) {
  std::string out;
  for (const char c : word) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

void appendExitCode(std::string& out, const ExitCodeUse& use) {
  std::string line = "  " + std::to_string(use.code);
  line.resize(6, ' ');
  out += line;
  appendIndented(out, use.meaning, "      ");
  out += '\n';
}

}  // namespace

std::string cmdUsage() {
  std::string out(kUsageHead);
  out += cmdSystemKeys();
  out += "\nExit codes:\n";
  for (const ExitCodeUse& use : kExitCodes) appendExitCode(out, use);
  for (const ExitCodeUse& use : cmdSystemExitCodes()) appendExitCode(out, use);
  return out;
}

std::string cmdVersion() { return "tavrin " + std::string(kVersion) + "\n"; }

CommandAnswer cmdDecide(std::span<const std::string_view> words) {
  CommandAnswer answer;
  if (words.empty()) {
    answer.convert = true;
    return answer;
  }
  for (const std::string_view word : words) {
    if (word != "--help" && word != "-h" && word != "--version") {
      answer.exitCode = kExitUsage;
      answer.err =
          "tavrin: unknown argument '" + shownWord(word) + "'; 'tavrin --help' shows the usage\n";
      return answer;
    }
  }
  answer.out = words.front() == "--version" ? cmdVersion() : cmdUsage();
  return answer;
}

}  // namespace tav
