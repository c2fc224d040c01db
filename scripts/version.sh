#!/usr/bin/env bash
# Prints the project's version, the one that the build gives the program (from the
# project() line of CMakeLists.txt), for release and packaging scripts.
set -euo pipefail
cd "$(dirname "$0")/.."
version=$(sed -n 's/^project(tavrin VERSION \([0-9][0-9.]*\)[ )].*/\1/p' CMakeLists.txt)
if [[ -z $version ]]; then
  echo "$0: no 'project(tavrin VERSION x.y.z ...)' line in CMakeLists.txt" >&2
  exit 1
fi
echo "$version"
