# MPFR (and GMP under it) for WebAssembly, built with Debian's emscripten from Debian's own
# source packages of the host's libraries. Sourced after common.sh, not run.
#
# Two kinds, both installed in one prefix each (include/ and lib/), which calc/ is pointed at:
#   gmp       MPFR on the whole of GMP, built in portable C (no assembly, the generic host);
#   mini-gmp  MPFR on mini-gmp, the small portable subset of GMP that GMP's sources carry.
# The result is kept outside the work tree, in a folder named by a key over everything that
# decides its contents (source versions, patches, configure lines, compiler, this script), so
# every later build on this machine reuses it and any change of those builds it anew.

# The WebAssembly compiler and what GMP's configure needs to run.
web_libs_packages=(emscripten m4 xz-utils dpkg-dev libgmp-dev libmpfr-dev)

web_libs_script="${BASH_SOURCE[0]}"

# emcc runs on Node; a Node that is not Debian's own does not look in Debian's module folder.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"

# The same sources as the host's libraries.
web_gmp_version() { dpkg-query -W -f='${Version}' libgmp-dev 2>/dev/null; }
web_mpfr_version() { dpkg-query -W -f='${Version}' libmpfr-dev 2>/dev/null; }

# Debian's patches to GMP applied here; its other patch, Exclude-doc-Makefile.patch, edits
# configure.ac and Makefile.am for its sources without doc/, and web_gmp_drop_doc does the same
# to the generated files, so that no autoreconf is needed.
web_gmp_patches=(CVE-2021-43618.patch)

# Portable C for a host GMP does not know: its generic limbs, no assembly. The helper programs
# that GMP's build runs to write its tables are compiled for this machine.
web_gmp_configure_options=(--host=none --disable-assembly --disable-cxx --enable-static
                           --disable-shared CC_FOR_BUILD=gcc)
web_mpfr_configure_options=(--host=none --enable-static --disable-shared)

# Prints the cache key of kind $1.
web_mpfr_key() {
  {
    echo "kind $1"
    echo "gmp $(web_gmp_version) patches ${web_gmp_patches[*]}"
    echo "mpfr $(web_mpfr_version)"
    echo "gmp configure ${web_gmp_configure_options[*]}"
    echo "mpfr configure ${web_mpfr_configure_options[*]}"
    emcc --version 2>/dev/null | head -n 1
    dpkg-query -W -f='${Package} ${Version}\n' emscripten clang-14 2>/dev/null
    cat "$web_libs_script"
  } | sha256sum | cut -c1-16
}

# GMP's configure still lists doc/Makefile and its Makefile the doc folder, which Debian's
# sources lack.
web_gmp_drop_doc() {
  sed -i 's| doc/Makefile||' configure
  sed -i 's|^\(SUBDIRS = .*\) doc$|\1|' Makefile.in
}

# Unpacks Debian's GMP sources into $1/gmp, patched.
web_unpack_gmp() {
  local work=$1
  fetch_debian_source "gmp=$(web_gmp_version)" "$work/gmp-source"
  mkdir "$work/gmp"
  tar -xJf "$work"/gmp-source/gmp_*.debian.tar.xz -C "$work/gmp-source"
  tar -xJf "$work"/gmp-source/gmp_*.orig.tar.xz -C "$work/gmp" --strip-components=1
  local patch
  for patch in "${web_gmp_patches[@]}"; do
    grep -qx "$patch" "$work/gmp-source/debian/patches/series" || {
      echo "rimag: Debian's gmp has no patch $patch any more; check the list" >&2
      exit 1
    }
    patch -d "$work/gmp" -p1 --quiet --forward < "$work/gmp-source/debian/patches/$patch"
  done
  (cd "$work/gmp" && web_gmp_drop_doc)
}

# Unpacks Debian's MPFR sources into $1/mpfr.
web_unpack_mpfr() {
  local work=$1
  fetch_debian_source "mpfr4=$(web_mpfr_version)" "$work/mpfr-source"
  mkdir "$work/mpfr"
  tar -xJf "$work"/mpfr-source/mpfr4_*.orig.tar.xz -C "$work/mpfr" --strip-components=1
}

# Runs configure ($2...) in the new folder $1 through emconfigure, then make and make install;
# shows the end of the log when a step fails.
web_autotools_build() {
  local build=$1
  shift
  mkdir -p "$build"
  (
    cd "$build"
    emconfigure "$@" > configure.log 2>&1 || { tail -n 40 configure.log >&2; exit 1; }
    emmake make -j"${RIMAG_WEB_LIBS_JOBS:-$(nproc)}" > make.log 2>&1 ||
      { tail -n 40 make.log >&2; exit 1; }
    emmake make install > install.log 2>&1 || { tail -n 40 install.log >&2; exit 1; }
  )
}

# Sets web_mpfr_dir to the cached prefix of kind $1 (gmp or mini-gmp), building it first when
# it is not there. Built in a folder of its own and renamed into place only when installed
# completely, so an interrupted build is never taken for a finished one.
ensure_web_mpfr() {
  local kind=$1
  case "$kind" in
    gmp | mini-gmp) ;;
    *) echo "rimag: no such kind of MPFR for WebAssembly: $kind (gmp or mini-gmp)" >&2; exit 1 ;;
  esac
  local cache_root="${XDG_CACHE_HOME:-$HOME/.cache}/rimag"
  web_mpfr_dir="$cache_root/mpfr-wasm-$kind-$(web_mpfr_key "$kind")"
  if [ -f "$web_mpfr_dir/lib/libmpfr.a" ]; then
    echo "rimag: reusing MPFR for WebAssembly in $web_mpfr_dir" >&2
    return 0
  fi
  if [ -z "$(web_gmp_version)" ] || [ -z "$(web_mpfr_version)" ]; then
    echo "rimag: libgmp-dev and libmpfr-dev must be installed; they give the source versions" >&2
    exit 1
  fi
  echo "rimag: building MPFR $(web_mpfr_version) on $kind for WebAssembly" \
    "into $web_mpfr_dir (once)" >&2
  mkdir -p "$cache_root"
  (
    set -euo pipefail
    # The build folders are removed however this ends; the finished prefix is moved out first.
    work=$(mktemp -d "$cache_root/mpfr-wasm-build.XXXXXX")
    trap 'rm -rf "$work"' EXIT
    stage="$work/stage$web_mpfr_dir"
    web_unpack_gmp "$work"
    web_unpack_mpfr "$work"
    if [ "$kind" = gmp ]; then
      web_autotools_build "$work/gmp-build" "$work/gmp/configure" --prefix="$stage" \
        "${web_gmp_configure_options[@]}"
      web_autotools_build "$work/mpfr-build" "$work/mpfr/configure" --prefix="$stage" \
        --with-gmp="$stage" "${web_mpfr_configure_options[@]}"
    else
      web_autotools_build "$work/mpfr-build" "$work/mpfr/configure" --prefix="$stage" \
        --with-mini-gmp="$work/gmp/mini-gmp" "${web_mpfr_configure_options[@]}"
      # mpfr.h declares its random functions over gmp_randstate_t, which mini-gmp.h lacks; the
      # definition is MPFR's own stand-in for mini-gmp (src/mpfr-mini-gmp.h).
      cat >> "$stage/include/mini-gmp.h" <<'EOF'

/* The random-state type that mpfr.h's declarations use, as MPFR defines it for mini-gmp. */
typedef long int __gmp_randstate_struct;
typedef __gmp_randstate_struct gmp_randstate_t[1];
EOF
    fi
    # Only the headers and the static libraries are kept.
    rm -rf "$stage/share" "$stage/lib/pkgconfig" "$stage"/lib/*.la
    rm -rf "$web_mpfr_dir"
    mv "$stage" "$web_mpfr_dir"
  ) || {
    echo "rimag: building MPFR on $kind for WebAssembly failed" >&2
    exit 1
  }
}
