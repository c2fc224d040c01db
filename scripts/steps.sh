# Named, timed steps for the set-up scripts (sourced, not run).
#
# A script defines one function step_NAME per step, lists the steps in order in the
# array STEPS as "NAME  what it does", and calls `steps_run "$@"`: with no words every
# step runs, otherwise only the named ones, in the list's order. Each step is announced
# with its number and description and reports the seconds it took; a failing command
# ends the script (set -e) and the report names the step it failed in. At the end a
# table lists every step's time and the total.

steps_current=""
steps_started=0
steps_report=()
steps_t0=$(date +%s)

steps_summary() {
  local line
  echo "== times"
  for line in "${steps_report[@]}"; do echo "   $line"; done
  printf '   %-14s %5d s\n' total $(($(date +%s) - steps_t0))
}

steps_on_exit() {
  local rc=$?
  if [[ $rc -ne 0 && -n $steps_current ]]; then
    steps_report+=("$(printf '%-14s %5d s  FAILED' "$steps_current" $(($(date +%s) - steps_started)))")
    steps_summary
    echo "== FAILED in step '$steps_current' (exit code $rc)" >&2
  fi
  return $rc
}

steps_run() {
  local wanted=("$@") chosen=() entry name known
  for entry in "${STEPS[@]}"; do
    name=${entry%% *}
    if [[ ${#wanted[@]} -eq 0 || " ${wanted[*]} " == *" $name "* ]]; then chosen+=("$entry"); fi
  done
  for name in "${wanted[@]}"; do
    known=0
    for entry in "${STEPS[@]}"; do [[ ${entry%% *} == "$name" ]] && known=1; done
    if [[ $known -eq 0 ]]; then
      echo "$0: no step named '$name'; the steps are: $(for e in "${STEPS[@]}"; do printf '%s ' "${e%% *}"; done)" >&2
      exit 2
    fi
  done
  trap steps_on_exit EXIT
  local i=0 took
  for entry in "${chosen[@]}"; do
    i=$((i + 1))
    name=${entry%% *}
    steps_current=$name
    steps_started=$(date +%s)
    echo "== [$i/${#chosen[@]}] $name: $(echo "${entry#* }" | sed 's/^ *//')"
    "step_$name"
    took=$(($(date +%s) - steps_started))
    echo "-- $name: ${took} s"
    steps_report+=("$(printf '%-14s %5d s' "$name" "$took")")
  done
  steps_current=""
  steps_summary
}

# Configures a build folder with the given options, through ccache when it is there.
# The folder's options are always given in full, so that a cache left by another
# command cannot change what is built.
steps_configure() {
  local dir=$1
  shift
  local launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=)
  if command -v ccache >/dev/null; then
    # Paths under the checkout are hashed relative to it: a second folder or a fresh
    # clone compiles from the cache.
    export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=true
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  cmake --no-warn-unused-cli -S . -B "$dir" -G Ninja "${launcher[@]}" "$@" >/dev/null
}
