#!/usr/bin/env bash
# The default run (tavrin with no arguments, in a folder that holds data.txt) on a
# generated export: prints each run's user and system CPU time, then the medians and the
# median ratio of user to system time, then the system calls of one more run as
# `strace -c -f` counts them. The system time is mostly the reads and writes that the
# file formats call for, so the ratio tells how much the program's own work adds to them;
# the counts show whether a change altered the calls the run makes.
#
#   bash bench/default_run.sh [BUILD (build)] [records (20000)] [runs (7)]
#
# BUILD must hold the program and conversion_bench (the test command's build step makes
# both); strace is needed for the counts, which are left out without it.
set -euo pipefail
build=${1:-build}
records=${2:-20000}
runs=${3:-7}
for exe in "$build/tavrin" "$build/conversion_bench"; do
  [[ -x $exe ]] || { echo "default_run.sh: $exe is missing: build first" >&2; exit 2; }
done
program=$(realpath "$build/tavrin")

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/run"
"$build/conversion_bench" --make "$dir/export.txt" "$records"
echo "export of $records records, $(du -m "$dir/export.txt" | cut -f1) MB; $runs runs"

# Every run starts from the same folder: the export alone, no output of a run before,
# so that each run makes the same calls (erasing an old file is one more).
fresh() {
  find "$dir/run" -mindepth 1 -delete
  cp "$dir/export.txt" "$dir/run/data.txt"
}

# The key that the first prompt waits for comes from standard input; the screen's text
# goes to a file, as it would in a script.
run() { (cd "$dir/run" && echo | "$@" "$program" >"$dir/screen.txt" 2>&1); }

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

: >"$dir/times"
for ((i = 1; i <= runs; i++)); do
  fresh
  t=$({ TIMEFORMAT='%3U %3S' && time run; } 2>&1)
  read -r user sys <<<"$t"
  ratio=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.3f", (s > 0 ? u / s : 0) }')
  echo "$user $sys $ratio" >>"$dir/times"
  printf 'run %d: user %s s sys %s s user/sys %s\n' "$i" "$user" "$sys" "$ratio"
done
printf -- '-- median: user %s s, sys %s s, user/sys %s\n' \
  "$(cut -d' ' -f1 "$dir/times" | median)" "$(cut -d' ' -f2 "$dir/times" | median)" \
  "$(cut -d' ' -f3 "$dir/times" | median)"

if command -v strace >/dev/null; then
  fresh
  run strace -c -f -o "$dir/strace.txt"
  echo "-- system calls of one run (calls per call, strace -c -f):"
  # Columns: % time, seconds, usecs/call, calls, the errors where some failed, the name;
  # the total comes last.
  counts() {
    awk '$1 ~ /^[0-9.]+$/ && NF >= 5 { printf "   %-20s %8s %s\n", $NF, $4, NF == 6 ? $5 " failed" : "" }' \
      "$dir/strace.txt"
  }
  counts | grep -v ' total ' | sort
  counts | grep ' total '
else
  echo "-- strace is missing: no counts of system calls"
fi
