#!/usr/bin/env bash
# Builds the program and converts the sample export in examples/ in a scratch folder.
set -euo pipefail
cd "$(dirname "$0")/.."
missing=()
command -v cmake >/dev/null || missing+=(cmake)
command -v ninja >/dev/null || missing+=(ninja-build)
command -v g++ >/dev/null || missing+=(g++)
if [ ${#missing[@]} -gt 0 ]; then
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVRIN_TESTS=OFF >/dev/null
cmake --build build --target tavrin
out=build/example-run
rm -rf "$out" && mkdir -p "$out"
cp examples/data.txt "$out/"
# One key answers the intro's prompt; piped input needs no terminal.
(cd "$out" && printf ' ' | ../tavrin)
echo "converted into $out:"
ls -l "$out"
echo "--- $out/wos.txt"
cat "$out/wos.txt" | tr -d '\032'
echo
