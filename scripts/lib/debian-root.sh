# A fresh minimal Debian 12 to install the package into, for packaging/tests/package_test.sh:
# made by debootstrap from the mirror this machine's apt is configured with, kept as a tarball
# for the day, unpacked into a temporary folder for each run. Sourced after common.sh, not run;
# needs root.

debian_suite=bookworm
root_cache_dir=${RIMAG_CACHE_DIR:-$rimag_cache_dir}

# The URI of the first enabled source of binary packages for the suite: deb822 files first,
# then the one-line format.
debian_mirror() {
  local file uri
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    uri=$(awk -v suite="$debian_suite" '
      BEGIN { RS = ""; FS = "\n" }
      {
        types = ""; uris = ""; suites = ""; enabled = "yes"
        for (i = 1; i <= NF; i++) {
          if ($i ~ /^Types:/) types = " " substr($i, 7) " "
          else if ($i ~ /^URIs:/) uris = substr($i, 6)
          else if ($i ~ /^Suites:/) suites = " " substr($i, 8) " "
          else if ($i ~ /^Enabled:/) enabled = substr($i, 9)
        }
        gsub(/[ \t]+/, " ", types); gsub(/[ \t]+/, " ", suites); gsub(/[ \t]/, "", enabled)
        if (enabled != "no" && types ~ / deb / && suites ~ (" " suite " ")) {
          split(uris, list, /[ \t]+/)
          for (k in list) if (list[k] != "") { print list[k]; exit }
        }
      }' "$file")
    [ -n "$uri" ] && { printf '%s\n' "$uri"; return 0; }
  done
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$file" ] || continue
    uri=$(awk -v suite="$debian_suite" '
      $1 == "deb" {
        i = 2
        if ($i ~ /^\[/) { while ($i !~ /\]$/ && i < NF) i++; i++ }
        if ($(i + 1) == suite) { print $i; exit }
      }' "$file")
    [ -n "$uri" ] && { printf '%s\n' "$uri"; return 0; }
  done
  echo "rimag: no Debian $debian_suite mirror found in the apt sources" >&2
  return 1
}

# Prints the path of today's tarball of a fresh root, making it first when there is none (and
# dropping the tarballs of earlier days).
minbase_tarball() {
  local tarball
  tarball="$root_cache_dir/$debian_suite-minbase-$(date -u +%F).tar.gz"
  if [ ! -f "$tarball" ]; then
    local mirror fresh
    mirror=$(debian_mirror) || return 1
    mkdir -p "$root_cache_dir"
    fresh=$(mktemp -d "$root_cache_dir/debootstrap.XXXXXX")
    echo "rimag: making a fresh $debian_suite with debootstrap (once a day)" >&2
    if ! debootstrap --variant=minbase "$debian_suite" "$fresh" "$mirror" \
        > "$root_cache_dir/debootstrap.log" 2>&1; then
      tail -n 20 "$root_cache_dir/debootstrap.log" >&2
      rm -rf --one-file-system "$fresh"
      echo "rimag: debootstrap failed (log: $root_cache_dir/debootstrap.log)" >&2
      return 1
    fi
    chroot "$fresh" apt-get clean
    chmod 755 "$fresh"  # the root folder itself: made by mktemp, it is private
    tar --numeric-owner -C "$fresh" -czf "$tarball.partial" .
    mv "$tarball.partial" "$tarball"
    rm -rf --one-file-system "$fresh"
    find "$root_cache_dir" -maxdepth 1 -name "$debian_suite-minbase-*.tar.gz" \
      ! -name "${tarball##*/}" -delete
  fi
  printf '%s\n' "$tarball"
}

# The mounts made under the root, undone in reverse order by release_root.
root_mounts=()

mount_in_root() {
  mount "$@"
  root_mounts+=("${!#}")
}

# Unpacks today's root into $1 and mounts what programs in it need: /proc, a /dev/pts and a
# /dev/shm of its own (the device nodes come with the root), and the cache of downloaded
# packages, kept between runs.
prepare_root() {
  local root=$1 tarball
  tarball=$(minbase_tarball) || return 1
  mkdir -p "$root"
  tar --numeric-owner -C "$root" -xzf "$tarball"
  chmod 755 "$root"
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  mount_in_root -t proc proc "$root/proc"
  mount_in_root -t devpts -o newinstance,ptmxmode=0666 devpts "$root/dev/pts"
  mount_in_root -t tmpfs tmpfs "$root/dev/shm"
  mkdir -p "$root_cache_dir/archives"
  mount_in_root --bind "$root_cache_dir/archives" "$root/var/cache/apt/archives"
}

# Unmounts everything mounted under the root, then removes the folder $1 that holds it; a
# folder with a mount left in it is kept and named instead, since removing it would reach
# through the mount.
release_root() {
  local folder=$1 k
  for ((k = ${#root_mounts[@]} - 1; k >= 0; k--)); do
    umount "${root_mounts[k]}" 2>/dev/null || umount -l "${root_mounts[k]}" || true
  done
  root_mounts=()
  if findmnt -rn -o TARGET | grep -qF "$folder/"; then
    echo "rimag: something is still mounted under $folder; it is left in place" >&2
    return 1
  fi
  rm -rf --one-file-system "$folder"
}

# Runs a command in the root, with an environment of its own.
in_root() {
  (exec_in_root "$@")
}

# The same in place of the calling shell: started as a background job, the job's $! is the
# command itself, which a signal to $! then reaches.
exec_in_root() {
  local root=$1
  shift
  exec chroot "$root" /usr/bin/env -i PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin \
    HOME=/root LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"
}
