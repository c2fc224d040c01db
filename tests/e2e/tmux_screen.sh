#!/usr/bin/env bash
# Runs the program on a real terminal (a detached 80x25 tmux pane): the missing-file path,
# a cancel, and an error alert answered with Retry and with Quit. Checks what the screen
# shows, where the cursor stands, the exit codes, that the folder of the missing-file run
# is left as it was, and that the terminal is back in its own mode after every run.
#
# Usage: tmux_screen.sh PROGRAM SCRATCH_FOLDER INTRO_PRINTER
# The folder must not hold data.txt; INTRO_PRINTER prints the program's intro texts, one a
# line. Exit status 0 when every check passed, 1 when one failed, 2 on bad usage, 77 when
# tmux is not installed.
set -u

if [[ $# -ne 3 ]]; then
  echo "usage: $0 PROGRAM SCRATCH_FOLDER INTRO_PRINTER" >&2
  exit 2
fi
program=$(realpath "$1")
scratch=$(realpath "$2")
if [[ ! -x $program || ! -d $scratch || ! -x $3 ]]; then
  echo "$0: no program at $1, no folder at $2 or no intro printer at $3" >&2
  exit 2
fi
mapfile -t intro < <("$3")
if [[ -e $scratch/data.txt ]]; then
  echo "$0: $scratch holds data.txt; the missing-file path needs a folder without it" >&2
  exit 2
fi
if ! command -v tmux >/dev/null; then
  echo "skipped: tmux is not installed"
  exit 77
fi

# Files of the check itself live apart, so that the scratch folder can be compared.
aux=$(mktemp -d)
socket="tavrin-e2e-$$"
tm() { tmux -L "$socket" -f /dev/null "$@"; }
cleanup() {
  tm kill-server 2>/dev/null
  rm -rf "$aux"
}
trap cleanup EXIT

passed=0
failed=0
check() {  # check NAME EXPECTED ACTUAL
  if [[ $2 == "$3" ]]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    printf 'FAIL %s\n  expected: [%s]\n  actual:   [%s]\n' "$1" "$2" "$3"
  fi
}

snapshot() {  # names, sizes and contents of everything in the folder
  (cd "$scratch" && find . -printf '%p %s %m\n' | sort && find . -type f -exec md5sum {} + | sort)
}

# Row N of the pane, trailing blanks dropped (the pane does not keep them apart from
# never-written cells).
row() { tm capture-pane -p -t e2e | sed -n "$(($1 + 1))p" | sed 's/[[:space:]]*$//'; }

# Waits until the pane shows TEXT on row N; gives up after about 10 seconds.
wait_row() {
  local n=$1 text=$2 i
  for ((i = 0; i < 100; i++)); do
    [[ $(row "$n") == "$text" ]] && return 0
    sleep 0.1
  done
  return 1
}

wait_file() {
  local i
  for ((i = 0; i < 100; i++)); do
    [[ -s $1 ]] && return 0
    sleep 0.1
  done
  return 1
}

# Starts the program in FOLDER in a fresh 80x25 pane; its exit code and the terminal
# modes before and after land in $aux.
start_run() {
  tm kill-session -t e2e 2>/dev/null
  rm -f "$aux/rc" "$aux/stty_before" "$aux/stty_after"
  local run
  printf -v run 'stty -g > %q; cd %q && %q 2> %q; echo $? > %q; stty -g > %q; sleep 60' \
    "$aux/stty_before" "$1" "$program" "$aux/stderr" "$aux/rc" "$aux/stty_after"
  tm new-session -d -x 80 -y 25 -s e2e "$run"
}

# Waits for the end of the run and checks its exit code and the terminal's mode.
expect_end() {  # expect_end LABEL EXIT_CODE
  if wait_file "$aux/rc" && wait_file "$aux/stty_after"; then
    check "$1: exit code" "$2" "$(cat "$aux/rc")"
    check "$1: terminal mode after the run" "$(cat "$aux/stty_before")" "$(cat "$aux/stty_after")"
  else
    failed=$((failed + 1))
    echo "FAIL $1: the program did not end within 10 s; the pane shows:"
    tm capture-pane -p -t e2e
  fi
}

before=$(snapshot)
start_run "$scratch"

prompt="Press any key to continue..."
if ! wait_row 9 "$prompt"; then
  echo "FAIL the prompt did not show on row 9 within 10 s; the pane shows:"
  tm capture-pane -p -t e2e
  exit 1
fi

# The screen's rows: an empty row, the intro (the pane drops trailing blanks), the prompt.
expected_intro=("")
for line in "${intro[@]}"; do expected_intro+=("${line%"${line##*[! ]}"}"); done
expected_intro+=("$prompt")
for i in "${!expected_intro[@]}"; do
  check "intro row $i" "${expected_intro[$i]}" "$(row "$i")"
done
check "cursor after the first prompt" "28 9" "$(tm display -p -t e2e '#{cursor_x} #{cursor_y}')"

# A printable key is echoed after the prompt; then the missing-file message and the
# prompt again.
tm send-keys -t e2e x
wait_row 11 "$prompt"
check "echo of the key" "${prompt}x" "$(row 9)"
check "row 10" "The file data.txt is missing." "$(row 10)"
check "row 11" "$prompt" "$(row 11)"
check "cursor after the second prompt" "28 11" "$(tm display -p -t e2e '#{cursor_x} #{cursor_y}')"

# Esc ends the second wait without an echo, after the pause that tells it from a sequence.
tm send-keys -t e2e Escape
expect_end "missing file" 0
check "folder unchanged" "$before" "$(snapshot)"

# Alt+C (ESC c) at the first prompt cancels the run: exit code 0 and the trace.
start_run "$scratch"
wait_row 9 "$prompt"
tm send-keys -t e2e Escape c
expect_end "cancel" 0
check "cancel trace" "Cancelled at: INKEY (0)" "$(head -c 200 "$aux/stderr" | tr -d '\r' | sed -n 2p)"

# An error alert: temp.dbf cannot be created while a folder of that name is in the way.
# The box stands in the middle of the 80x25 screen: rows 9 to 14, columns 17 to 61.
alert_run() {
  rm -rf "$aux/work" && mkdir -p "$aux/work/temp.dbf"
  printf 'PT\tAU\r\nJ\tA, B\r\n' > "$aux/work/data.txt"
  start_run "$aux/work"
  wait_row 9 "$prompt"
  tm send-keys -t e2e x
  wait_row 11 "$(printf '%33s(DOS Error 5)' '')"
}

alert_run
check "alert row 9" "Press any key to" "$(row 9)"
check "alert message" "$(printf '%19sError DBFNTX/1004  Create error: temp.dbf' '')" "$(row 10)"
check "alert OS text" "$(printf '%33s(DOS Error 5)' '')" "$(row 11)"
check "alert options" "$(printf '%27sQuit    Retry    Default' '')" "$(row 13)"
check "alert box below" "" "$(row 15)"
styled=$(tm capture-pane -e -p -t e2e | sed -n 14p)
check "selected option in blue" "yes" "$([[ $styled == *44m\ Quit\ * ]] && echo yes || echo no)"
check "box in red" "yes" "$([[ $styled == *41m* ]] && echo yes || echo no)"
# Retry once the folder is gone: the box is taken down and the run completes.
rmdir "$aux/work/temp.dbf"
tm send-keys -t e2e r
expect_end "alert, retry" 0
check "screen restored after the alert" "${prompt}x" "$(row 9)"
check "nothing left of the box" "" "$(row 10)"
check "converted after retry" "yes" "$([[ -s $aux/work/wos.txt ]] && echo yes || echo no)"

# Quit writes the report and ends with exit code 1.
alert_run
tm send-keys -t e2e q
expect_end "alert, quit" 1
check "report" "Called from TAVRIN(59)  " "$(tail -c 24 "$aux/stderr")"

echo "tmux_screen: $passed passed, $failed failed"
[[ $failed -eq 0 ]]
