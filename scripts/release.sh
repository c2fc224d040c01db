#!/usr/bin/env bash
# Builds the release archives in dist/: the Linux program as
# tavrin-VERSION-linux-x86_64.tar.gz with the README, and the Windows program as
# tavrin-VERSION-windows-x86_64.zip with the short README.txt for Windows users
# (windows/README.txt), both built in Release mode and stripped, each with the licence.
# The version is scripts/version.sh's, the one --version reports. Checks that the .exe is
# a console program that needs no DLL beyond the system's own, and the zip's .exe and
# README.txt as scripts/check-windows-package.sh does.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/steps.sh  # for steps_configure: both builds through ccache when it is there

bash scripts/install-missing.sh cmake ninja-build g++ binutils g++-mingw-w64-x86-64 \
  binutils-mingw-w64-x86-64 zip unzip

version=$(bash scripts/version.sh)
licence=$(ls LICENSE LICENSE.txt LICENSE.md COPYING 2>/dev/null | head -n 1 || true)
if [[ -z $licence ]]; then
  echo "release: the repository has no licence file (LICENSE); add one before releasing" >&2
  exit 1
fi
jobs=$(nproc)
out=dist
rm -rf "$out" && mkdir -p "$out"

echo "== Linux program"
steps_configure build-release/linux -DCMAKE_BUILD_TYPE=Release -DTAVRIN_TESTS=OFF \
  -DTAVRIN_BENCHMARKS=OFF -DTAVRIN_SANITIZE=OFF
cmake --build build-release/linux -j "$jobs" --target tavrin
linux=$out/tavrin-$version-linux-x86_64
mkdir -p "$linux"
cp build-release/linux/tavrin "$linux/tavrin"
strip "$linux/tavrin"
cp README.md "$linux/README.md"
# The README links to the developer's notes: they travel with it.
mkdir -p "$linux/docs"
cp docs/DEVELOPING.md "$linux/docs/DEVELOPING.md"
cp "$licence" "$linux/"

echo "== Windows program"
steps_configure build-release/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DTAVRIN_TESTS=OFF -DTAVRIN_BENCHMARKS=OFF -DTAVRIN_SANITIZE=OFF
cmake --build build-release/windows -j "$jobs" --target tavrin
windows=$out/tavrin-$version-windows-x86_64
mkdir -p "$windows"
cp build-release/windows/tavrin.exe "$windows/tavrin.exe"
x86_64-w64-mingw32-strip "$windows/tavrin.exe"
# Text files as Notepad shows them: CR LF line ends.
sed 's/\r*$/\r/' windows/README.txt >"$windows/README.txt"
sed 's/\r*$/\r/' "$licence" >"$windows/$(basename "${licence%.*}").txt"

echo "== Checks of the .exe"
headers=$(x86_64-w64-mingw32-objdump -p "$windows/tavrin.exe")
dlls=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers" | sort -fu)
echo "DLLs the .exe loads: $(tr '\n' ' ' <<<"$dlls")"
unexpected=$(grep -viE '^(kernel32|user32|msvcrt)\.dll$' <<<"$dlls" || true)
if [[ -n $unexpected ]]; then
  echo "release: the .exe needs DLLs that Windows does not bring: $unexpected" >&2
  exit 1
fi
subsystem=$(sed -n 's/^Subsystem[[:space:]]*//p' <<<"$headers")
echo "subsystem: $subsystem"
if [[ $subsystem != *"(Windows CUI)"* ]]; then
  echo "release: the .exe is not a console program" >&2
  exit 1
fi
if x86_64-w64-mingw32-objdump -h "$windows/tavrin.exe" | grep -q '\.debug'; then
  echo "release: the .exe still holds debug sections" >&2
  exit 1
fi

echo "== Archives"
(cd "$out" && tar -czf "$(basename "$linux").tar.gz" "$(basename "$linux")")
(cd "$out" && zip -qr -X "$(basename "$windows").zip" "$(basename "$windows")")
rm -rf "$linux" "$windows"

echo "== Checks of the zip"
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
(cd "$unpacked" && unzip -q "$OLDPWD/$windows.zip")
bash scripts/check-windows-package.sh "$unpacked/$(basename "$windows")/tavrin.exe" \
  "$unpacked/$(basename "$windows")/README.txt"
echo "the zip's tavrin.exe and README.txt passed the package checks"
ls -l "$out"
