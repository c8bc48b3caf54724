# Qt 6 for Windows, cross-built with MinGW-w64 from Debian's own source package of the host's
# Qt, static and cut down to what the window needs. Sourced after common.sh, not run.
#
# The result is kept outside the work tree, in a folder named by a key over everything that
# decides its contents (source version, patches, compiler, configure line, toolchain), so
# every later build on this machine reuses it and any change of those builds it anew.

# The version of the host's Qt: the Windows Qt is built from the same sources.
windows_qt_version=$(dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null || true)

# Debian's patches applied, in the order of debian/patches/series. Only the security fixes:
#   cve-2023-32762.diff  HSTS header compared case-insensitively (network; compiled out here,
#                        applied so the sources are Debian's fixed ones)
#   cve-2023-32763.diff  QTextLayout: overflow of QFixed in text layout (Gui: used by us)
#   cve-2023-33285.diff  QDnsLookup buffer over-read (network; compiled out here)
#   cve-2023-24607.patch ODBC driver denial of service (sql; compiled out here)
# Left out, as they are for Debian's own packaging and architectures only:
#   upstream_Add-HPPA-detection.patch, upstream_Add-M68k-detection.patch, armel-noyield.patch
#                        (processor detection and code for other architectures),
#   remove_privacy_breaches.diff (documentation pages), build_path_embedded_... (reproducible
#   Debian packages), cross.patch (Debian's multiarch cross builds), force_shared_libzstd.patch
#   (zstd is off here).
windows_qt_patches=(cve-2023-32762.diff cve-2023-32763.diff cve-2023-33285.diff
                    cve-2023-24607.patch)

# Everything but Core, Gui, Widgets and Test is off; the windows and offscreen platform
# plugins are built. Debian's dfsg sources lack wintab, hence no tablet events; without
# Direct2D, DirectWrite 3 must go too, or no program links QWindowsDirectWriteFontDatabase.
# FreeType stays: the offscreen plugin on Windows draws text with it. The window is labels, line
# edits, push buttons and a message box, its icon drawn in code: the widgets and Gui features it
# never uses (graphics view, the standard dialogs but the message box, item views beyond what
# those need, PDF, Markdown and ODF text, movies, the tray) and the GIF image plugin are left
# out, a third of the build's processor time; the ICO plugin stays, for the icon test reads the
# committed rimag.ico through it. Item views, tabs and the like stay: the
# Windows style plugin includes every Widgets header, so Qt does not build without them.
# Optimised for size (-Os, where Qt would give Core and Gui -O3 and the rest -O2): a smaller
# installer, and a seventh less processor time for the build.
windows_qt_configure_options=(
  -release -static -xplatform win32-g++ -qt-host-path /usr -optimize-size
  -nomake examples -nomake tests
  -no-opengl -no-feature-vulkan -no-dbus -no-icu -no-zstd -no-direct2d -no-feature-directwrite3
  -no-feature-tabletevent -no-feature-sql -no-feature-network -no-feature-printsupport
  -no-feature-concurrent -no-feature-xml
  -qt-zlib -qt-pcre -qt-doubleconversion -qt-freetype -qt-harfbuzz -qt-libpng -no-libjpeg
  -no-gif
  -no-feature-graphicsview -no-feature-mdiarea -no-feature-calendarwidget -no-feature-datetimeedit
  -no-feature-colordialog -no-feature-fontdialog -no-feature-filedialog -no-feature-wizard
  -no-feature-dockwidget -no-feature-toolbox -no-feature-columnview -no-feature-undoview
  -no-feature-keysequenceedit -no-feature-lcdnumber -no-feature-dial -no-feature-splashscreen
  -no-feature-fontcombobox -no-feature-datawidgetmapper -no-feature-syntaxhighlighter
  -no-feature-pdf -no-feature-textodfwriter -no-feature-textmarkdownreader
  -no-feature-textmarkdownwriter -no-feature-movie -no-feature-systemtrayicon -no-feature-sessionmanager
)
windows_qt_cmake_options=(-G Ninja -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake)
windows_toolchain="$repo_root/cmake/mingw-w64-x86_64.cmake"

# Prints the cache key: a hash over all that makes this Qt what it is. The toolchain counts by
# its contents, not its path, so that every clone of the project shares one Qt.
windows_qt_key() {
  {
    echo "qt6-base $windows_qt_version"
    echo "patches ${windows_qt_patches[*]}"
    dpkg-query -W -f='${Package} ${Version}\n' g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev
    x86_64-w64-mingw32-g++-posix -v 2>&1 | tail -n 1
    echo "configure ${windows_qt_configure_options[*]} -- ${windows_qt_cmake_options[*]}"
    cat "$windows_toolchain"
  } | sha256sum | cut -c1-16
}

# Sets windows_qt_dir to the cached Qt for Windows, building it first when it is not there.
# RIMAG_QT_JOBS sets the parallel jobs.
ensure_windows_qt() {
  windows_qt_dir="$rimag_cache_dir/qt6-windows-$(windows_qt_key)"
  ensure_cached_build "$windows_qt_dir" "Qt $windows_qt_version for Windows" build_windows_qt \
    lib/cmake/Qt6/Qt6Config.cmake
}

# Builds Qt for Windows in the work folder $1 and installs it into $1/stage$2: a staging copy
# of the final path, so the files are those of an install into the final folder.
build_windows_qt() {
  local work=$1 prefix=$2 patch
  if [ -z "$windows_qt_version" ]; then
    echo "rimag: qt6-base-dev is not installed; it gives the version and the host tools" >&2
    exit 1
  fi
  fetch_debian_source "qt6-base=$windows_qt_version" "$work/source"
  cd "$work/source"
  tar -xJf qt6-base_*.debian.tar.xz
  mkdir src
  tar -xJf qt6-base_*.orig.tar.xz -C src --strip-components=1
  for patch in "${windows_qt_patches[@]}"; do
    grep -qx "$patch" debian/patches/series || {
      echo "rimag: Debian's qt6-base has no patch $patch any more; check the list" >&2
      exit 1
    }
    patch -d src -p1 --quiet --forward < "debian/patches/$patch"
  done
  mkdir "$work/build"
  cd "$work/build"
  "$work/source/src/configure" -prefix "$prefix" "${windows_qt_configure_options[@]}" \
    -- "${windows_qt_cmake_options[@]}" -DCMAKE_TOOLCHAIN_FILE="$windows_toolchain" \
    > "$work/configure.log" 2>&1 || {
    tail -n 40 "$work/configure.log" >&2
    echo "rimag: configuring Qt for Windows failed" >&2
    exit 1
  }
  cmake --build . --parallel "${RIMAG_QT_JOBS:-$(nproc)}"
  DESTDIR="$work/stage" cmake --install . > /dev/null
}
