// Prints the program's intro texts, one a line, so that the terminal check compares the
// screen with the program's own definition rather than a copy of it.
#include <cstdio>

#include "convert/tavrin.h"

int main() {
  for (const std::string_view line : tav::kIntroLines) {
    std::printf("%.*s\n", static_cast<int>(line.size()), line.data());
  }
  return 0;
}
