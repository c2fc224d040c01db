// Where the tests find the built program and the sources, as the build says.
#include "tests/test_paths.h"

namespace tav {

const char* const kTestProgram = TAVRIN_BINARY;
const char* const kTestSourceDir = TAVRIN_SOURCE_DIR;
const char* const kTestPauseHook = TAVRIN_PAUSE_HOOK;

}  // namespace tav
