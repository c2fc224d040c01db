#!/usr/bin/env bash
# Runs Windows programs under wine with no display, in a private prefix made once per
# test run. Meant to be sourced:
#
#   source scripts/wine.sh
#   wine_start FOLDER || exit $?  # 0 ready; 77 when wine cannot start here (says why)
#   wine_run PROGRAM.exe [ARGUMENTS...]
#   wine_stop
#
# wine_start makes the prefix in FOLDER (the first start of a prefix takes a while) and
# exports what later calls, and scripts started afterwards, need: the loader, the prefix,
# and the settings that keep wine quiet (no debug output, no offer to install its .NET
# and HTML engines).
#
# Run as root, wine runs as the unprivileged user nobody instead: wine lets root write
# files marked read-only, which Windows refuses, and the tests rely on that refusal.
# Folders such a program writes to are handed over with wine_give.

wine_loader() {  # the 64-bit loader; Debian keeps it outside PATH, in /usr/lib/wine
  local candidate
  for candidate in "${WINE_LOADER:-}" "$(command -v wine64 2>/dev/null)" /usr/lib/wine/wine64 \
    "$(command -v wine 2>/dev/null)"; do
    [[ -n $candidate && -x $candidate ]] && { echo "$candidate"; return 0; }
  done
  return 1
}

wine_start() {
  local folder=$1 loader
  if ! loader=$(wine_loader); then
    echo "skipped: wine is not installed (no wine64 or wine loader found)"
    return 77
  fi
  export WINE_LOADER=$loader WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
  export WINE_AS_NOBODY=
  [[ $(id -u) -eq 0 ]] && WINE_AS_NOBODY=1
  unset DISPLAY WAYLAND_DISPLAY
  mkdir -p "$folder/home"
  export WINEPREFIX=$folder/home/prefix WINE_HOME=$folder/home
  wine_give "$folder/home"
  chmod o+rx "$folder"
  if ! eval "$(wine_command_for test -w "$WINE_HOME")"; then
    echo "wine_start: wine's user cannot reach $WINE_HOME (a parent folder is closed to it)" >&2
    return 1
  fi
  if ! wine_run wineboot --init </dev/null >"$folder/wineboot.log" 2>&1 ||
    ! wine_wait || [[ ! -d $WINEPREFIX/drive_c/windows ]]; then
    echo "skipped: wine cannot start here (wineboot failed):"
    tail -n 5 "$folder/wineboot.log"
    return 77
  fi
}

# The command line that runs PROGRAM [ARGUMENTS...] under wine, quoted for a shell.
wine_command() {
  wine_command_for "$WINE_LOADER" "$@"
}

wine_run() {
  eval "$(wine_command "$@")"
}

# Lets the user that wine runs as write to FOLDER (or file), with everything in it.
wine_give() {
  if [[ -n ${WINE_AS_NOBODY:-} ]]; then chown -R 65534:65534 "$1"; fi
}

wine_server() {  # the prefix's server, next to the loader
  local dir candidate
  dir=$(dirname "$WINE_LOADER")
  for candidate in "$dir/wineserver64" "$dir/wineserver" "$(command -v wineserver 2>/dev/null)"; do
    [[ -n $candidate && -x $candidate ]] && { echo "$candidate"; return 0; }
  done
  return 1
}

wine_wait() {  # until every program of the prefix has ended
  local server
  server=$(wine_server) || return 0
  eval "$(wine_command_for "$server" -w)"
}

wine_stop() {
  local server
  [[ -n ${WINE_LOADER:-} ]] || return 0
  server=$(wine_server) || return 0
  eval "$(wine_command_for "$server" -k)" 2>/dev/null || true
}

# The command line that runs COMMAND [ARGUMENTS...] as wine's user, quoted for a shell.
wine_command_for() {
  local words=()
  if [[ -n ${WINE_AS_NOBODY:-} ]]; then
    words=(setpriv --reuid=65534 --regid=65534 --clear-groups env "HOME=$WINE_HOME")
  fi
  words+=("$@")
  printf '%q ' "${words[@]}"
}
