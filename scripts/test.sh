#!/usr/bin/env bash
# The test command: builds everything and runs every test, as named, timed steps.
# Installs what a fresh Debian machine lacks (as root).
#
# Usage: test.sh [STEP...]   with no step named, all of them, in the order below.
# TAVRIN_CTEST_REGEX, when set, runs only the tests whose names match it.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/steps.sh

# To add a step: write a function step_NAME and put its line here, in the place where it
# should run.
STEPS=(
  "packages      install the compilers, libraries and tools that the steps use"
  "build         build the program, the unit tests and the benchmarks (build/)"
  "tests         run the unit and end-to-end tests"
  "sanitizers    the unit and end-to-end tests of tavrin_tests under ASan and UBSan (build-asan/)"
  "windows       cross-build the Windows program and its unit tests (build-win/)"
  "wine          the Windows unit tests, screens and conversions under wine"
  "setup         both set-up orders on fresh clones of the committed state"
  "fuzz          a short run of each fuzz target, with clang and the sanitizers (build-fuzz/)"
)

jobs=$(nproc)

step_packages() {
  bash scripts/install-missing.sh cmake ninja-build g++ ccache git libgtest-dev \
    g++-mingw-w64-x86-64 tmux strace python3 python3-dbfread clang libclang-rt-dev wine wine64
}

step_build() {
  steps_configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVRIN_TESTS=ON \
    -DTAVRIN_BENCHMARKS=ON -DTAVRIN_SANITIZE=OFF
  cmake --build build -j "$jobs"
}

step_tests() {
  local filter=()
  [[ -n ${TAVRIN_CTEST_REGEX:-} ]] && filter=(-R "$TAVRIN_CTEST_REGEX")
  # No test found is a failure: a build configured without tests must not pass.
  ctest --test-dir build --output-on-failure --no-tests=error -j "$jobs" "${filter[@]}"
}

# The whole test program as one process, its end-to-end tests running the sanitized
# program too. The terminal screens (ctest's TerminalScreens) stay with the tests step:
# they check what a real terminal shows, which the sanitizers do not change.
step_sanitizers() {
  steps_configure build-asan -DCMAKE_BUILD_TYPE=Debug -DTAVRIN_TESTS=ON \
    -DTAVRIN_BENCHMARKS=OFF -DTAVRIN_SANITIZE=ON
  cmake --build build-asan -j "$jobs" --target tavrin_tests
  build-asan/tavrin_tests --gtest_brief=1
}

step_windows() {
  steps_configure build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
    -DCMAKE_BUILD_TYPE=Release -DTAVRIN_TESTS=ON -DTAVRIN_BENCHMARKS=OFF
  cmake --build build-win -j "$jobs"
  file build-win/tavrin.exe 2>/dev/null || ls -l build-win/tavrin.exe
  # The README as the release ships it, with the .exe's resources and system version.
  sed 's/\r*$/\r/' windows/README.txt >build-win/README.txt
  bash scripts/check-windows-package.sh build-win/tavrin.exe build-win/README.txt
}

# Needs the Linux program (build) and the Windows build (windows). One wine prefix
# serves the whole step: making it takes the better part of a minute. Where wine cannot
# start the step is skipped with wine's reason, except in CI (CI=true): a runner that
# is meant to have wine must not pass without running these checks.
step_wine() (
  source scripts/wine.sh
  # Not local: the EXIT trap runs once the function has returned, and still needs dir.
  dir=$(mktemp -d) rc=0
  chmod 755 "$dir"  # wine may run as another user (see scripts/wine.sh)
  trap 'wine_stop; rm -rf "$dir"' EXIT
  wine_start "$dir/wine" || rc=$?
  if [[ $rc -ne 0 && ${CI:-} == true ]]; then
    echo "wine step: wine cannot start (code $rc) and CI=true: failing instead of skipping" >&2
    return 1
  fi
  [[ $rc -eq 0 ]] || return 0
  # That user may not reach the clone (one in a folder closed to others): what wine runs
  # and reads is copied where it can.
  mkdir "$dir/bin" "$dir/e2e"
  cp build-win/tavrin_tests.exe "$dir/bin/"
  (cd "$dir/bin" && wine_run ./tavrin_tests.exe --gtest_brief=1)
  bash tests/e2e/wine_screens.sh build/tavrin build-win tests/data/realdata "$dir/e2e"
)

step_setup() {
  bash scripts/check-setup.sh
}

# Twelve seconds per target: about a minute in all, enough to rerun the seeds and the
# corpus grown so far and to catch what a change breaks near them. Longer runs are
# scripts/fuzz.sh's job.
step_fuzz() {
  bash scripts/fuzz.sh 12
}

steps_run "$@"
if [[ $# -eq 0 ]]; then
  echo "== done: every step passed; the program is build/tavrin (on Windows build-win/tavrin.exe). Next: run build/tavrin in a folder that holds your data.txt (README.md, \"Converting your own export\")."
else
  echo "== done: $* passed. Next: bash scripts/test.sh runs every step; build/tavrin converts the data.txt of the folder it runs in."
fi
