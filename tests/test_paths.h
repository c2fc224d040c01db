// Test helper: where the tests find the built program and the sources.
#pragma once

namespace tav {

// Full names, set by the build in test_paths.cpp alone: only that small file depends on
// where the checkout and the build folder live, so a second build folder or a fresh
// clone compiles every test from the cache.
extern const char* const kTestProgram;    // the built program
extern const char* const kTestSourceDir;  // the top of the sources
extern const char* const kTestPauseHook;  // tests/e2e/pause_at_size.cpp, built to preload

}  // namespace tav
