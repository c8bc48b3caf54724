# Wine and an X server without a screen, for running the Windows build here. Sourced, not run.

export WINEDEBUG=${WINEDEBUG:--all}
# No download prompts for Mono or Gecko while a prefix is made.
export WINEDLLOVERRIDES="mscoree,mshtml="

# Starts an Xvfb of 1280 x 1024 on a free display number and exports DISPLAY; stop_xvfb ends it.
start_xvfb() {
  local number_file
  number_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$number_file" >/dev/null 2>&1 &
  xvfb_pid=$!
  local tries
  for tries in $(seq 100); do
    [ -s "$number_file" ] && break
    sleep 0.1
  done
  DISPLAY=":$(head -n 1 "$number_file")"
  rm -f "$number_file"
  export DISPLAY
}

stop_xvfb() {
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  xvfb_pid=
}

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
