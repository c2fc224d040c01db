#!/usr/bin/env bash
# Builds the program and converts the sample export in examples/ in a scratch folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-missing.sh cmake ninja-build g++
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
