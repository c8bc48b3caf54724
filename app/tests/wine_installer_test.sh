#!/usr/bin/env bash
# The Windows installer under Wine, in a fresh prefix, on the X server in $DISPLAY: a silent
# install, the files, the Start-menu entries and the uninstall entry; the installed programs run;
# a silent uninstall leaves nothing behind. The PATH is left alone unless asked for, and what is
# added to it is taken off again. The zip beside the installer holds the same files.
# Usage: wine_installer_test.sh INSTALLER_EXE
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/wine.sh"
installer=$(realpath "$1")

at_exit remove_wine_prefix
new_wine_prefix
folder="$WINEPREFIX/drive_c/Program Files/rimag"
menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/$caption"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\rimag'

source_dir="$(dirname "${BASH_SOURCE[0]}")/../.."
installed_files=(bin/rimag.exe bin/rimag-cli.exe README.md LICENSE.txt doc/rimag-cli.1.html
                 doc/rimag.1.html rimag.html)

# The user's PATH, as the registry holds it.
user_path() {
  wine reg query 'HKCU\Environment' /v PATH 2>/dev/null | tr -d '\r' |
    sed -n 's/^ *PATH *REG_[A-Z_]* *//p'
}
# A PATH of the user's own before the install: no install or uninstall may lose any of it.
path_before='C:\tools;%SystemRoot%\extra'
wine reg add 'HKCU\Environment' /v PATH /t REG_EXPAND_SZ /d "$path_before" /f >/dev/null 2>&1
[ "$(user_path)" = "$path_before" ] || fatal "the user's PATH cannot be set: $(user_path)"

wine "$installer" /S
wineserver -w
for file in "${installed_files[@]}" Uninstall.exe; do
  [ -f "$folder/$file" ] || fail "not installed: $file"
done
cmp -s "$source_dir/README.md" "$folder/README.md" || fail "the installed README.md is not the project's"
cmp -s "$source_dir/LICENSE" "$folder/LICENSE.txt" || fail "the installed LICENSE.txt is not the project's LICENSE"
# The manual pages as pages a browser shows, each whole: its title and its last section.
grep -q 'rimag-cli batch' "$folder/doc/rimag-cli.1.html" && grep -q 'id="SEE_ALSO"' "$folder/doc/rimag-cli.1.html" ||
  fail "doc/rimag-cli.1.html is not rimag-cli's manual page"
grep -q 'ms_dos.txt' "$folder/doc/rimag.1.html" || fail "doc/rimag.1.html is not rimag's manual page"
[ "$(user_path)" = "$path_before" ] || fail "a default install changed the user's PATH: $(user_path)"
[ -z "$(find "$WINEPREFIX/drive_c/users" -name "$caption.lnk" 2>/dev/null)" ] ||
  fail "a default install put an icon on a desktop"
shortcut="$menu/$caption.lnk"
if [ -f "$shortcut" ]; then
  strings -a "$shortcut" | grep -qxF 'C:\Program Files\rimag\bin\rimag.exe' ||
    fail "the Start-menu entry does not start bin\rimag.exe"
  # The description Windows shows for it: the Japanese title with the English names.
  strings -a -el "$shortcut" | grep -qF '(rimag): R and I magnitude calculator for pairs of stars' ||
    fail "the Start-menu entry has no English description: $(strings -a -el "$shortcut" | tr '\n' ' ')"
else
  fail "no Start-menu entry $shortcut"
fi
manual_link="$menu/rimag-cli manual.lnk"
if [ -f "$manual_link" ]; then
  strings -a "$manual_link" | grep -qxF 'C:\Program Files\rimag\doc\rimag-cli.1.html' ||
    fail "the Start-menu link to the manual does not open doc\rimag-cli.1.html"
else
  fail "no Start-menu link to rimag-cli's manual"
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
[ "$(user_path)" = "$path_before" ] || fail "uninstalling changed the user's PATH: $(user_path)"

# "Add to PATH", as a silent install chooses it: bin\ after the user's own folders, and only
# it taken off by the uninstaller.
wine "$installer" /S /ADD_TO_PATH
wineserver -w
[ "$(user_path)" = "$path_before;C:\Program Files\rimag\bin" ] ||
  fail "with /ADD_TO_PATH the user's PATH is: $(user_path)"
wine 'c:\Program Files\rimag\Uninstall.exe' /S
wineserver -w
[ ! -e "$folder" ] || fail "left after uninstalling the second install"
[ "$(user_path)" = "$path_before" ] ||
  fail "uninstalling did not take bin\ off the user's PATH: $(user_path)"

# The zip: the same files, under the folder of its name.
zip="${installer%.exe}.zip"
zip_folder=$(basename "$zip" .zip)
zip_list=$(python3 -m zipfile -l "$zip" | awk 'NR > 1 { print $1 }')
for file in "${installed_files[@]}"; do
  grep -qxF "$zip_folder/$file" <<<"$zip_list" || fail "not in the zip: $file"
done

stop_on_failures
echo "wine_installer_test: installed, started, calculated and removed without a trace, the PATH changed only when asked"
