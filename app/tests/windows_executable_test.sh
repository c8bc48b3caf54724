#!/usr/bin/env bash
# rimag.exe as Windows sees it before running it: a GUI program (no console window), with the
# committed ICO as its file icon, and linked statically (it imports only Windows' own DLLs).
# Usage: windows_executable_test.sh RIMAG_EXE RIMAG_ICO
set -uo pipefail
program=$1
icon=$2
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/check.sh"

headers=$(x86_64-w64-mingw32-objdump -p "$program") || fail "cannot read $program"
grep -qE '^Subsystem[[:space:]]+00000002' <<<"$headers" || fail "not a Windows GUI program"
# An ICO is a 6-byte header and a 16-byte entry per image, then the image; the resource holds
# the image alone.
if ! cmp -s <(tail -c +23 "$icon") <(wrestool -x --raw -t 3 "$program"); then
  fail "the icon resource is not $icon"
fi
[ "$(wrestool -x --raw -t 14 "$program" | wc -c)" -gt 0 ] || fail "no icon group resource"
dlls=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers")
[ -n "$dlls" ] || fail "no imports found"
if grep -viE '^(advapi32|authz|comdlg32|d3d9|d3d11|dwmapi|dxgi|gdi32|imm32|kernel32|msvcrt|netapi32|ole32|oleaut32|shcore|shell32|shlwapi|user32|userenv|uxtheme|version|winmm|ws2_32|wtsapi32|api-ms-win-[a-z0-9-]+)\.dll$' <<<"$dlls"; then
  fail "imports DLLs that are not Windows' own (above)"
fi
