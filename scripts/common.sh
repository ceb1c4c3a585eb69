# Shared by the scripts in this folder; source it.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# install_packages PURPOSE: installs what packages.txt lists for it, unless it is there already.
install_packages() {
  local package missing=() sudo=()
  for package in $(awk -v purpose="$1" '!/^#/ && $2 == purpose { print $1 }' "$root/scripts/packages.txt"); do
    [[ $(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null) == installed ]] ||
      missing+=("$package")
  done
  ((${#missing[@]})) || return 0
  ((EUID == 0)) || sudo=(sudo)
  echo "Installing ${missing[*]}" >&2
  "${sudo[@]}" apt-get update -qq >&2
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -qq -y --no-install-recommends "${missing[@]}" >&2
}

# build PRESET [TARGET...]: configures and builds. Reports on standard error, so that standard
# output belongs to the program that runs afterwards. Under CI a warning is an error.
build() {
  local preset=$1
  shift
  install_packages build
  (
    cd "$root"
    cmake --preset "$preset" -DQX_WARNINGS_AS_ERRORS="${CI:-OFF}" >/dev/null
    cmake --build --preset "$preset" ${1:+--target "$@"}
  ) >&2
}
