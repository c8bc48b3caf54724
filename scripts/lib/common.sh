# Shared by the project's commands: install missing Debian packages, configure and build.
# Sourced, not run.

repo_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build_dir="$repo_root/build"
# What the scripts build or fetch once and keep between runs (Qt, GMP and MPFR for Windows and
# WebAssembly, the Debian root, npm's downloads).
rimag_cache_dir="${XDG_CACHE_HOME:-$HOME/.cache}/rimag"

# Packages every build needs: the compiler and libraries (libacl for the output file's access
# ACL, cfitsio and expat for the FITS and VOTable catalogues, libyaml for the ECSV header), Qt 6
# Widgets and a Japanese font.
build_packages=(cmake g++ make pkg-config libgtest-dev libcli11-dev libcsv-dev libdragonbox-dev
                libacl1-dev libmpfr-dev libfast-float-dev libcfitsio-dev libexpat1-dev libyaml-dev
                zlib1g-dev qt6-base-dev libxcb1-dev fonts-noto-cjk)
# And for the benchmarks (-DRIMAG_BUILD_BENCH=ON): Google Benchmark, X-Resource for the timer,
# GNU time for the peak memory of alternated runs (bench/alternate.py).
bench_packages=(libbenchmark-dev libxcb-res0-dev time)
# And for the Python module (-DRIMAG_BUILD_PYTHON=ON): pybind11 and the headers of Debian's
# Python and numpy; pandas for its tables (astropy is among the test packages), Dask for the
# recipe over many files; pip and patchelf for the wheel (pip wheel --no-build-isolation
# --no-index python/).
python_packages=(pybind11-dev python3-pybind11 python3-dev python3-numpy python3-pandas
                 python3-dask python3-distributed python3-pip patchelf)
# And for the tests: an X server without a screen, for the real window; groff and lexgrog for
# the manual pages; astropy, which writes and reads the FITS and VOTable tables of the
# interoperation tests, fitsverify, which checks the FITS files rimag writes, and stilts, whose
# votlint checks the VOTables; Debian's clang, the tree's second compiler, and clang-format,
# which checks the house format; procps, whose pgrep the test command uses to end what it
# started when a step fails.
test_packages=(procps xvfb xauth groff-base man-db python3-astropy fitsverify stilts clang-14 clang-format
  "${python_packages[@]}")
# And for the tests of the window under window managers that frame it differently: installed
# without their recommended packages (terminals, screensavers, other toolkits), which would bring
# fonts that change what the window's text measures.
window_manager_packages=(openbox icewm)
# And for the package test: cpack's dependency computation, the checkers of Debian packages,
# desktop entries and AppStream metadata, and debootstrap for a fresh Debian to install into.
package_packages=(dpkg-dev file lintian desktop-file-utils appstream debootstrap)
# And for the tests of the browser page: the browsers (puppeteer-core drives Chromium over its
# own protocol and Firefox ESR over WebDriver BiDi), their Japanese font, and Python for the
# catalogue generator.
web_test_packages=(chromium firefox-esr fonts-noto-cjk python3)
# And for bench/startup: the X server, an idle client to keep it from resetting, the statistics.
startup_bench_packages=(xvfb x11-utils python3)

# Runs the command "$2..." and says how long it took, named $1, so that the log of a long run
# shows which part of it the time went to. A failure ends the script as it would unnamed.
timed() {
  local what=$1 start=$SECONDS
  shift
  "$@"
  echo "rimag: $what took $((SECONDS - start)) s" >&2
}

missing_packages() {
  local package
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
      printf '%s\n' "$package"
    fi
  done
}

# Installs the named Debian packages that are not installed yet: with apt-get as root, through
# sudo otherwise; where neither works, prints the exact command and stops. With --no-recommends
# first, their recommended packages are left out.
ensure_packages() {
  local options=()
  if [ "${1:-}" = --no-recommends ]; then
    options=(--no-install-recommends)
    shift
  fi
  if ! command -v dpkg-query >/dev/null 2>&1; then
    echo "rimag: this is not a Debian-like system; install these yourself: $*" >&2
    echo "rimag: then build with the plain cmake commands in README.md" >&2
    exit 1
  fi
  local missing
  mapfile -t missing < <(missing_packages "$@")
  [ "${#missing[@]}" -eq 0 ] && return 0

  local line="apt-get update && apt-get install -y ${options[*]} ${missing[*]}"
  echo "rimag: installing ${missing[*]}" >&2
  if [ "$(id -u)" -eq 0 ]; then
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${options[@]}" "${missing[@]}"
  elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    sudo apt-get update -qq &&
      sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${options[@]}" "${missing[@]}"
  elif command -v sudo >/dev/null 2>&1 && [ -t 0 ]; then
    sudo sh -c "$line"
  else
    echo "rimag: these Debian packages are missing and cannot be installed from here:" >&2
    echo "    sudo sh -c '$line'" >&2
    echo "rimag: run that as root, then run this command again." >&2
    exit 1
  fi || {
    echo "rimag: installing the packages failed; the command was:" >&2
    echo "    $line" >&2
    exit 1
  }
}

# Configures (once) and builds into build/.
build_project() {
  cmake -S "$repo_root" -B "$build_dir" "$@"
  cmake --build "$build_dir" --parallel "$(nproc)"
}

# Makes sure the cached build $1, a folder of $rimag_cache_dir named by a key over all that
# decides its contents, is there: reused when it holds the files $4... (paths in it), else built
# by the function $3, run in a subshell as "$3 WORK PREFIX", which installs into
# $WORK/stage$PREFIX. Only that finished copy is renamed into place, so an interrupted build is
# never taken for a finished one; the work folder goes however the build ends. $2 says what the
# folder holds, for the messages.
ensure_cached_build() {
  local prefix=$1 what=$2 build=$3 file complete=true
  shift 3
  for file in "$@"; do
    [ -f "$prefix/$file" ] || complete=false
  done
  if "$complete"; then
    echo "rimag: reusing $what in $prefix" >&2
    return 0
  fi
  echo "rimag: building $what into $prefix (once)" >&2
  mkdir -p "$rimag_cache_dir"
  (
    set -euo pipefail
    work=$(mktemp -d "${prefix%-*}-build.XXXXXX")
    trap 'rm -rf "$work"' EXIT
    "$build" "$work" "$prefix"
    rm -rf "$prefix"
    mv "$work/stage$prefix" "$prefix"
  ) || {
    echo "rimag: building $what failed" >&2
    exit 1
  }
}

# Builds the native tree (the programs and the test programs, with the benchmarks) with Debian's
# clang into build-clang/, its warnings errors, so that code one compiler accepts and the other
# does not fails the test command; its tests are not run again. Without optimisation or debug
# information, which warnings do not need: the cheapest build that still compiles and links
# every program.
build_with_clang() {
  cmake -S "$repo_root" -B "$repo_root/build-clang" -DCMAKE_CXX_COMPILER=clang++-14 \
    -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0 -DRIMAG_WERROR=ON \
    -DRIMAG_BUILD_BENCH=ON >/dev/null
  cmake --build "$repo_root/build-clang" --parallel "$(nproc)"
}

# Packages for building and testing rimag for Windows here: the cross compiler, Ninja and a
# source-package toolchain for Qt, GMP and MPFR for Windows (GMP's configure needs m4), Wine,
# the installer builder, zlib for cfitsio, mandoc for the manual pages as HTML.
windows_packages=(g++-mingw-w64-x86-64-posix wine wine64 googletest ninja-build dpkg-dev xz-utils
                  patch m4 nsis libz-mingw-w64-dev mandoc)
# And for the tests of the real window under Wine: keys, clipboard, screenshots, resources;
# Python for the generated catalogue that the two command lines must compute alike.
windows_test_packages=(xvfb xauth xdotool xclip imagemagick icoutils python3)

# Downloads Debian's source package $1 (optionally pinned as name=version) into $2: apt works
# on private copies of the system's own Debian sources, made into source-package sources, so
# nothing of the system's configuration is changed.
fetch_debian_source() {
  local package=$1 dest=$2
  local apt_dir="$dest/apt" file
  rm -rf "$dest"
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/sources.list.d"
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] && sed 's/^Types:.*/Types: deb-src/' "$file" > "$apt_dir/sources.list.d/${file##*/}"
  done
  if [ -f /etc/apt/sources.list ]; then
    grep -E '^deb\s' /etc/apt/sources.list | sed 's/^deb\s/deb-src /' > "$apt_dir/sources.list.d/system.list" || true
  fi
  local options=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$apt_dir/sources.list.d"
                 -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache"
                 -o Debug::NoLocking=1 -o APT::Sandbox::User="$(id -un)")
  apt-get "${options[@]}" update -qq &&
    (cd "$dest" && apt-get "${options[@]}" source --download-only -qq "$package") || {
    echo "rimag: cannot fetch the source package $package for a cross build" >&2
    exit 1
  }
}

# Puts libcsv's sources (Debian's source package) in $1 and prints nothing; Debian has no
# MinGW build of libcsv, so the Windows build compiles it itself.
fetch_libcsv_source() {
  local dest=$1
  [ -f "$dest/src/libcsv.c" ] && return 0
  fetch_debian_source libcsv "$dest"
  tar -xzf "$dest"/libcsv_*.orig.tar.gz -C "$dest"
  mv "$dest"/libcsv-*/ "$dest/src"
}

# Building GMP and MPFR from Debian's sources, for Windows (windows-mpfr.sh) and for WebAssembly
# (web-libs.sh).

# Unpacks Debian's source package $2, fetched into $1, into $1/src (with its debian/ folder in
# $1/debian) and applies the patches named in $3...; fails when the package's series holds a
# patch the caller does not name, so that a new Debian revision is looked at before it is built.
prepare_debian_source() {
  local dest=$1 name=$2 patch
  shift 2
  tar -xJf "$dest/${name}"_*.debian.tar.xz -C "$dest"
  mkdir "$dest/src"
  tar -xJf "$dest/${name}"_*.orig.tar.xz -C "$dest/src" --strip-components=1
  if [ -f "$dest/debian/patches/series" ]; then
    while read -r patch; do
      case " $* " in
        *" $patch "*) ;;
        *) echo "rimag: Debian's $name has a patch $patch that the build script does not name" >&2
           exit 1 ;;
      esac
    done < <(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$dest/debian/patches/series")
  fi
  for patch in "$@"; do
    patch -d "$dest/src" -p1 --quiet --forward < "$dest/debian/patches/$patch"
  done
}

# The generated side of Exclude-doc-Makefile.patch, in GMP's sources in $1: doc leaves
# configure's output files and the top Makefile's SUBDIRS. Checked, since a sed that matches
# nothing would pass silently.
drop_gmp_doc_folder() {
  local src=$1
  [ -d "$src/doc" ] && return 0
  sed -i '/^ac_config_files=/s| doc/Makefile||' "$src/configure"
  sed -i 's|^\(SUBDIRS = .*\) doc$|\1|' "$src/Makefile.in"
  if grep -q '^ac_config_files=.* doc/Makefile' "$src/configure" ||
     grep -q '^SUBDIRS = .* doc$' "$src/Makefile.in"; then
    echo "rimag: cannot take doc out of GMP's configure and Makefile.in" >&2
    exit 1
  fi
}

# Fetches Debian's gmp of version $2 and mpfr4 of version $3 into $1/gmp and $1/mpfr and unpacks
# them there (prepare_debian_source), with the patches of the arrays named $4 (gmp) and $5
# (mpfr4) applied and GMP's doc folder taken out.
fetch_gmp_and_mpfr_sources() {
  local work=$1 gmp_version=$2 mpfr_version=$3
  local -n gmp_patches=$4 mpfr_patches=$5
  fetch_debian_source "gmp=$gmp_version" "$work/gmp"
  prepare_debian_source "$work/gmp" gmp "${gmp_patches[@]}"
  drop_gmp_doc_folder "$work/gmp/src"
  fetch_debian_source "mpfr4=$mpfr_version" "$work/mpfr"
  prepare_debian_source "$work/mpfr" mpfr4 "${mpfr_patches[@]}"
}

# Runs configure ($2..., the configure script and its options, after a wrapper such as
# emconfigure where one is needed) in a new build folder $1, then make and make install into the
# staging root $RIMAG_STAGE; the logs stay in the build folder and their end is shown on failure.
# RIMAG_MPFR_JOBS sets the parallel jobs.
build_autotools_part() {
  local build=$1
  shift
  mkdir "$build"
  (cd "$build" && "$@" > configure.log 2>&1) || {
    tail -n 40 "$build/configure.log" >&2
    echo "rimag: configuring in $build failed" >&2
    exit 1
  }
  (cd "$build" && make -j "${RIMAG_MPFR_JOBS:-$(nproc)}" > make.log 2>&1 &&
     make install DESTDIR="$RIMAG_STAGE" > install.log 2>&1) || {
    tail -n 40 "$build/make.log" "$build/install.log" >&2
    echo "rimag: building in $build failed" >&2
    exit 1
  }
}
