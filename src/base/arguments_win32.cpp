// The program's arguments on Windows: the UTF-16 command line, split as the run-time
// splits it, so that a name in any script arrives whole.
#include <windows.h>

#include "base/arguments.h"
#include "base/system_text.h"

namespace tav {

std::vector<std::string> procArguments(int /*argc*/, char** /*argv*/) {
  const wchar_t* line = ::GetCommandLineW();
  if (line == nullptr) return {};
  const std::wstring_view wide(line);
  std::vector<std::string> words =
      sysCommandWords(sysNameUtf8(std::u16string(wide.begin(), wide.end())));
  words.erase(words.begin());  // the program's own name
  return words;
}

}  // namespace tav
