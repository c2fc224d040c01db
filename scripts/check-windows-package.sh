#!/usr/bin/env bash
# Checks what Windows users get: the .exe's version resource, application manifest and
# minimum system version, and the plain-text README.txt of the zip.
#
# Usage: check-windows-package.sh TAVRIN.EXE README.TXT
# Exit status 0 when every check passed, 1 when one failed (each failure says which).
set -uo pipefail

if [[ $# -ne 2 || ! -f $1 || ! -f $2 ]]; then
  echo "usage: $0 TAVRIN.EXE README.TXT" >&2
  exit 2
fi
exe=$1
readme=$2
version=$(bash "$(dirname "$0")/version.sh")
failed=0
fail() {
  echo "check-windows-package: $*" >&2
  failed=1
}

headers=$(x86_64-w64-mingw32-objdump -p "$exe")
for field in MajorOSystemVersion MajorSubsystemVersion; do
  value=$(sed -n "s/^$field[[:space:]]*//p" <<<"$headers")
  [[ $value == 6 ]] || fail "$field is '$value', not 6 (Windows Vista, the first with GetTickCount64)"
done
for field in MinorOSystemVersion MinorSubsystemVersion; do
  value=$(sed -n "s/^$field[[:space:]]*//p" <<<"$headers")
  [[ $value == 0 ]] || fail "$field is '$value', not 0"
done
# The resource directory's type table lists its types by number (its entries are indented
# by three blanks, those of the tables below it further): 0x10 the version, 0x18 the
# manifest.
for type in 000010 000018; do
  grep -Eq "^[0-9a-f]+   Entry: ID: 0x$type," <<<"$headers" ||
    fail "the .exe has no resource of type 0x$type"
done

# The resources' bytes: the version's strings are UTF-16, the manifest is plain text.
strings_utf16=$(x86_64-w64-mingw32-objcopy -O binary --only-section=.rsrc "$exe" /dev/stdout |
  strings -el)
for want in "ProductName" "tavrin" "FileDescription" "ProductVersion" "$version"; do
  grep -qxF -- "$want" <<<"$strings_utf16" || fail "the version resource lacks '$want'"
done
manifest=$(x86_64-w64-mingw32-objcopy -O binary --only-section=.rsrc "$exe" /dev/stdout | strings)
for want in 'level="asInvoker"' \
  '<longPathAware xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">true</longPathAware>' \
  "supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"" \
  "version=\"$version.0\""; do
  grep -qF -- "$want" <<<"$manifest" || fail "the manifest lacks $want"
done

# README.txt: CR LF on every line, plain text that Notepad shows as it is, short, and
# covering what a Windows user needs.
lines=$(wc -l <"$readme")
crlf=$(grep -c $'\r$' "$readme")
[[ $lines -gt 0 && $crlf -eq $lines ]] || fail "README.txt: $crlf of $lines lines end in CR LF"
[[ $lines -le 150 ]] || fail "README.txt has $lines lines: it is meant to be short"
if grep -nE '^#|`|\]\(|^\|' "$readme" >/dev/null; then
  fail "README.txt holds Markdown: $(grep -nE '^#|`|\]\(|^\|' "$readme" | head -n 1)"
fi
if LC_ALL=C grep -n '[^[:print:][:space:]]' "$readme" >/dev/null; then
  fail "README.txt holds bytes outside ASCII"
fi
for want in "data.txt" "data.txt.txt" "File name extensions" "Double-click" "cmd" \
  "Press any key to continue" "Quit" "Retry" "Default" "read-only" "More info" "Run anyway" \
  "< keys.txt" "--plain" "Press any key to close this window." "drag"; do
  grep -qF -- "$want" "$readme" || fail "README.txt does not mention '$want'"
done

# The exit codes README.txt lists are those "tavrin --help" lists on Windows: the codes
# of every system (command_line.cpp) and those of Windows alone (command_line_win32.cpp),
# where the usage text takes them from.
src=$(dirname "$0")/../src/convert
usage_code=$(sed -n 's/.*constexpr int kExitUsage = \([0-9]*\);.*/\1/p' "$src/command_line.h")
help_codes=$(cat "$src/command_line.cpp" "$src/command_line_win32.cpp" |
  grep -oE 'ExitCodeUse\{[A-Za-z0-9]+' | sed "s/ExitCodeUse{//; s/^kExitUsage$/$usage_code/" |
  sort -n | xargs)
readme_codes=$(tr -d '\r' <"$readme" | sed -n '/^Exit codes/,/^$/p' |
  sed -n 's/^  \([0-9][0-9]*\)  .*/\1/p' | sort -n | xargs)
[[ -n $help_codes && $help_codes == "$readme_codes" ]] ||
  fail "README.txt lists the exit codes '$readme_codes', tavrin --help '$help_codes'"
exit $failed
