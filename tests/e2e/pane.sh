# The end-to-end checks' shared tools for a detached tmux pane named e2e, on a server of
# its own. Source it after setting PANE_SOCKET; the caller's EXIT trap should run
# `tm kill-server`.
#   tm ARGS...                  tmux on that server
#   check NAME EXPECTED ACTUAL  counts a pass, or prints the difference and counts a failure
#   row N                       row N (from 0) of the pane, trailing blanks dropped
#   wait_row N TEXT [SECONDS]   until row N shows TEXT (default PANE_WAIT seconds, 10)
#   wait_text TEXT [SECONDS]    until some row shows TEXT, wherever it is
#   wait_file FILE [SECONDS]    until FILE exists and is not empty
#   wait_until SECONDS CMD...   until CMD succeeds
#   pane_summary NAME           prints the counts; status 0 when nothing failed

tm() { tmux -L "$PANE_SOCKET" -f /dev/null "$@"; }

# The server lives until the caller's kill-server. Left to end with its last session, it
# would end each time a check kills its pane's session, and the next check's new session
# could reach it on its way out ("server exited unexpectedly"), as a busy machine makes
# likely.
tm start-server \; set-option -s exit-empty off

passed=0
failed=0
check() {
  if [[ $2 == "$3" ]]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    printf 'FAIL %s\n  expected: [%s]\n  actual:   [%s]\n' "$1" "$2" "$3"
  fi
}

# The pane does not keep trailing blanks apart from never-written cells, so neither do we.
row() { tm capture-pane -p -t e2e | sed -n "$(($1 + 1))p" | sed 's/[[:space:]]*$//'; }

wait_until() {
  local i
  for ((i = 0; i < $1 * 10; i++)); do
    "${@:2}" && return 0
    sleep 0.1
  done
  return 1
}

row_is() { [[ $(row "$1") == "$2" ]]; }
wait_row() { wait_until "${3:-${PANE_WAIT:-10}}" row_is "$1" "$2"; }

shows_text() { tm capture-pane -p -t e2e | grep -qF -- "$1"; }
wait_text() { wait_until "${2:-${PANE_WAIT:-10}}" shows_text "$1"; }

wait_file() { wait_until "${2:-${PANE_WAIT:-10}}" test -s "$1"; }

pane_summary() {
  echo "$1: $passed passed, $failed failed"
  [[ $failed -eq 0 ]]
}
