# MPFR (and GMP under it) for WebAssembly, built with Debian's emscripten from Debian's own
# source packages of the host's libraries. Sourced after common.sh, not run.
#
# Two kinds, both installed in one prefix each (include/ and lib/), which calc/ is pointed at:
#   gmp       MPFR on the whole of GMP, built in portable C (no assembly, the generic host);
#   mini-gmp  MPFR on mini-gmp, the small portable subset of GMP that GMP's sources carry.
# The result is kept outside the work tree, in a folder named by a key over everything that
# decides its contents (source versions, patches, configure lines, compiler, the build's code), so
# every later build on this machine reuses it and any change of those builds it anew.

# The WebAssembly compiler and what GMP's configure needs to run.
web_libs_packages=(emscripten m4 xz-utils patch dpkg-dev libgmp-dev libmpfr-dev)

# emcc runs on Node; a Node that is not Debian's own does not look in Debian's module folder.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"

# The same sources as the host's libraries.
web_gmp_version() { dpkg-query -W -f='${source:Version}' libgmp-dev 2>/dev/null; }
web_mpfr_version() { dpkg-query -W -f='${source:Version}' libmpfr-dev 2>/dev/null; }

# Debian's patches of gmp, both applied, as for Windows (windows-mpfr.sh says what they do);
# mpfr4 has none.
web_gmp_patches=(CVE-2021-43618.patch Exclude-doc-Makefile.patch)
web_mpfr_patches=()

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
    echo "mpfr $(web_mpfr_version) patches ${web_mpfr_patches[*]}"
    echo "gmp configure ${web_gmp_configure_options[*]}"
    echo "mpfr configure ${web_mpfr_configure_options[*]}"
    emcc --version 2>/dev/null | head -n 1
    dpkg-query -W -f='${Package} ${Version}\n' emscripten clang-14 2>/dev/null
    # The build itself, by its code: an edit of a comment here builds nothing again.
    declare -f build_web_mpfr fetch_gmp_and_mpfr_sources prepare_debian_source \
      drop_gmp_doc_folder build_autotools_part
  } | sha256sum | cut -c1-16
}

# Sets web_mpfr_dir to the cached prefix of kind $1 (gmp or mini-gmp), building it first when
# it is not there.
ensure_web_mpfr() {
  web_mpfr_kind=$1
  case "$web_mpfr_kind" in
    gmp | mini-gmp) ;;
    *) echo "rimag: no such kind of MPFR for WebAssembly: $web_mpfr_kind (gmp or mini-gmp)" >&2
       exit 1 ;;
  esac
  web_mpfr_dir="$rimag_cache_dir/mpfr-wasm-$web_mpfr_kind-$(web_mpfr_key "$web_mpfr_kind")"
  ensure_cached_build "$web_mpfr_dir" \
    "MPFR $(web_mpfr_version) on $web_mpfr_kind for WebAssembly" build_web_mpfr lib/libmpfr.a
}

# Builds MPFR of the kind $web_mpfr_kind (on GMP, built first, or on mini-gmp) in the work
# folder $1, installed into $1/stage$2.
build_web_mpfr() {
  local work=$1 prefix=$2 build_type
  if [ -z "$(web_gmp_version)" ] || [ -z "$(web_mpfr_version)" ]; then
    echo "rimag: libgmp-dev and libmpfr-dev must be installed; they give the source versions" >&2
    exit 1
  fi
  export RIMAG_STAGE="$work/stage"
  local stage="$RIMAG_STAGE$prefix"
  build_type=$(dpkg-architecture -qDEB_BUILD_GNU_TYPE)
  fetch_gmp_and_mpfr_sources "$work" "$(web_gmp_version)" "$(web_mpfr_version)" \
    web_gmp_patches web_mpfr_patches
  if [ "$web_mpfr_kind" = gmp ]; then
    build_autotools_part "$work/gmp/build" emconfigure "$work/gmp/src/configure" \
      --build="$build_type" --prefix="$prefix" "${web_gmp_configure_options[@]}"
    build_autotools_part "$work/mpfr/build" emconfigure "$work/mpfr/src/configure" \
      --build="$build_type" --prefix="$prefix" "${web_mpfr_configure_options[@]}" \
      --with-gmp-include="$stage/include" --with-gmp-lib="$stage/lib"
  else
    build_autotools_part "$work/mpfr/build" emconfigure "$work/mpfr/src/configure" \
      --build="$build_type" --prefix="$prefix" "${web_mpfr_configure_options[@]}" \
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
}
