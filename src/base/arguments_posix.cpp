// The program's arguments on POSIX systems: argv's bytes, which name files as they are.
#include "base/arguments.h"

namespace tav {

std::vector<std::string> procArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

}  // namespace tav
