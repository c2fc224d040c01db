#!/usr/bin/env bash
# Checks the README's two set-up commands on fresh clones of this repository's committed
# state, in a scratch folder outside any other checkout: the example first and then the
# tests, and the other way round, so that each command runs once alone on a fresh clone
# and once after the other. The example must leave a converted record file; the test
# command must really build and run tests (a build configured without them, or a ctest
# that finds none, fails it).
#
# To stay cheap the test command runs its build and test steps with a small test
# selection (TAVRIN_CTEST_REGEX below); with ccache installed both commands compile
# from the cache that the checkout's own build filled.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d)
# Closed to other users, as a clone in root's home is: the test command must pass there.
chmod 700 "$scratch"
trap 'rm -rf "$scratch"' EXIT
regex=${TAVRIN_SETUP_CTEST_REGEX:-^CommandLine}

# A checkout owned by another user (as in CI, which runs as root) is trusted for these
# read-only uses.
git=(git -c safe.directory="$repo")
if [[ -n $("${git[@]}" -C "$repo" status --porcelain --untracked-files=no) ]]; then
  echo "note: uncommitted changes are not in the clone; this checks the committed state"
fi

fresh_clone() {  # fresh_clone NAME: a clone of HEAD in the scratch folder, its path printed
  local dir=$scratch/$1/tavrin
  mkdir -p "$scratch/$1"
  "${git[@]}" clone -q --no-hardlinks "$repo" "$dir"
  echo "$dir"
}

run_example() {  # run_example CLONE
  echo "-- $1: bash scripts/run-example.sh"
  (cd "$1" && bash scripts/run-example.sh </dev/null >"$1.example.log" 2>&1) || {
    tail -n 40 "$1.example.log"
    echo "FAIL the example command failed in $1" >&2
    return 1
  }
  if ! head -c 60 "$1/build-example/example-run/wos.txt" | grep -q '^FN Thomson Reuters'; then
    tail -n 40 "$1.example.log"
    echo "FAIL the example command left no record file" >&2
    return 1
  fi
}

run_tests() {  # run_tests CLONE
  echo "-- $1: bash scripts/test.sh packages build tests (tests matching $regex)"
  (cd "$1" && TAVRIN_CTEST_REGEX=$regex bash scripts/test.sh packages build tests \
    </dev/null >"$1.test.log" 2>&1) || {
    tail -n 40 "$1.test.log"
    echo "FAIL the test command failed in $1" >&2
    return 1
  }
  local ran
  ran=$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\)$/\1/p' "$1.test.log")
  if [[ -z $ran || $ran -eq 0 ]]; then
    tail -n 40 "$1.test.log"
    echo "FAIL the test command ran no test" >&2
    return 1
  fi
  echo "   $ran tests ran and passed"
}

clone=$(fresh_clone example-first)
run_example "$clone"
run_tests "$clone"

clone=$(fresh_clone tests-first)
run_tests "$clone"
run_example "$clone"
echo "both set-up orders work on a fresh clone"
