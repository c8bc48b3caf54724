# GMP and MPFR for Windows, cross-built with MinGW-w64 as static libraries from Debian's source
# packages of the host's own libgmp-dev and libmpfr-dev, so that the Windows build computes its
# powers and logarithms with the very MPFR of the Linux build. Sourced after common.sh, not run.
#
# Kept, like Qt for Windows, outside the work tree in a folder named by a key over everything
# that decides its contents: source versions, patches, configure lines, compilers, the build's code.

windows_gmp_version=$(dpkg-query -W -f='${source:Version}' libgmp-dev 2>/dev/null || true)
windows_mpfr_version=$(dpkg-query -W -f='${source:Version}' libmpfr-dev 2>/dev/null || true)

# Debian's patches of gmp, in the order of its debian/patches/series; both applied:
#   CVE-2021-43618.patch      mpz_inp_raw: a size overflow on reading a crafted number (a
#                             security fix; not reached by rimag, applied so the sources are
#                             Debian's fixed ones)
#   Exclude-doc-Makefile.patch  Debian's sources have no doc/ (the manual is not free): doc goes
#                             from SUBDIRS and from configure's output files. The patch edits
#                             Makefile.am and configure.ac, for autoreconf; the same two edits
#                             are made below in the generated Makefile.in and configure, which
#                             spares autoconf, automake and libtool.
# Debian's mpfr4 has no patches (its series is empty).
windows_gmp_patches=(CVE-2021-43618.patch Exclude-doc-Makefile.patch)
windows_mpfr_patches=()

# Static libraries only. The host triplet names no processor: GMP takes its generic x86-64
# assembly, which runs on every 64-bit Windows machine. --build is given so that configure
# never runs a Windows test program (Wine could run it) and knows it is cross-compiling.
# MPFR's configure cannot run its thread-local storage test in a cross build and would then
# leave MPFR's exponent range and flags shared by all threads: --enable-thread-safe keeps them
# per thread, as in Debian's own libmpfr.
windows_mpfr_host=x86_64-w64-mingw32
windows_mpfr_cc=x86_64-w64-mingw32-gcc-posix
windows_gmp_configure_options=(--host="$windows_mpfr_host" --enable-static --disable-shared)
windows_mpfr_configure_options=(--host="$windows_mpfr_host" --enable-static --disable-shared
                                --enable-thread-safe --disable-maintainer-mode)

# Prints the cache key: a hash over all that makes these libraries what they are.
windows_mpfr_key() {
  {
    echo "gmp $windows_gmp_version patches ${windows_gmp_patches[*]}"
    echo "mpfr4 $windows_mpfr_version patches ${windows_mpfr_patches[*]}"
    echo "gmp configure ${windows_gmp_configure_options[*]} CC=$windows_mpfr_cc"
    echo "mpfr configure ${windows_mpfr_configure_options[*]} CC=$windows_mpfr_cc"
    dpkg-query -W -f='${Package} ${Version}\n' gcc-mingw-w64-x86-64-posix mingw-w64-x86-64-dev \
      binutils-mingw-w64-x86-64 m4
    "$windows_mpfr_cc" -v 2>&1 | tail -n 1
    # GMP compiles its table generators with the build machine's compiler.
    gcc -v 2>&1 | tail -n 1
    # The build itself, by its code: an edit of a comment here builds nothing again.
    declare -f build_windows_mpfr fetch_gmp_and_mpfr_sources prepare_debian_source \
      drop_gmp_doc_folder build_autotools_part
  } | sha256sum | cut -c1-16
}

# Sets windows_mpfr_dir to the cached GMP and MPFR for Windows (include/ and lib/), building
# them first when they are not there. RIMAG_MPFR_JOBS sets the parallel jobs.
ensure_windows_mpfr() {
  windows_mpfr_dir="$rimag_cache_dir/mpfr-windows-$(windows_mpfr_key)"
  ensure_cached_build "$windows_mpfr_dir" \
    "GMP $windows_gmp_version and MPFR $windows_mpfr_version for Windows" build_windows_mpfr \
    lib/libmpfr.a lib/libgmp.a
}

# Builds GMP, then MPFR on it, in the work folder $1, both installed into $1/stage$2.
build_windows_mpfr() {
  local work=$1 prefix=$2 build_type
  if [ -z "$windows_gmp_version" ] || [ -z "$windows_mpfr_version" ]; then
    echo "rimag: libgmp-dev and libmpfr-dev must be installed; they give the versions" >&2
    exit 1
  fi
  export RIMAG_STAGE="$work/stage"
  local stage_prefix="$RIMAG_STAGE$prefix"
  build_type=$(dpkg-architecture -qDEB_BUILD_GNU_TYPE)
  fetch_gmp_and_mpfr_sources "$work" "$windows_gmp_version" "$windows_mpfr_version" \
    windows_gmp_patches windows_mpfr_patches
  build_autotools_part "$work/gmp/build" "$work/gmp/src/configure" --build="$build_type" \
    --prefix="$prefix" "${windows_gmp_configure_options[@]}" CC="$windows_mpfr_cc"
  build_autotools_part "$work/mpfr/build" "$work/mpfr/src/configure" --build="$build_type" \
    --prefix="$prefix" "${windows_mpfr_configure_options[@]}" CC="$windows_mpfr_cc" \
    --with-gmp-include="$stage_prefix/include" --with-gmp-lib="$stage_prefix/lib"

  # libtool's archives name the staging folder and nothing here reads them.
  rm -f "$stage_prefix"/lib/*.la
}
