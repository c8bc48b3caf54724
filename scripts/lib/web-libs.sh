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
web_libs_packages=(emscripten m4 xz-utils patch dpkg-dev libgmp-dev libmpfr-dev)

web_libs_script="${BASH_SOURCE[0]}"

# emcc runs on Node; a Node that is not Debian's own does not look in Debian's module folder.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"

# The same sources as the host's libraries.
web_gmp_version() { dpkg-query -W -f='${source:Version}' libgmp-dev 2>/dev/null; }
web_mpfr_version() { dpkg-query -W -f='${source:Version}' libmpfr-dev 2>/dev/null; }

# Debian's patches of gmp, both applied, as for Windows (windows-mpfr.sh says what they do);
# mpfr4 has none.
web_gmp_patches=(CVE-2021-43618.patch Exclude-doc-Makefile.patch)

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
    declare -f prepare_debian_source drop_gmp_doc_folder build_autotools_part
  } | sha256sum | cut -c1-16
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
  local cache_root=$rimag_cache_dir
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
    export RIMAG_STAGE="$work/stage"
    stage="$RIMAG_STAGE$web_mpfr_dir"
    build_type=$(dpkg-architecture -qDEB_BUILD_GNU_TYPE)
    fetch_debian_source "gmp=$(web_gmp_version)" "$work/gmp"
    prepare_debian_source "$work/gmp" gmp "${web_gmp_patches[@]}"
    drop_gmp_doc_folder "$work/gmp/src"
    fetch_debian_source "mpfr4=$(web_mpfr_version)" "$work/mpfr"
    prepare_debian_source "$work/mpfr" mpfr4
    if [ "$kind" = gmp ]; then
      build_autotools_part "$work/gmp/build" emconfigure "$work/gmp/src/configure" \
        --build="$build_type" --prefix="$web_mpfr_dir" "${web_gmp_configure_options[@]}"
      build_autotools_part "$work/mpfr/build" emconfigure "$work/mpfr/src/configure" \
        --build="$build_type" --prefix="$web_mpfr_dir" "${web_mpfr_configure_options[@]}" \
        --with-gmp-include="$stage/include" --with-gmp-lib="$stage/lib"
    else
      build_autotools_part "$work/mpfr/build" emconfigure "$work/mpfr/src/configure" \
        --build="$build_type" --prefix="$web_mpfr_dir" "${web_mpfr_configure_options[@]}" \
        --with-mini-gmp="$work/gmp/src/mini-gmp"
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
