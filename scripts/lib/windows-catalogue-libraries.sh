# cfitsio, expat and libyaml for Windows, which read and write the FITS and VOTable catalogues
# and read the ECSV header: cross-built with MinGW-w64 from Debian's source packages of the
# host's versions, static, zlib from Debian's libz-mingw-w64-dev. Sourced after common.sh and
# windows-qt.sh, not run.
#
# Kept, like the Qt for Windows, outside the work tree in a folder named by a key over all that
# decides its contents, built in a folder of its own and moved into place once complete.

windows_cfitsio_version=$(dpkg-query -W -f='${Version}' libcfitsio-dev 2>/dev/null || true)
windows_expat_version=$(dpkg-query -W -f='${Version}' libexpat1-dev 2>/dev/null || true)
windows_yaml_version=$(dpkg-query -W -f='${Version}' libyaml-dev 2>/dev/null || true)
windows_zlib=/usr/x86_64-w64-mingw32/lib/libz.a
windows_cfitsio_options=(-DBUILD_SHARED_LIBS=OFF -DUSE_CURL=OFF -DUSE_PTHREADS=OFF -DTESTS=OFF
                         -DUTILS=OFF -DZLIB_LIBRARY="$windows_zlib"
                         -DZLIB_INCLUDE_DIR=/usr/x86_64-w64-mingw32/include)
windows_expat_options=(-DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF
                       -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF -DEXPAT_BUILD_PKGCONFIG=OFF)
windows_yaml_options=(-DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF)

windows_catalogue_key() {
  {
    echo "cfitsio $windows_cfitsio_version ${windows_cfitsio_options[*]}"
    echo "expat $windows_expat_version ${windows_expat_options[*]}"
    echo "libyaml $windows_yaml_version ${windows_yaml_options[*]}"
    dpkg-query -W -f='${Package} ${Version}\n' g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev \
      libz-mingw-w64-dev
    cat "$windows_toolchain"
  } | sha256sum | cut -c1-16
}

# Puts the upstream sources of Debian's source package $1 (name=version, or the newest when
# that version is no longer served) unpacked into $3, fetched into $2. Only the upstream
# tarball is used, which apt has checked against the archive's signed index as it fetched it:
# Debian's own part of these packages is their packaging, which an archive may fail to serve.
fetch_debian_upstream() {
  local wanted=$1 dest=$2 unpacked=$3 package=${1%%=*} orig
  (fetch_debian_source "$wanted" "$dest") >/dev/null 2>&1 ||
    ls "$dest"/*.orig.tar.* >/dev/null 2>&1 ||
    (fetch_debian_source "$package" "$dest") >/dev/null 2>&1 ||
    ls "$dest"/*.orig.tar.* >/dev/null 2>&1 || {
      echo "rimag: cannot fetch the source package $wanted for the Windows build" >&2
      exit 1
    }
  orig=$(ls "$dest"/*.orig.tar.* | head -n 1)
  mkdir -p "$unpacked"
  tar -xf "$orig" -C "$unpacked" --strip-components=1
  echo "${orig##*/}" >> "$dest/../sources.txt"
}

# Sets windows_catalogue_dir to the cached cfitsio, expat and libyaml for Windows (include/,
# lib/), building them first when they are not there.
ensure_windows_catalogue_libraries() {
  windows_catalogue_dir="$rimag_cache_dir/catalogue-libraries-windows-$(windows_catalogue_key)"
  ensure_cached_build "$windows_catalogue_dir" "cfitsio, expat and libyaml for Windows" \
    build_windows_catalogue_libraries lib/libcfitsio.a lib/libexpat.a lib/libyaml.a
}

# Builds cfitsio, expat and libyaml for Windows in the work folder $1, installed into
# $1/stage$2.
build_windows_catalogue_libraries() {
  local work=$1 prefix=$2 library
  fetch_debian_upstream "cfitsio=$windows_cfitsio_version" "$work/cfitsio-source" "$work/cfitsio"
  fetch_debian_upstream "expat=$windows_expat_version" "$work/expat-source" "$work/expat"
  fetch_debian_upstream "libyaml=$windows_yaml_version" "$work/libyaml-source" "$work/libyaml"
  for library in cfitsio expat libyaml; do
    local source_dir="$work/$library" options=("${windows_cfitsio_options[@]}")
    if [ "$library" = expat ]; then
      source_dir="$work/expat/expat"
      [ -f "$source_dir/CMakeLists.txt" ] || source_dir="$work/expat"
      options=("${windows_expat_options[@]}")
    elif [ "$library" = libyaml ]; then
      options=("${windows_yaml_options[@]}")
    fi
    cmake -S "$source_dir" -B "$work/$library-build" -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$windows_toolchain" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_INSTALL_PREFIX="$prefix" "${options[@]}" \
      > "$work/$library.log" 2>&1 &&
      cmake --build "$work/$library-build" --parallel "${RIMAG_QT_JOBS:-$(nproc)}" \
        >> "$work/$library.log" 2>&1 &&
      DESTDIR="$work/stage" cmake --install "$work/$library-build" >> "$work/$library.log" 2>&1 || {
        tail -n 30 "$work/$library.log" >&2
        echo "rimag: building $library for Windows failed" >&2
        exit 1
      }
  done
  cp "$work/sources.txt" "$work/stage$prefix/"
}
