// The program's arguments as UTF-8 text, whatever the system hands over.
#pragma once

#include <string>
#include <vector>

namespace tav {

// The words after the program's name. POSIX systems pass argv through, bytes as they
// are; Windows reads the command line the process was started with in UTF-16 (argv
// holds it in the ANSI code page, which cannot spell most names) and splits it by the
// run-time's rules, each word as UTF-8.
std::vector<std::string> procArguments(int argc, char** argv);

}  // namespace tav
