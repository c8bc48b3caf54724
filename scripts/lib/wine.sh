# Wine, for the tests of the real Windows programs on the X server in $DISPLAY. Sourced, not run.
source "$(dirname "${BASH_SOURCE[0]}")/check.sh"

export WINEDEBUG=${WINEDEBUG:--all}
# No download prompts for Mono or Gecko while a prefix is made.
export WINEDLLOVERRIDES="mscoree,mshtml="

# Makes a fresh Wine prefix and boots it, with the display already set (a prefix booted without
# one has no window driver later), and exports WINEPREFIX.
new_wine_prefix() {
  WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/rimag-wine.XXXXXX")
  export WINEPREFIX
  wineboot --init >/dev/null 2>&1 || true
  wineserver -w
}

# Ends the prefix's Wine processes and removes it.
remove_wine_prefix() {
  [ -n "${WINEPREFIX:-}" ] || return 0
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}

# --- For tests of the real window: its windows found by caption on $DISPLAY, with xdotool. ---

caption='R等級、Ｉ等級計算'

# The ids of the mapped windows with the caption $1 (the main window's by default), one a line.
program_windows() {
  xdotool search --onlyvisible --name "^${1:-$caption}\$" 2>/dev/null || true
}

# Starts the Windows program $1 in the background; its exit status goes to
# $WINEPREFIX/exit-status.
start_program() {
  rm -f "$WINEPREFIX/exit-status"
  (cd "$WINEPREFIX" && { wine "$1" >/dev/null 2>&1; echo $? > "$WINEPREFIX/exit-status"; }) &
}

program_exited() {
  [ -s "$WINEPREFIX/exit-status" ]
}

# Waits up to $1 seconds for $2 windows with the caption; prints the first one's id.
wait_for_windows() {
  local limit=$1 count=$2 step
  for step in $(seq $((limit * 5))); do
    if [ "$(program_windows | wc -l)" -ge "$count" ]; then
      program_windows | head -n 1
      return 0
    fi
    program_exited && return 1
    sleep 0.2
  done
  return 1
}

# Waits up to $1 seconds for the program to end; prints its exit status.
wait_for_exit() {
  local step
  for step in $(seq $(($1 * 5))); do
    if program_exited; then
      cat "$WINEPREFIX/exit-status"
      return 0
    fi
    sleep 0.2
  done
  return 1
}

# Closes the window as its close button does and checks that the program ends with status 0.
close_program() {
  xdotool key --window "$1" alt+F4 2>/dev/null
  local status
  if ! status=$(wait_for_exit 20); then
    fail "$2: the program did not end on Alt+F4"
    wineserver -k
    return
  fi
  [ "$status" = 0 ] || fail "$2: exit status $status after Alt+F4"
}
