# Shared by the project's commands: install missing Debian packages, configure and build.
# Sourced, not run.

repo_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build_dir="$repo_root/build"

# Packages every build needs: the compiler and libraries, Qt 6 Widgets and a Japanese font.
build_packages=(cmake g++ make pkg-config libgtest-dev libcli11-dev libbenchmark-dev libcsv-dev
                qt6-base-dev libxcb1-dev fonts-noto-cjk)
# And for the tests: an X server without a screen, for the real window.
test_packages=(xvfb xauth)

missing_packages() {
  local package
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
      printf '%s\n' "$package"
    fi
  done
}

# Installs the named Debian packages that are not installed yet: with apt-get as root, through
# sudo otherwise; where neither works, prints the exact command and stops.
ensure_packages() {
  if ! command -v dpkg-query >/dev/null 2>&1; then
    echo "rimag: this is not a Debian-like system; install these yourself: $*" >&2
    echo "rimag: then build with the plain cmake commands in README.md" >&2
    exit 1
  fi
  local missing
  mapfile -t missing < <(missing_packages "$@")
  [ "${#missing[@]}" -eq 0 ] && return 0

  local line="apt-get update && apt-get install -y ${missing[*]}"
  echo "rimag: installing ${missing[*]}" >&2
  if [ "$(id -u)" -eq 0 ]; then
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
  elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    sudo apt-get update -qq && sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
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
