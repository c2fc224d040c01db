#!/usr/bin/env bash
# Runs the program on a real terminal (a detached 80x25 tmux pane): the missing-file path,
# a resize, cancels by Alt+C and Ctrl+C (at the prompt, during a long run, at an alert),
# an error alert answered with Retry and with Quit, and a fault signal. Checks what the
# screen shows, where the cursor stands, the bytes the program sends (the terminal's own
# colours, mouse reporting only at the alert), the exit codes, that the folder of the
# missing-file run is left as it was, and that the terminal is back in its own mode after
# every run.
#
# Usage: tmux_screen.sh PROGRAM SCRATCH_FOLDER INTRO_PRINTER PAUSE_HOOK [EXPORT]
# The folder must not hold data.txt; INTRO_PRINTER prints the program's intro texts, one a
# line; PAUSE_HOOK is the library that stops the program in the middle of a stage
# (tests/e2e/pause_at_size.cpp). An EXPORT (a UTF-8 tab-delimited one) is converted too,
# and the closing line's counts are checked against those made here from it. Exit status
# 0 when every check passed, 1 when one failed, 2 on bad usage, 77 when tmux is not
# installed.
set -u

if [[ $# -ne 4 && $# -ne 5 ]]; then
  echo "usage: $0 PROGRAM SCRATCH_FOLDER INTRO_PRINTER PAUSE_HOOK [EXPORT]" >&2
  exit 2
fi
program=$(realpath "$1")
scratch=$(realpath "$2")
pause_hook=$(realpath "$4")
if [[ ! -x $program || ! -d $scratch || ! -x $3 || ! -f $pause_hook ]]; then
  echo "$0: no program at $1, no folder at $2, no intro printer at $3 or no hook at $4" >&2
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
PANE_SOCKET="tavrin-e2e-$$"
# shellcheck source=pane.sh
source "$(dirname "$0")/pane.sh"
cleanup() {
  tm kill-server 2>/dev/null
  rm -rf "$aux"
}
trap cleanup EXIT

snapshot() {  # names, sizes and contents of everything in the folder
  (cd "$scratch" && find . -printf '%p %s %m\n' | sort && find . -type f -exec md5sum {} + | sort)
}

# What the pane's shell prints once the program has ended: it must start a row of its own.
end_mark="END-OF-RUN>"

# Starts the program in FOLDER in a fresh 80x25 pane once the pane's output is recorded in
# $aux/bytes; its pid, exit code and the terminal modes before and after land in $aux.
# With "tty" as second argument its error stream goes to the terminal, else to $aux/stderr
# (an empty second argument). Any further NAME=VALUE words go into its environment.
start_run() {
  tm kill-session -t e2e 2>/dev/null
  rm -f "$aux"/{rc,stty_before,stty_after,go,pid,bytes,stderr}
  local run err="" env=""
  [[ ${2:-} == tty ]] || printf -v err '2> %q' "$aux/stderr"
  (($# > 2)) && printf -v env 'env %s' "$(printf '%q ' "${@:3}")"
  # The inner shell writes its pid and becomes the program, so that it can be signalled.
  printf -v run 'stty -g > %q; until [ -e %q ]; do sleep 0.02; done; cd %q && %s bash -c %q %q %q %s; echo $? > %q; stty -g > %q; printf %%s %q; sleep 60' \
    "$aux/stty_before" "$aux/go" "$1" "$env" 'echo $$ > "$1"; exec "$0"' "$program" "$aux/pid" \
    "$err" "$aux/rc" "$aux/stty_after" "$end_mark"
  tm new-session -d -x 80 -y 25 -s e2e "$run"
  tm pipe-pane -t e2e -o "cat >> $(printf %q "$aux/bytes")"
  touch "$aux/go"
}

# Whether the terminal reports mouse events to the program: "1 1" on, "0 0" off.
mouse_flags() { tm display -p -t e2e '#{mouse_standard_flag} #{mouse_sgr_flag}'; }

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

# The intro is drawn in the terminal's own colours (SGR 39/49, never an explicit black
# background), and the mouse is left to the terminal so that the text can be selected.
check "intro: default colours" "yes" "$(grep -aq $'\e\\[0;39;49m' "$aux/bytes" && echo yes || echo no)"
check "intro: no black background" "0" "$(grep -aPc '\e\[(\d*;)*40(;\d*)*m' "$aux/bytes")"
check "intro: mouse reporting off" "0 0" "$(mouse_flags)"

# A resize draws the whole screen again, cut to the smaller terminal, not wrapped; the
# screen keeps its size, so growing back shows all of it again.
drawn_rows() {  # drawn_rows WIDTH: the intro rows as a terminal that wide shows them
  local i
  for i in "${!expected_intro[@]}"; do
    printf '%s\n' "${expected_intro[$i]:0:$1}" | sed 's/[[:space:]]*$//'
  done
}
pane_rows() { tm capture-pane -p -t e2e | head -n 10 | sed 's/[[:space:]]*$//'; }
rows_drawn() { [[ $(pane_rows) == "$(drawn_rows "$1")" ]]; }
wait_rows() { wait_until 10 rows_drawn "$1"; }  # wait_rows WIDTH
: > "$aux/bytes"
tm resize-window -t e2e -x 60 -y 15
wait_rows 60
check "resize to 60x15: rows cut" "$(drawn_rows 60)" "$(pane_rows)"
check "resize to 60x15: cursor" "28 9" "$(tm display -p -t e2e '#{cursor_x} #{cursor_y}')"
check "resize to 60x15: drawn again" "yes" "$(grep -aq $'\e\\[2J' "$aux/bytes" && echo yes || echo no)"
tm resize-window -t e2e -x 80 -y 25
wait_rows 80
check "resize back to 80x25: whole rows" "$(drawn_rows 80)" "$(pane_rows)"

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

# Ctrl+C is the break key on a terminal: it cancels as Alt+C does.
start_run "$scratch"
wait_row 9 "$prompt"
tm send-keys -t e2e C-c
expect_end "ctrl+c at the prompt" 0
check "ctrl+c trace" "Cancelled at: INKEY (0)" "$(head -c 200 "$aux/stderr" | tr -d '\r' | sed -n 2p)"

# Ctrl+C during a long run, while the import fills the working table: the files written
# so far stay, and the table is closed whole (its header counts every record after it).
# The program stops itself once the table holds more than one record; the key is typed
# while it stands still, and the import, which reads the keys every 256 records, meets
# it long before its end, however loaded the machine.
big="$aux/big"
mkdir -p "$big"
au=$(printf '%400s' '' | tr ' ' a)
ti=$(printf '%150s' '' | tr ' ' t)
cells=(J "$au" "" "" "" "" "" "" "" "$ti" "" "" "" "" "" "" "" Source "")
line="$(IFS=$'\t' && echo "${cells[*]}")"$'\r'
{ printf 'PT\tAU\r\n' && yes "$line" | head -n 1000; } > "$big/data.txt"

# Whether the program of the run stands stopped (as the pause hook stops it).
run_stopped() {
  local pid
  pid=$(cat "$aux/pid" 2>/dev/null) || return 1
  [[ $(sed -E 's/^[0-9]+ \(.*\) (.).*/\1/' "/proc/$pid/stat" 2>/dev/null) == T ]]
}
# How many typed bytes wait unread on the pane's terminal: tmux passes a key on after
# send-keys has returned, and the program must find it there when it goes on.
keys_unread() {
  python3 -c 'import array, fcntl, os, sys, termios
fd = os.open(sys.argv[1], os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
n = array.array("i", [0])
fcntl.ioctl(fd, termios.FIONREAD, n)
print(n[0])' "$(tm display -p -t e2e '#{pane_tty}')"
}
keys_waiting() { (($(keys_unread) > 0)); }

start_run "$big" "" "LD_PRELOAD=$pause_hook" TEST_PAUSE_FILE=tavrin.dbf \
  "TEST_PAUSE_SIZE=$((611 + 1432))"
wait_row 9 "$prompt"
tm send-keys -t e2e x
if ! wait_until 60 run_stopped; then
  failed=$((failed + 1))
  echo "FAIL ctrl+c during the import: the program did not stop at the pause"
fi
tm send-keys -t e2e C-c
wait_until 10 keys_waiting
kill -CONT "$(cat "$aux/pid")"
expect_end "ctrl+c during the import" 0
trace=$(tr -d '\r' < "$aux/stderr")
check "ctrl+c during the import: trace" "Cancelled at: " "$(sed -n 2p <<<"$trace" | head -c 14)"
check "ctrl+c during the import: statement" "TAVRIN (136)" "$(tail -n 1 <<<"$trace")"
check "ctrl+c during the import: export rewritten" "yes" "$([[ -s $big/data2.txt ]] && echo yes || echo no)"
size=$(stat -c %s "$big/tavrin.dbf")
count=$(od -An -tu4 -j4 -N4 "$big/tavrin.dbf" | tr -d ' ')
check "ctrl+c during the import: table whole" "$size" "$((610 + count * 1432 + 1))"
check "ctrl+c during the import: end byte" "1a" "$(tail -c 1 "$big/tavrin.dbf" | od -An -tx1 | tr -d ' ')"

# An error alert: temp.dbf cannot be created while a folder of that name is in the way.
# The box stands in the middle of the 80x25 screen: rows 9 to 14, columns 17 to 61.
alert_run() {  # alert_run [tty]
  rm -rf "$aux/work" && mkdir -p "$aux/work/temp.dbf"
  printf 'PT\tAU\r\nJ\tA, B\r\n' > "$aux/work/data.txt"
  start_run "$aux/work" "${1:-}"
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
check "alert: mouse reporting on" "1 1" "$(mouse_flags)"
# Retry once the folder is gone: the box is taken down and the run completes. Its closing
# line comes below the screen's last row, which scrolls the screen up by two rows: one
# for the line, one for the shell's.
rmdir "$aux/work/temp.dbf"
tm send-keys -t e2e r
expect_end "alert, retry" 0
wait_row 24 "$end_mark"
check "screen restored after the alert" "${prompt}x" "$(row 7)"
check "closing line below the screen" "Converted 1 record into ti.txt, so.txt, au.txt and wos.txt." \
  "$(row 23)"
check "nothing left of the box" "" "$(for ((r = 8; r < 23; r++)); do row $r; done | tr -d '\n')"
check "converted after retry" "yes" "$([[ -s $aux/work/wos.txt ]] && echo yes || echo no)"
check "after the run: mouse reporting off" "0 0" "$(mouse_flags)"

# Quit writes the report and ends with exit code 1.
alert_run
tm send-keys -t e2e q
expect_end "alert, quit" 1
check "report" "Called from TAVRIN(59)  " "$(tail -c 24 "$aux/stderr")"

# Alt+C at the alert, the error stream on the terminal: the box comes down before the
# trace, which stands whole below the prompt row, and the shell's next words start a row
# of their own.
alert_run tty
tm send-keys -t e2e Escape c
expect_end "alert, cancel" 0
wait_row 17 "$end_mark"
expected_trace=("${prompt}x" "Cancelled at: INKEY (0)" "ALERT (0)" "DEFERROR (0)" "(b)ERRORSYS (0)"
  "DBCREATE (0)" "__DBCREATE (0)" "TAVRIN (59)" "$end_mark")
for i in "${!expected_trace[@]}"; do
  check "alert, cancel: row $((9 + i))" "${expected_trace[$i]}" "$(row $((9 + i)))"
done

# A fault signal at the alert (mouse reporting on): the terminal is given back, then the
# signal ends the process as it would have.
alert_run
kill -SEGV "$(cat "$aux/pid")"
expect_end "fault signal" 139
check "fault signal: mouse reporting off" "0 0" "$(mouse_flags)"

# A real export: the closing line below the screen counts its records and the values
# cut at their column widths (a value ends at its first double quote, as the import
# reads it). The line is longer than the terminal is wide: the pane's rows are joined.
if [[ -n ${5:-} ]]; then
  rm -rf "$aux/real" && mkdir -p "$aux/real"
  cp "$5" "$aux/real/data.txt"
  expected=$(LC_ALL=C awk -F'\t' '
    { sub(/\r$/, "") }
    NR == 1 { for (i = NF; i >= 1; i--) col[$i] = i; next }
    { n++
      v = $col["TI"]; sub(/".*/, "", v); if (length(v) > 200) ti++
      v = $col["SO"]; sub(/".*/, "", v); if (length(v) > 200) so++
      v = $col["AU"]; sub(/".*/, "", v); if (length(v) > 999) au++ }
    function kind(k, one, many) { return k == 1 ? k " " one : k " " many }
    END {
      line = "Converted " n " records into ti.txt, so.txt, au.txt and wos.txt"
      m = 0
      if (ti) cut[++m] = kind(ti, "title", "titles")
      if (so) cut[++m] = kind(so, "source", "sources")
      if (au) cut[++m] = kind(au, "author string", "author strings")
      if (m == 0) { print line "."; exit }
      line = line "; cut to fit their columns: " cut[1]
      for (i = 2; i <= m; i++) line = line (i == m ? " and " : ", ") cut[i]
      print line " (tavrin --plain keeps complete records)."
    }' "$aux/real/data.txt")
  start_run "$aux/real"
  wait_row 9 "$prompt"
  tm send-keys -t e2e x
  expect_end "real export" 0
  wait_row 24 "$end_mark"
  check "real export: values were cut" "yes" "$([[ $expected == *"cut to fit"* ]] && echo yes || echo no)"
  check "real export: closing line" "$expected" \
    "$(tm capture-pane -p -J -t e2e | sed 's/[[:space:]]*$//' | grep -F "Converted " | tail -n 1)"
fi

pane_summary tmux_screen
