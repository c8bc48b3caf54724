#!/usr/bin/env bash
# The Windows installer under Wine, in a fresh prefix, on the X server in $DISPLAY: a silent
# install, the files, the Start-menu entry and the uninstall entry; the installed programs run;
# a silent uninstall leaves nothing behind.
# Usage: wine_installer_test.sh INSTALLER_EXE
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/wine.sh"
installer=$(realpath "$1")

at_exit remove_wine_prefix
new_wine_prefix
folder="$WINEPREFIX/drive_c/Program Files/rimag"
menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/$caption"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\rimag'

wine "$installer" /S
wineserver -w
for file in bin/rimag.exe bin/rimag-cli.exe README.md LICENSE rimag.html Uninstall.exe; do
  [ -f "$folder/$file" ] || fail "not installed: $file"
done
for file in README.md LICENSE; do
  cmp -s "$(dirname "${BASH_SOURCE[0]}")/../../$file" "$folder/$file" ||
    fail "the installed $file is not the project's"
done
shortcut="$menu/$caption.lnk"
if [ -f "$shortcut" ]; then
  strings -a "$shortcut" | grep -qxF 'C:\Program Files\rimag\bin\rimag.exe' ||
    fail "the Start-menu entry does not start bin\rimag.exe"
else
  fail "no Start-menu entry $shortcut"
fi
wine reg query "$uninstall_key" /v UninstallString >/dev/null 2>&1 ||
  fail "no uninstall entry registered with Windows"

# The installed window starts; the installed rimag-cli calculates.
start_program 'c:\Program Files\rimag\bin\rimag.exe'
if window=$(wait_for_windows 60 1); then
  close_program "$window" "the installed rimag.exe"
else
  fail "the installed rimag.exe showed no window"
  wineserver -k
fi
fields=$(wine 'c:\Program Files\rimag\bin\rimag-cli.exe' --v1 1 --v2 1 --format fields | tr -d '\r')
grep -qx 'Text11=0.247' <<<"$fields" || fail "the installed rimag-cli.exe gives: $fields"

# The uninstaller copies itself away and ends at once; the copy does the work.
wine 'c:\Program Files\rimag\Uninstall.exe' /S
wineserver -w
[ ! -e "$folder" ] || fail "left after uninstalling: $(find "$folder" | head -n 5 | tr '\n' ' ')"
[ ! -e "$menu" ] || fail "the Start-menu entry is left after uninstalling"
! wine reg query "$uninstall_key" >/dev/null 2>&1 ||
  fail "the uninstall entry is left after uninstalling"

stop_on_failures
echo "wine_installer_test: installed, started, calculated and removed without a trace"
