#!/usr/bin/env bash
# Runs the Windows program under wine on a real terminal (a detached 80x25 tmux pane, to
# which wine's console draws): the missing-file screen, a full conversion of every real
# export compared byte for byte with what the Linux program makes of it, an error alert
# answered with Quit, and the same alert on a console whose buffer is 300 rows tall
# (today's default shape) and on one scrolled down that buffer; on those two the console's
# input mode must be as it was before the program started. Then a console with output
# above, read back from its buffer after the run; keys from a file or pipe with the
# screen's text to a file, as a batch file runs the program; and two exports merged in
# the complete-records mode, named by a wildcard the program expands itself, compared
# with what the Linux program makes of them. Then names in any script and paths of 400
# characters, the null device as an output, and a run with no console at all.
#
# Usage: wine_screens.sh LINUX_PROGRAM WINDOWS_BUILD EXPORTS SCRATCH
#   WINDOWS_BUILD holds tavrin.exe and console_setup.exe; EXPORTS holds the real exports
#   (*.txt); SCRATCH is an empty folder. The wine prefix is the one scripts/wine.sh
#   started (WINEPREFIX), or one made in SCRATCH.
# Exit status 0 when every check passed, 1 when one failed, 2 on bad usage, 77 when
# tmux or wine cannot run here.
set -u

if [[ $# -ne 4 ]]; then
  echo "usage: $0 LINUX_PROGRAM WINDOWS_BUILD EXPORTS SCRATCH" >&2
  exit 2
fi
linux=$(realpath "$1")
exe=$(realpath "$2/tavrin.exe")
setup=$(realpath "$2/console_setup.exe")
exports=$(realpath "$3")
scratch=$(realpath "$4")
for f in "$linux" "$exe" "$setup"; do
  [[ -f $f ]] || { echo "$0: no program at $f" >&2; exit 2; }
done
[[ -d $exports && -d $scratch ]] || { echo "$0: no folder at $3 or $4" >&2; exit 2; }
# wine's user may not reach the build (a clone in a folder closed to others): the
# programs run from the scratch folder, which it can reach.
mkdir -p "$scratch/bin"
cp "$exe" "$setup" "$scratch/bin/"
exe=$scratch/bin/tavrin.exe
setup=$scratch/bin/console_setup.exe
if ! command -v tmux >/dev/null; then
  echo "skipped: tmux is not installed"
  exit 77
fi
# shellcheck source=../../scripts/wine.sh
source "$(dirname "$0")/../../scripts/wine.sh"
if [[ -z ${WINEPREFIX:-} || ! -d ${WINEPREFIX:-}/drive_c ]]; then
  wine_start "$scratch/wine" || exit $?
fi
# wine's user must reach the scratch folders.
[[ -n ${WINE_AS_NOBODY:-} ]] && chmod o+rx "$scratch"

PANE_SOCKET="tavrin-wine-$$"
# wine starts slowly, and more slowly on a loaded machine.
PANE_WAIT=30
# shellcheck source=pane.sh
source "$(dirname "$0")/pane.sh"
trap 'tm kill-server 2>/dev/null' EXIT

# Starts COMMAND... (the Windows program or the console tool) under wine in FOLDER, in a
# fresh 80x25 pane; its exit code lands in FOLDER/../rc and its error stream in ../stderr.
start_run() {
  local folder=$1 run
  shift
  tm kill-session -t e2e 2>/dev/null
  rm -f "$folder/../rc" "$folder/../stderr"
  printf -v run 'cd %q && %s 2> ../stderr; echo $? > ../rc; sleep 600' "$folder" \
    "$(wine_command "$@")"
  tm new-session -d -x 80 -y 25 -s e2e "$run"
}

expect_end() {  # expect_end LABEL FOLDER EXIT_CODE SECONDS
  if wait_file "$2/../rc" "$4"; then
    check "$1: exit code" "$3" "$(cat "$2/../rc")"
  else
    failed=$((failed + 1))
    echo "FAIL $1: the program did not end within $4 s; the pane shows:"
    tm capture-pane -p -t e2e
  fi
}

# A folder the program (run as wine's user) may write to.
fresh() {
  rm -rf "$scratch/$1" && mkdir -p "$scratch/$1/run"
  wine_give "$scratch/$1"
  echo "$scratch/$1/run"
}

prompt="Press any key to continue..."

# ---- The missing-file screen, row by row as the Linux program draws it in the same pane.
screen_after_key() {  # the pane after the intro, a key x and the missing-file message
  if ! wait_row 9 "$prompt" 60; then
    echo "FAIL $1: the intro did not show within 60 s; the pane shows:" >&2
    tm capture-pane -p -t e2e >&2
    return 1
  fi
  tm send-keys -t e2e x
  wait_row 11 "$prompt"
  tm capture-pane -p -t e2e | sed 's/[[:space:]]*$//'
}

mkdir -p "$scratch/linux-missing/run"
tm kill-session -t e2e 2>/dev/null
tm new-session -d -x 80 -y 25 -s e2e "cd '$scratch/linux-missing/run' && '$linux'; sleep 600"
linux_screen=$(screen_after_key "Linux program")
tm send-keys -t e2e Escape

dir=$(fresh missing)
start_run "$dir" "$exe"
windows_screen=$(screen_after_key "Windows program") || exit 1
check "missing-file screen as on Linux" "$linux_screen" "$windows_screen"
check "missing-file row" "The file data.txt is missing." "$(row 10)"
tm send-keys -t e2e Escape
expect_end "missing file" "$dir" 0 30
check "nothing created" "" "$(ls -A "$dir")"

# ---- Every real export, converted by both programs; every file the run leaves compared.
outputs=(data2.txt temp.dbf tavrin.dbf ti.txt so.txt au.txt wos.txt)
shopt -s nullglob
exports_found=0
for export in "$exports"/*.txt; do
  exports_found=$((exports_found + 1))
  name=$(basename "$export" .txt)
  # An export in the plain-text layout is no input of the default run: both programs
  # say what to run instead, end with 2 and write nothing.
  code=0
  head -c 6 "$export" | LC_ALL=C grep -qaE "$(printf '^(\xef\xbb\xbf)?FN ')" && code=2
  mkdir -p "$scratch/linux-$name"
  cp "$export" "$scratch/linux-$name/data.txt"
  (cd "$scratch/linux-$name" && printf ' ' | "$linux" >/dev/null 2>&1)
  dir=$(fresh "windows-$name")
  cp "$export" "$dir/data.txt"
  wine_give "$dir/data.txt"
  start_run "$dir" "$exe"
  wait_row 9 "$prompt" 60
  tm send-keys -t e2e x
  expect_end "conversion of $name" "$dir" "$code" 300
  for out in "${outputs[@]}"; do
    if [[ $code -ne 0 ]]; then
      check "$name: no $out, as on Linux" "absent absent" \
        "$([[ -e $scratch/linux-$name/$out ]] && echo made || echo absent) $([[ -e $dir/$out ]] && echo made || echo absent)"
    elif cmp -s "$scratch/linux-$name/$out" "$dir/$out"; then
      check "$name: $out as on Linux" same same
    else
      check "$name: $out as on Linux ($(stat -c %s "$scratch/linux-$name/$out" 2>/dev/null || echo none) bytes)" \
        same "differs: $(cmp "$scratch/linux-$name/$out" "$dir/$out" 2>&1 | head -1)"
    fi
  done
done
if [[ $exports_found -eq 0 ]]; then
  failed=$((failed + 1))
  echo "FAIL no real export (*.txt) in $exports"
fi

# ---- An error alert: temp.dbf cannot be created while a folder of that name is in the
# way. The box stands in the middle of the 80x25 window: rows 9 to 14.
alert_run() {  # alert_run LABEL COMMAND...
  dir=$(fresh "$1")
  shift
  mkdir "$dir/temp.dbf"
  printf 'PT\tAU\r\nJ\tA, B\r\n' >"$dir/data.txt"
  wine_give "$dir"
  start_run "$dir" "$@"
  wait_row 9 "$prompt" 60
  tm send-keys -t e2e x
  wait_row 11 "$(printf '%33s(DOS Error 5)' '')"
}

check_alert() {  # check_alert LABEL
  check "$1: row above the box" "" "$(row 8)"
  check "$1: message" "$(printf '%19sError DBFNTX/1004  Create error: temp.dbf' '')" "$(row 10)"
  check "$1: OS text" "$(printf '%33s(DOS Error 5)' '')" "$(row 11)"
  check "$1: options" "$(printf '%27sQuit    Retry    Default' '')" "$(row 13)"
  check "$1: row below the box" "" "$(row 15)"
}

alert_run alert "$exe"
check_alert "alert"
check "alert covers the prompt" "Press any key to" "$(row 9)"
tm send-keys -t e2e q
expect_end "alert, quit" "$dir" 1 30
report=$(tr -d '\r' <"$dir/../stderr")
check "report: message" "Error DBFNTX/1004  Create error: temp.dbf (DOS Error 5)" \
  "$(sed -n 2p <<<"$report")"
check "report: last level" "Called from TAVRIN(59)  " "$(tail -n 1 <<<"$report")"

# ---- Today's default console, cleared: a buffer far taller than its window. The screen is
# the window, so the alert is centred where the user looks.
alert_run tall "$setup" --cleared 300 0 "$exe"
check_alert "tall buffer"
tm send-keys -t e2e q
expect_end "tall buffer, quit" "$dir" 1 30

# ---- Consoles with earlier output: the program's screen is the window below it, the
# output above stays in the scrollback, and the cursor ends below the program's last row.
# Read back from the buffer (console_setup --dump: a cursor line, then the buffer's rows
# from row 0), since a window away from the buffer's top is not drawn where it is on the
# terminal that wine's console draws to. The run: the intro, a key, the missing-file
# message, a key.
scrollback_run() {  # scrollback_run LABEL BUFFER_ROWS WINDOW_TOP FILL_LINES
  local label=$1 fill=$4 dump rows top
  dir=$(fresh "$label")
  start_run "$dir" "$setup" --fill "$fill" --dump ../dump.txt "$2" "$3" "$exe"
  if ! wait_text "$prompt" 60; then
    check "$label: intro" "$prompt" "$(tm capture-pane -p -t e2e | grep -n . | head -3)"
    return
  fi
  tm send-keys -t e2e x
  wait_text "The file data.txt is missing."
  tm send-keys -t e2e x
  expect_end "$label" "$dir" 0 30
  dump=$(tr -d '\r' <"$dir/../dump.txt" 2>/dev/null)
  rows=$(tail -n +2 <<<"$dump")
  # The screen's top row in the buffer (0-based): the row above the intro's first line.
  top=$(grep -nxF -- "$(sed -n 2p <<<"$linux_screen")" <<<"$rows" | head -n 1 | cut -d: -f1)
  top=$((${top:-0} - 2))
  check "$label: the screen as on Linux" "$(sed -n 1,12p <<<"$linux_screen")" \
    "$(sed -n "$((top + 1)),$((top + 12))p" <<<"$rows" | sed '$s/x$//')"
  check "$label: the window shows the screen" "window $top $((top + 24))" \
    "$(head -n 1 <<<"$dump" | cut -d' ' -f4-6)"
  check "$label: cursor at the start of the row below the last prompt" "cursor $((top + 12)) 0" \
    "$(head -n 1 <<<"$dump" | cut -d' ' -f1-3)"
  check "$label: nothing on the cursor's row or below it" "" \
    "$(sed -n "$((top + 13)),\$p" <<<"$rows" | tr -d '\n')"
  # The first earlier line the buffer still holds (first_old, kept for the caller): from
  # it on, every line up to the last comes in order right above the screen.
  first_old=$(grep -m1 -x 'old [0-9]*' <<<"$rows" | cut -c5-)
  [[ $fill -gt 0 ]] || return
  check "$label: earlier output kept, in order, right above the screen" \
    "$(seq -f 'old %g' "${first_old:-1}" "$fill")" \
    "$(sed -n "$((top - fill + ${first_old:-1})),$((top))p" <<<"$rows")"
}
# Scrolled down to the buffer's end: the console drops its oldest rows to make room.
scrollback_run scrolled 300 275 0
# A tall buffer with room below the earlier output; a buffer so full that the console
# drops the oldest of it.
scrollback_run scrollback 300 0 40
scrollback_run full-buffer 60 0 100
check "full buffer: the console dropped its oldest rows" yes \
  "$([[ ${first_old:-1} -gt 1 ]] && echo yes || echo "no: row 0 is old ${first_old:-?}")"

# ---- Keys from a file or a pipe, the screen's text to a file: as Linux's piped mode
# does, with CR LF line ends. console_setup gives the program the console with them,
# as cmd does.
batch_run() {  # batch_run LABEL KEYS --keys|--pipe [SETUP]: SETUP runs in the folder $dir
  dir=$(fresh "$1")
  printf '%s' "$2" >"$dir/../keys"
  (cd "$dir" && eval "${4:-:}")
  wine_give "$dir"
  start_run "$dir" "$setup" "$3" ../keys --out ../stdout 300 0 "$exe"
}
linux_batch() {  # linux_batch KEYS [SETUP]: the Linux program's piped run, in $linux_dir
  linux_dir=$scratch/linux-batch-$1-$RANDOM/run
  mkdir -p "$linux_dir"
  (cd "$linux_dir" && eval "${2:-:}" && printf '%s' "$1" | "$linux" >../stdout 2>/dev/null)
}
check_batch_out() {  # check_batch_out LABEL
  check "$1: screen text as Linux's piped output" "$(cat "$linux_dir/../stdout")" \
    "$(tr -d '\r' <"$dir/../stdout")"
  check "$1: every line ends in CR LF" "0" "$(grep -vc $'\r$' "$dir/../stdout")"
}

export_file=$exports/wosfile_wos_tab_delimited_win_utf8.txt
copy_export='cp "$export_file" data.txt'
batch_run batch-conversion x --keys "$copy_export"
expect_end "batch conversion" "$dir" 0 300
linux_batch x "$copy_export"
check_batch_out "batch conversion"
for out in ti.txt so.txt au.txt wos.txt; do
  check "batch conversion: $out as on Linux" same \
    "$(cmp -s "$linux_dir/$out" "$dir/$out" && echo same || echo differs)"
done

# temp.dbf cannot be created while a folder of that name is in the way.
alert_setup='mkdir temp.dbf && printf "PT\tAU\r\nJ\tA, B\r\n" >data.txt'
report="Error DBFNTX/1004  Create error: temp.dbf (DOS Error 5)"
batch_run batch-alert xq --pipe "$alert_setup"
expect_end "piped keys: alert answered with q" "$dir" 1 60
check "piped keys: report" "$report" "$(tr -d '\r' <"$dir/../stderr" | sed -n 2p)"
linux_batch xq "$alert_setup"
check_batch_out "piped keys"

batch_run batch-ended x --pipe "$alert_setup"
expect_end "piped keys: the input ends at the alert" "$dir" 1 60
check "piped keys, input ended: report" "$report" "$(tr -d '\r' <"$dir/../stderr" | sed -n 2p)"
linux_batch x "$alert_setup"
check_batch_out "piped keys, input ended"

# ---- An old data2.txt that cannot be made new: never converted. Read-only (what
# "attrib +r" sets), the alert offers Quit and Retry; once writable again, Retry converts
# as on Linux. A folder in its place, answered with Quit, ends the run with exit code 1.
stale_run() {  # stale_run LABEL: data.txt and an old data2.txt in place, the alert up
  dir=$(fresh "$1")
  printf 'PT\tAU\r\nJ\tNew, B\r\n' >"$dir/data.txt"
  printf '"J","Old, A"\r\n' >"$dir/data2.txt"
  wine_give "$dir"
  chmod a-w "$dir/data2.txt"
  start_run "$dir" "$exe"
  wait_row 9 "$prompt" 60
  tm send-keys -t e2e x
  wait_row 11 "$(printf '%33s(DOS Error 5)' '')"
}
mkdir -p "$scratch/linux-stale"
printf 'PT\tAU\r\nJ\tNew, B\r\n' >"$scratch/linux-stale/data.txt"
(cd "$scratch/linux-stale" && printf ' ' | "$linux" >/dev/null 2>&1)

stale_run stale
check "read-only data2.txt: message" "Error BASE/2017  Create error: data2.txt" \
  "$(row 10 | sed 's/^ *//')"
check "read-only data2.txt: options" "Quit    Retry" "$(row 13 | sed 's/^ *//')"
chmod u+w "$dir/data2.txt"
tm send-keys -t e2e r
expect_end "read-only data2.txt, retry" "$dir" 0 60
check "read-only data2.txt, retry: the closing line" \
  "Converted 1 record into ti.txt, so.txt, au.txt and wos.txt." \
  "$(tm capture-pane -p -J -t e2e | grep -F 'Converted ' | sed 's/[[:space:]]*$//')"
for out in "${outputs[@]}"; do
  check "read-only data2.txt, retry: $out as a clean run on Linux" same \
    "$(cmp -s "$scratch/linux-stale/$out" "$dir/$out" && echo same || echo differs)"
done

stale_run stale-quit
tm send-keys -t e2e q
expect_end "read-only data2.txt, quit" "$dir" 1 30
check "read-only data2.txt, quit: report" "Called from TAVRIN(23)  " \
  "$(tr -d '\r' <"$dir/../stderr" | tail -n 1)"
check "read-only data2.txt, quit: the old file kept" '"J","Old, A"' "$(tr -d '\r' <"$dir/data2.txt")"
check "read-only data2.txt, quit: nothing else made" "data.txt data2.txt" "$(ls "$dir" | xargs)"

# ---- Complete records: "savedrecs*.txt" as cmd would pass it, matched by the program in
# name order. A console made for the program alone waits for a key after the report, so
# a key is sent once the output stands; anywhere else the key goes to the shell.
tab_exports=("$exports"/wosfile_wos_tab_delimited_win_utf8.txt "$exports"/wosfile_wos_tab_delimited_win_utf16.txt)
if [[ -f ${tab_exports[0]} && -f ${tab_exports[1]} ]]; then
  mkdir -p "$scratch/linux-records"
  dir=$(fresh "windows-records")
  for d in "$scratch/linux-records" "$dir"; do
    cp "${tab_exports[0]}" "$d/savedrecs.txt"
    cp "${tab_exports[1]}" "$d/savedrecs(1).txt"
  done
  wine_give "$dir"
  (cd "$scratch/linux-records" && "$linux" "savedrecs(1).txt" savedrecs.txt 2>../linux-report)
  start_run "$dir" "$exe" "savedrecs*.txt"
  # The program empties the console's input just before it waits, so a key typed as
  # records.txt appears can be lost: it is typed again until the run ends.
  if wait_file "$dir/records.txt" 120; then
    key_until_end() { tm send-keys -t e2e x && wait_file "$dir/../rc" 2; }
    wait_until 60 key_until_end
  fi
  expect_end "records" "$dir" 0 60
  check "records: records.txt as on Linux" same \
    "$(cmp -s "$scratch/linux-records/records.txt" "$dir/records.txt" && echo same || echo differs)"
  check "records: report as on Linux" "$(cat "$scratch/linux-report")" \
    "$(sed 's/Press any key to close this window\.$//' "$dir/../stderr")"
  check "records: nothing else left" "records.txt savedrecs(1).txt savedrecs.txt" \
    "$(cd "$dir" && echo *)"
fi

# ---- Names in any script. Exports named in Chinese, Polish and French and one in ASCII,
# in a folder named in two scripts, merged by "*.txt" as cmd passes it: records.txt and
# the report byte for byte as the Linux program makes them of the same files in name
# order. Then -o into such a folder, the report as the console shows it (read back from
# its buffer), a path of 400 characters and more, the null device as the output, and a
# run with no console at all.
plain_export=$exports/wosfile_wos_plaintext.txt
ascii_export=$exports/scientopy_wos_6500_6525_first8.txt
if [[ -f ${tab_exports[0]} && -f ${tab_exports[1]} && -f $plain_export && -f $ascii_export ]]; then
  folder_name=$'\xe6\x96\x87\xe7\x8c\xae \xc5\x81\xc3\xb3d\xc5\xba'
  name_exports=($'\xe6\x96\x87\xe7\x8c\xae.txt' $'\xc5\x81\xc3\xb3d\xc5\xba.txt' $'\xc3\x89t\xc3\xa9.txt' savedrecs.txt)
  sources=("${tab_exports[0]}" "${tab_exports[1]}" "$plain_export" "$ascii_export")
  linux_names=$scratch/linux-names/$folder_name
  names_run=$(fresh windows-names)
  dir=$names_run/$folder_name
  mkdir -p "$linux_names" "$dir"
  for i in "${!name_exports[@]}"; do
    cp "${sources[$i]}" "$linux_names/${name_exports[$i]}"
    cp "${sources[$i]}" "$dir/${name_exports[$i]}"
  done
  wine_give "$names_run"
  mapfile -t in_order < <(printf '%s\n' "${name_exports[@]}" | LC_ALL=C sort)
  (cd "$linux_names" && "$linux" --plain "${in_order[@]}" 2>../report)

  # A key after the report, in case the console counts as the program's own.
  key_until_end() { tm send-keys -t e2e x && wait_file "$1/../rc" 2; }
  start_run "$dir" "$exe" --plain "*.txt"
  wait_file "$dir/records.txt" 120 && wait_until 60 key_until_end "$dir"
  expect_end "names" "$dir" 0 60
  check "names: records.txt as on Linux" same \
    "$(cmp -s "$linux_names/records.txt" "$dir/records.txt" && echo same || echo differs)"
  check "names: report as on Linux" "$(cat "$linux_names/../report")" \
    "$(sed 's/Press any key to close this window\.$//' "$dir/../stderr")"

  # -o into the folder, named from the one above it.
  (cd "$linux_names/.." && "$linux" --plain -o "$folder_name/out.txt" "$folder_name/${name_exports[1]}" 2>/dev/null)
  start_run "$names_run" "$exe" --plain -o "$folder_name\\out.txt" "$folder_name\\${name_exports[1]}"
  wait_file "$dir/out.txt" 120 && wait_until 60 key_until_end "$names_run"
  expect_end "names: -o" "$names_run" 0 60
  check "names: -o into the folder as on Linux" same \
    "$(cmp -s "$linux_names/out.txt" "$dir/out.txt" && echo same || echo differs)"

  # The report on the console itself: no redirection of the error stream.
  rm -f "$dir/records.txt" "$dir/out.txt" "$names_run/rc" "$names_run/dump.txt"
  tm kill-session -t e2e 2>/dev/null
  printf -v run 'cd %q && %s; echo $? > ../rc; sleep 600' "$dir" \
    "$(wine_command "$setup" --dump ../dump.txt 300 0 "$exe" --plain "*.txt")"
  tm new-session -d -x 80 -y 25 -s e2e "$run"
  wait_file "$dir/records.txt" 120 && wait_until 60 key_until_end "$dir"
  expect_end "names on the console" "$dir" 0 60
  for name in "${name_exports[@]:0:3}"; do
    line=$(grep -m1 -F -- "$name: " "$linux_names/../report")
    check "names: the console shows the report line of $name" "$line" \
      "$(grep -m1 -F -- "$name: " "$names_run/dump.txt" 2>/dev/null)"
  done

  # A path of 400 characters and more, named from the run's folder.
  ete=${name_exports[2]}
  long_path=$folder_name
  while [[ ${#long_path} -lt 400 ]]; do long_path+=/$(printf 'p%.0s' {1..60})$'\xc3\xa9'; done
  mkdir -p "$names_run/$long_path" "$linux_names/../$long_path"
  cp "$plain_export" "$names_run/$long_path/$ete"
  cp "$plain_export" "$linux_names/../$long_path/$ete"
  wine_give "$names_run"
  (cd "$linux_names/.." && "$linux" --plain -o "$long_path/records.txt" "$long_path/$ete" 2>/dev/null)
  start_run "$names_run" "$exe" --plain -o "${long_path//\//\\}\\records.txt" \
    "${long_path//\//\\}\\$ete"
  wait_file "$names_run/$long_path/records.txt" 120 && wait_until 60 key_until_end "$names_run"
  expect_end "names: a path of ${#long_path} characters" "$names_run" 0 60
  check "names: records.txt at the end of the long path as on Linux" same \
    "$(cmp -s "$linux_names/../$long_path/records.txt" "$names_run/$long_path/records.txt" &&
      echo same || echo differs)"

  # The null device as the output: written to, nothing left beside it.
  before=$(cd "$dir" && ls -A | LC_ALL=C sort | xargs)
  start_run "$dir" "$exe" --plain -o NUL "*.txt"
  wait_until 60 key_until_end "$dir"
  expect_end "names: -o NUL" "$dir" 0 60
  check "names: -o NUL written" yes \
    "$(grep -q 'written to NUL' "$names_run/stderr" && echo yes || cat "$names_run/stderr")"
  check "names: -o NUL leaves no file" "$before" "$(cd "$dir" && ls -A | LC_ALL=C sort | xargs)"
fi

# ---- No console at all (a scheduled task, another program's child): with keys from a
# file and the output to one, the conversion needs none and asks for none.
nocon_export=$exports/wosfile_wos_tab_delimited_win_utf8.txt
if [[ -f $nocon_export && -f $scratch/linux-wosfile_wos_tab_delimited_win_utf8/wos.txt ]]; then
  dir=$(fresh no-console)
  cp "$nocon_export" "$dir/data.txt"
  printf ' ' >"$dir/../keys.txt"
  wine_give "$scratch/no-console"
  (cd "$dir" && wine_run "$exe" <../keys.txt >../out.txt 2>../stderr; echo $? >../rc)
  check "no console: exit code" 0 "$(cat "$dir/../rc")"
  check "no console: no error" "" "$(cat "$dir/../stderr")"
  for out in "${outputs[@]}"; do
    check "no console: $out as on Linux" same \
      "$(cmp -s "$scratch/linux-wosfile_wos_tab_delimited_win_utf8/$out" "$dir/$out" && echo same ||
        echo differs)"
  done
  check "no console: the screen's text in the output" yes \
    "$(grep -q 'Press any key to continue' "$dir/../out.txt" && echo yes || echo no)"
fi

pane_summary wine_screens
