#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ with clang (libFuzzer with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for a given time, one after the other.
#
#   bash scripts/fuzz.sh [seconds per target] [target ...]
#
# Targets are named without their "fuzz_" prefix (table_file, table_structure, import,
# data_file_rewrite, data_file_decode, key_decode, records); all of them when none is
# named. Each grows its corpus in build-fuzz/corpus/<target>/ from the seeds in
# fuzz/corpus/<target>/ (never written; table_structure reads table_file's, since both
# take table files) and saves what it finds in build-fuzz/artifacts/<target>/; its output
# is in build-fuzz/logs/<target>.log. Prints one line per target: executions, their rate by the
# clock and per CPU second, coverage, and what was found. Exits 1 when a target found
# anything. Installs clang and its run-time libraries when missing (as root).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

seconds=${1:-60}
shift || true
bash scripts/install-missing.sh cmake ninja-build clang libclang-rt-dev

source scripts/steps.sh
steps_configure build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DTAVRIN_FUZZ=ON -DTAVRIN_TESTS=OFF -DTAVRIN_BENCHMARKS=OFF -DTAVRIN_SANITIZE=OFF
cmake --build build-fuzz --target fuzz

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for src in fuzz/fuzz_*.cpp; do
    name=$(basename "$src" .cpp)
    targets+=("${name#fuzz_}")
  done
fi

found=0
TIMEFORMAT='%R %U %S'
for t in "${targets[@]}"; do
  bin=build-fuzz/fuzz/fuzz_$t
  seeds=$root/fuzz/corpus/$t
  if [ "$t" = table_structure ]; then seeds=$root/fuzz/corpus/table_file; fi
  corpus=$root/build-fuzz/corpus/$t
  artifacts=$root/build-fuzz/artifacts/$t
  log=$root/build-fuzz/logs/$t.log
  mkdir -p "$corpus" "$artifacts" "$(dirname "$log")"
  status=0
  # -timeout: an input that takes 30 s is a hang, which is a finding too. Inputs take
  # milliseconds; the margin keeps a machine busy with other work from reporting one.
  # -reload=0: only this process writes the corpus, so it need not be read back each second.
  { time "$bin" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -print_final_stats=1 -reload=0 \
      -artifact_prefix="$artifacts/" "$corpus" "$seeds" >"$log" 2>&1 ||
      status=$?; } 2>"$log.time"
  read -r real user sys <"$log.time"
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  last=$(grep -E '^#[0-9]+' "$log" | tail -1 || true)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  corp=$(sed -n 's/.* corp: \([0-9]*\)\/.*/\1/p' <<<"$last")
  per_cpu=$(awk -v n="${execs:-0}" -v u="$user" -v s="$sys" 'BEGIN { c = u + s; printf "%d", (c > 0 ? n / c : 0) }')
  result="nothing found"
  if [ "$status" -ne 0 ] || grep -q 'Test unit written to' "$log"; then
    saved=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tr '\n' ' ')
    result="FOUND (exit $status): ${saved}see $log"
    found=1
  fi
  printf '%-15s %9s execs in %6.1f s: %6s/s, %6s per CPU s; cov %s, ft %s, corpus %s; %s\n' \
    "$t" "${execs:-?}" "$real" "${rate:-?}" "$per_cpu" "${cov:-?}" "${ft:-?}" "${corp:-?}" "$result"
done
exit $found
