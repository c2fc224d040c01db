#!/usr/bin/env bash
# The complete-records mode against a plain copy of the same bytes: each run times
# `tavrin --plain` (and `--tab`) merging generated exports into one file, and `cat` of the
# same exports into one file, back to back, and prints the CPU time (user + system) and
# the wall time of each and their ratio; the last lines give the median ratios. Pairing
# the two in each run keeps a busy machine from favouring either side.
#
#   bash bench/paired.sh [BUILD (build)] [runs (7)] [files (20)] [records per file (1000)]
#
# BUILD must hold the program and records_bench (the test command's build step makes both).
set -euo pipefail
build=${1:-build}
runs=${2:-7}
files=${3:-20}
per_file=${4:-1000}
for exe in "$build/tavrin" "$build/records_bench"; do
  [[ -x $exe ]] || { echo "paired.sh: $exe is missing: build first" >&2; exit 2; }
done

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$build/records_bench" --make "$dir/in" "$files" "$per_file"
inputs=("$dir"/in/*.txt)
echo "$files exports of $per_file records, $(du -sm "$dir/in" | cut -f1) MB; $runs runs"

# Prints "cpu wall" in seconds for the command given.
timed() {
  local TIMEFORMAT='%3U %3S %3R' t
  t=$({ time "$@" >/dev/null 2>&1; } 2>&1)
  awk '{ printf "%.3f %.3f\n", $1 + $2, $3 }' <<<"$t"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

copy() { cat "${inputs[@]}" >"$dir/copy.txt"; }

for mode in plain tab; do
  : >"$dir/cpu.$mode"
  : >"$dir/wall.$mode"
  for ((i = 1; i <= runs; i++)); do
    # Each side starts with nothing left to write back from the other's run.
    sync
    read -r ccpu cwall < <(timed copy)
    sync
    read -r tcpu twall < <(timed "$build/tavrin" "--$mode" -o "$dir/out.txt" "${inputs[@]}")
    awk -v a="$tcpu" -v b="$ccpu" 'BEGIN { print (b > 0 ? a / b : 0) }' >>"$dir/cpu.$mode"
    awk -v a="$twall" -v b="$cwall" 'BEGIN { print (b > 0 ? a / b : 0) }' >>"$dir/wall.$mode"
    printf '%-5s run %d: tavrin cpu %s s wall %s s | cat cpu %s s wall %s s\n' \
      "$mode" "$i" "$tcpu" "$twall" "$ccpu" "$cwall"
  done
done
for mode in plain tab; do
  printf -- '--%-5s median ratio to cat: cpu %.2f, wall %.2f\n' "$mode" \
    "$(median <"$dir/cpu.$mode")" "$(median <"$dir/wall.$mode")"
done
