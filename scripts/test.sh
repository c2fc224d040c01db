#!/usr/bin/env bash
# Builds everything and runs every test: unit and end-to-end tests, the sanitizer run of
# the table reader, and the Windows cross-build. Installs what a fresh Debian machine lacks.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-missing.sh cmake ninja-build g++ libgtest-dev g++-mingw-w64-x86-64 \
  tmux python3 python3-dbfread

jobs=$(nproc)

echo "== Windows cross-build"
cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DTAVRIN_TESTS=OFF >/dev/null
cmake --build build-win -j "$jobs" --target tavrin
file build-win/tavrin.exe 2>/dev/null || ls -l build-win/tavrin.exe

echo "== Table reader under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAVRIN_SANITIZE=ON >/dev/null
cmake --build build-asan -j "$jobs" --target tavrin_tests
build-asan/tavrin_tests --gtest_filter='DbfMalformed*' --gtest_brief=1

echo "== Build and tests"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"
