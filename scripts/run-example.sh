#!/usr/bin/env bash
# Builds the program and converts the sample export in examples/ in a scratch folder.
# Everything it makes stays in build-example/, which no other command uses, so it never
# changes what the test command builds or runs.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/steps.sh

STEPS=(
  "packages   install the compiler and build tools"
  "build      build the program (build-example/tavrin)"
  "convert    convert examples/data.txt in build-example/example-run/"
)

step_packages() {
  bash scripts/install-missing.sh cmake ninja-build g++
}

step_build() {
  steps_configure build-example -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVRIN_TESTS=OFF \
    -DTAVRIN_BENCHMARKS=OFF -DTAVRIN_SANITIZE=OFF
  cmake --build build-example --target tavrin
}

step_convert() {
  local out=build-example/example-run
  rm -rf "$out" && mkdir -p "$out"
  cp examples/data.txt "$out/"
  # One key answers the intro's prompt; piped input needs no terminal.
  (cd "$out" && printf ' ' | ../tavrin)
  echo "converted into $out:"
  ls -l "$out"
  echo "--- $out/wos.txt"
  tr -d '\032' < "$out/wos.txt"
  echo
}

steps_run "$@"
if [[ $# -eq 0 || " $* " == *" convert "* ]]; then
  echo "== done: build-example/tavrin converted examples/data.txt in build-example/example-run/. Next: run build-example/tavrin in a folder that holds your data.txt, or bash scripts/test.sh to build and run every test."
else
  echo "== done: $* passed. Next: bash scripts/run-example.sh builds the program and converts the sample."
fi
