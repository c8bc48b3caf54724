#!/usr/bin/env bash
# The Debian package as a new user would meet it: lintian finds nothing, the desktop entry and
# the AppStream metadata validate, and in a fresh minimal Debian 12 of its own (debootstrap
# --variant=minbase) the package installs with apt, rimag-cli computes, rimag starts offscreen
# and stays up, the manual page renders, and the marker rule holds for that root's /ms_dos.txt
# (this machine's own is never touched), with no window manager and under each of those the
# window tests use, on the X server in $DISPLAY; the package carries the browser page as
# scripts/build-web built it. With --python the build has the Python module: cpack makes
# python3-rimag beside rimag, lintian finds nothing in it either, and in the same root it is
# installed with rimag and Debian's /usr/bin/python3 computes with it the bytes and the doubles
# rimag-cli gives. Needs root for debootstrap, mount and chroot.
# Usage: package_test.sh BUILD_DIR [--python] (a native build, built, configured with
# RIMAG_WEB_DIR)
set -euo pipefail
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    exec sudo -n --preserve-env=XDG_CACHE_HOME,RIMAG_CACHE_DIR,DISPLAY "$0" "$@"
  fi
  echo "FAIL: package_test: it makes a Debian root with debootstrap and chroot, which needs" \
    "root; run the test command (or ctest -L package) as root" >&2
  exit 1
fi
test_name=package_test
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/common.sh"
source "$repo_root/scripts/lib/debian-root.sh"
source "$repo_root/scripts/lib/check.sh"
build_dir=$(realpath "$1")
with_python=false
[ "${2:-}" = --python ] && with_python=true
started=$SECONDS

work=$(mktemp -d "${TMPDIR:-/tmp}/rimag-package.XXXXXX")
root="$work/root"
rimag_pid=""
window_manager_pid=""
# On every exit: the programs started here are stopped and the root is unmounted and removed;
# a mount left behind fails the run.
finish() {
  if [ -n "$rimag_pid" ]; then kill "$rimag_pid" 2>/dev/null || true; fi
  if [ -n "$window_manager_pid" ]; then kill "$window_manager_pid" 2>/dev/null || true; fi
  release_root "$work" || fail "a mount is left behind under $work"
}
at_exit finish
trap 'exit 130' INT TERM

echo "== the packages"
rm -f "$build_dir"/rimag_*.deb "$build_dir"/python3-rimag_*.deb
(cd "$build_dir" && cpack -G DEB >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log" >&2; fatal "cpack failed"; }
# The one package cpack made under the name $1.
made_package() {
  local made=("$build_dir/$1"_*.deb)
  [ "${#made[@]}" -eq 1 ] && [ -f "${made[0]}" ] || fatal "cpack made no single package $1"
  printf '%s\n' "${made[0]}"
}
deb=$(made_package rimag)
packages=("$deb")
if "$with_python"; then
  python_deb=$(made_package python3-rimag)
  packages+=("$python_deb")
fi
for package in "${packages[@]}"; do
  dpkg-deb -f "$package" Package Version Depends
done

echo "== lintian"
# Errors and warnings both fail; the notice about running as root goes to standard error.
for package in "${packages[@]}"; do
  lintian_output=$(lintian --fail-on error,warning "$package" 2>"$work/lintian.err") ||
    { printf '%s\n' "$lintian_output"; cat "$work/lintian.err" >&2; fatal "lintian failed on ${package##*/}"; }
  [ -z "$lintian_output" ] || { printf '%s\n' "$lintian_output"; fatal "lintian reports tags on ${package##*/}"; }
  echo "${package##*/}: no tags"
done

echo "== desktop entry and AppStream metadata"
contents="$work/contents"
dpkg-deb -x "$deb" "$contents"
desktop_output=$(desktop-file-validate "$contents"/usr/share/applications/*.desktop 2>&1) ||
  { printf '%s\n' "$desktop_output"; fatal "desktop-file-validate failed"; }
[ -z "$desktop_output" ] || { printf '%s\n' "$desktop_output"; fatal "desktop-file-validate warns"; }
# Every issue but the pedantic ones fails (--strict); the pedantic ones are shown.
appstreamcli validate --no-net --strict --pedantic "$contents"/usr/share/metainfo/*.metainfo.xml ||
  fatal "appstreamcli validate failed"
appstreamcli validate-tree --no-net --strict "$contents" >"$work/validate-tree.log" 2>&1 ||
  { cat "$work/validate-tree.log"; fatal "appstreamcli validate-tree failed"; }

echo "== the browser page"
cmp -s "$repo_root/build-web/rimag.html" "$contents/usr/share/rimag/rimag.html" ||
  fatal "the package's /usr/share/rimag/rimag.html is not the page scripts/build-web built"
echo "(usr/share/rimag/rimag.html)"

echo "== a fresh Debian $debian_suite"
prepare_root "$root"
cp "${packages[@]}" "$root/tmp/"
install_line="apt-get install -y"
for package in "${packages[@]}"; do
  install_line+=" ./${package##*/}"
done
if ! in_root "$root" sh -c "apt-get update -q && cd /tmp && $install_line" \
    >"$work/install.log" 2>&1; then
  tail -n 30 "$work/install.log" >&2
  fatal "$install_line failed in the fresh root"
fi
tail -n 4 "$work/install.log"
in_root "$root" dpkg-query -W -f='${Package} ${Version}: ${Status}\n' rimag

echo "== rimag-cli in the root"
fields=$(in_root "$root" rimag-cli --v1 1 --v2 1 --format fields) || fatal "rimag-cli failed"
grep -qx 'Text11=0.247' <<<"$fields" || { printf '%s\n' "$fields"; fatal "Text11 is not 0.247"; }
grep -x 'Text11=.*' <<<"$fields"

if "$with_python"; then
  echo "== the Python module in the root"
  in_root "$root" dpkg-query -W -f='${Package} ${Version}: ${Status}\n' python3-rimag
  # Generated pairs, rows on rounding ties among them, run by the installed rimag-cli and by the
  # installed module in Debian's Python.
  cp "$repo_root/bench/make_catalogue.py" "$repo_root/packaging/tests/installed_module_check.py" \
    "$root/tmp/"
  in_root "$root" sh -c 'cd /tmp && /usr/bin/python3 make_catalogue.py 200 --ties 40 >pairs.csv &&
      rimag-cli batch -q --on-error=mark pairs.csv >cli.csv' || fatal "rimag-cli batch failed"
  in_root "$root" /usr/bin/python3 -I /tmp/installed_module_check.py /tmp/pairs.csv /tmp/cli.csv ||
    fatal "the installed module does not give rimag-cli's bytes and doubles"
fi

echo "== rimag in the root, offscreen"
exec_in_root "$root" QT_QPA_PLATFORM=offscreen rimag >"$work/rimag.log" 2>&1 &
rimag_pid=$!
sleep 5
kill -0 "$rimag_pid" 2>/dev/null || { cat "$work/rimag.log" >&2; fatal "rimag did not stay up"; }
kill -TERM "$rimag_pid"
status=0
wait "$rimag_pid" || status=$?
rimag_pid=""
[ "$status" -eq 143 ] || { cat "$work/rimag.log" >&2; fatal "rimag ended with status $status, not by the signal"; }
echo "up for 5 s, ended by SIGTERM"

echo "== man rimag-cli in the root"
in_root "$root" apt-get install -y -q --no-install-recommends man-db >>"$work/install.log" 2>&1 ||
  { tail -n 20 "$work/install.log" >&2; fatal "man-db cannot be installed in the root"; }
page=$(in_root "$root" MANWIDTH=80 man -P cat rimag-cli 2>"$work/man.err") ||
  { cat "$work/man.err" >&2; fatal "man rimag-cli failed"; }
[ ! -s "$work/man.err" ] || { cat "$work/man.err" >&2; fatal "man rimag-cli warns"; }
grep -q 'rimag-cli batch' <<<"$page" || fatal "man rimag-cli shows no batch"
head -n 5 <<<"$page"

echo "== the marker rule of the installed rimag, in the root"
# The real window on the X server in $DISPLAY (the test session's, kept up between clients),
# its socket made visible in the root.
[ -n "${DISPLAY:-}" ] || fatal "DISPLAY is not set: the test needs an X server"
display=$DISPLAY
mkdir -p "$root/tmp/.X11-unix"
mount_in_root --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
mount -o remount,bind,ro "$root/tmp/.X11-unix"
# With no window manager, and under each of those the window tests use: there the program asks
# about its frame before it looks for the marker. Each runs on this machine, in a home folder of
# its own, and is ended before the next starts.
for window_manager in none "${window_manager_packages[@]}"; do
  echo "-- under window manager: $window_manager"
  if [ "$window_manager" != none ]; then
    mkdir -p "$work/home-$window_manager"
    env -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u XDG_DATA_HOME -u DBUS_SESSION_BUS_ADDRESS \
      HOME="$work/home-$window_manager" DISPLAY="$display" "$window_manager" \
      >"$work/$window_manager.log" 2>&1 &
    window_manager_pid=$!
  fi
  DISPLAY=$display RIMAG_TEST_ROOT=$root RIMAG_TEST_WINDOW_MANAGER=$window_manager \
    "$build_dir/app/tests/rimag_marker_tests" --gtest_brief=1 ||
    { [ "$window_manager" = none ] || cat "$work/$window_manager.log" >&2; fatal "the marker rule fails under $window_manager"; }
  if [ -n "$window_manager_pid" ]; then
    kill "$window_manager_pid"
    wait "$window_manager_pid" 2>/dev/null || true
    window_manager_pid=""
  fi
done

echo "== package test passed in $((SECONDS - started)) s"
