#!/usr/bin/env bash
# The real rimag.exe under Wine, with Windows' own window system, on the X server in $DISPLAY,
# in a fresh Wine prefix: its window, a pair typed and calculated and read back, Help, a
# screenshot, the marker rule on the real c:\ms_dos.txt, and --version.
# Usage: wine_program_test.sh RIMAG_EXE RIMAG_CLI_EXE CONTROLS_FILE SCREENSHOT_FOLDER
# CONTROLS_FILE is the layout table as the build writes it (form1_controls): a line
# "NAME LEFT TOP WIDTH HEIGHT" in twips for each control.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/wine.sh"
program=$(realpath "$1")
cli=$(realpath "$2")
layout=$(realpath "$3")
shots=$(realpath "$4")
help_caption='Ｒ，Ｉ等級計算'

at_exit remove_wine_prefix
new_wine_prefix
# Debian's Wine has no Tahoma of its own and a copy loses thin strokes at small sizes: the
# dialog fonts are drawn with the Japanese font, in this prefix only.
for font in "MS Shell Dlg" "MS Shell Dlg 2"; do
  wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes' \
    /v "$font" /t REG_SZ /d "Noto Sans CJK JP" /f >/dev/null 2>&1
done
marker="$WINEPREFIX/drive_c/ms_dos.txt"

# The control $1's left and top in twips, from the layout table.
control_corner() {
  awk -v name="$1" '$1 == name && $2 ~ /^[0-9]+$/ && $3 ~ /^[0-9]+$/ { print $2, $3; exit }' "$layout"
}
# The box Text<N>'s position in pixels in the client area (15 twips to a pixel): a point inside
# it, near its left end.
box_point() {
  local left top
  read -r left top < <(control_corner "Text$1") || true
  [ -n "${left:-}" ] && [ -n "${top:-}" ] && echo "$((left / 15 + 20)) $((top / 15 + 9))"
}
# A point inside the button $1.
button_point() {
  local left top
  read -r left top < <(control_corner "$1") || true
  [ -n "${left:-}" ] && [ -n "${top:-}" ] && echo "$((left / 15 + 36)) $((top / 15 + 12))"
}
# Every box and button must be found in the table, or the clicks below would land anywhere.
for field in $(seq 25); do
  [ -n "$(box_point "$field")" ] || fail "Text$field is not found in the layout table $layout"
done
for button in Command1 Command2; do
  [ -n "$(button_point "$button")" ] || fail "$button is not found in the layout table $layout"
done
stop_on_failures

click_at() {
  xdotool mousemove --window "$1" $2 $3 click 1 2>/dev/null
  sleep 0.2
}

# The whole text of box Text<N>, through the clipboard.
read_box() {
  click_at "$1" $(box_point "$2")
  # xclip stays in the background holding the selection until another program takes it; its
  # output away from the caller's $(...), which would otherwise wait for it to end.
  printf '' | xclip -selection clipboard >/dev/null 2>&1
  xdotool key --window "$1" ctrl+a ctrl+c 2>/dev/null
  local tries text=
  for tries in $(seq 20); do
    sleep 0.1
    text=$(xclip -o -selection clipboard 2>/dev/null || true)
    [ -n "$text" ] && break
  done
  printf '%s' "$text"
}

type_into_box() {
  click_at "$1" $(box_point "$2")
  xdotool key --window "$1" ctrl+a BackSpace 2>/dev/null
  xdotool type --window "$1" --delay 30 "$3" 2>/dev/null
}

# --- The window: a pair typed, 計算 pressed, every box read back against rimag-cli.exe. ------
start_program "$program"
if window=$(wait_for_windows 60 1); then
  size=$(xdotool getwindowgeometry --shell "$window" 2>/dev/null | grep -E '^(WIDTH|HEIGHT)=' |
         tr '\n' ' ')
  [ "$size" = "WIDTH=$((5910 / 15)) HEIGHT=$((5280 / 15)) " ] ||
    fail "the client area is $size, not 5910 x 5280 twips"

  # V and B-V of both stars.
  type_into_box "$window" 1 8
  type_into_box "$window" 3 0.5
  type_into_box "$window" 6 9
  type_into_box "$window" 8 0.25
  click_at "$window" $(button_point Command1)  # 計算
  sleep 0.5
  import -window "$window" "$shots/window-windows.png"
  expected=$(wine "$cli" --v1 8 --bv1 0.5 --v2 9 --bv2 0.25 --format fields | tr -d '\r')
  for field in $(seq 25); do
    want=$(sed -n "s/^Text$field=//p" <<<"$expected")
    got=$(read_box "$window" "$field")
    [ "$got" = "$want" ] || fail "Text$field reads '$got', rimag-cli.exe gives '$want'"
  done

  click_at "$window" $(button_point Command2)  # Help
  help=
  for step in $(seq 100); do
    help=$(program_windows "$help_caption" | head -n 1)
    [ -n "$help" ] && break
    sleep 0.2
  done
  if [ -n "$help" ]; then
    sleep 0.5
    import -window "$help" "$shots/help-windows.png"
    # Enter presses its OK button; until the box has the keyboard a key may go nowhere.
    for step in $(seq 10); do
      xdotool key --window "$help" Return 2>/dev/null
      sleep 0.5
      [ -z "$(program_windows "$help_caption")" ] && break
    done
    [ -z "$(program_windows "$help_caption")" ] || fail "the help box did not close on Enter"
  else
    fail "Help opened no box"
  fi
  close_program "$window" "the window"
else
  fail "no window appeared within 60 s"
  wineserver -k
fi

# --- The marker c:\ms_dos.txt: only an ordinary file ends the program before its window. ------
touch "$marker"
start_program "$program"
if status=$(wait_for_exit 30); then
  [ "$status" = 0 ] || fail "with c:\\ms_dos.txt a regular file: exit status $status, not 0"
else
  fail "with c:\\ms_dos.txt a regular file: the program did not end"
  wineserver -k
fi
[ -z "$(program_windows)" ] || fail "with c:\\ms_dos.txt a regular file: a window was shown"

check_window_despite_marker() {
  start_program "$program"
  if window=$(wait_for_windows 60 1); then
    close_program "$window" "with c:\\ms_dos.txt $1"
  else
    fail "with c:\\ms_dos.txt $1: no window was shown"
    wineserver -k
  fi
}
rm -f "$marker"
mkdir "$marker"
check_window_despite_marker "a directory"
rmdir "$marker"
for attribute in +h +s; do
  touch "$marker"
  wine attrib "$attribute" 'c:\ms_dos.txt' >/dev/null 2>&1
  check_window_despite_marker "with attribute $attribute"
  wine attrib -h -s 'c:\ms_dos.txt' >/dev/null 2>&1
  rm -f "$marker"
done

# --- --version: one line on standard output and no window, for both programs alike. ---------
version_line=$(cd "$WINEPREFIX" && timeout 60 wine "$program" --version | tr -d '\r') ||
  fail "rimag.exe --version did not end with status 0"
cli_version_line=$(wine "$cli" --version | tr -d '\r')
[[ "$version_line" =~ ^rimag\ [0-9]+\.[0-9]+\.[0-9]+$ ]] ||
  fail "rimag.exe --version printed: $version_line"
[ "$cli_version_line" = "rimag-cli ${version_line#rimag }" ] ||
  fail "rimag-cli.exe --version printed \"$cli_version_line\" beside \"$version_line\""
[ -z "$(program_windows)" ] || fail "rimag.exe --version showed a window"

stop_on_failures
echo "wine_program_test: the window, its digits, Help, the marker rule and --version all as on Linux"
