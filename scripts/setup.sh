#!/usr/bin/env bash
# Installs the Debian packages the build needs (only those missing), then
# configures and builds the project into ./build.
# Usage: scripts/setup.sh [extra-package ...] [--optional package ...]
# Packages after --optional are tried too, but the set-up goes on without them
# when they cannot be installed (the tests that need them then say why).
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  g++ make cmake pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins
  libqt6sql6-sqlite libqt6printsupport6
  fonts-liberation fonts-hosny-amiri fontconfig
  # The fonts a Debian desktop has for the world's scripts: Noto for Indic,
  # Southeast Asian, Hebrew, Arabic and other scripts, and for Chinese,
  # Japanese and Korean. The tests run on them too, as the program does.
  fonts-noto-core fonts-noto-cjk
  zlib1g-dev  # the report engine compresses its pages with zlib
)
optional=()
list=packages
for arg in "$@"; do
  if [ "$arg" = --optional ]; then
    list=optional
  elif [ $list = packages ]; then
    packages+=("$arg")
  else
    optional+=("$arg")
  fi
done

# Prints those of the named packages that are not installed.
missing_of() {
  local p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      echo "$p"
    fi
  done
}

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
updated=""
apt_install() {
  echo "Installing: $*"
  if [ -z "$updated" ]; then
    $sudo apt-get update || return 1
    updated=1
  fi
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "$@"
}

mapfile -t missing < <(missing_of "${packages[@]}")
if ((${#missing[@]})); then
  apt_install "${missing[@]}"
fi
mapfile -t missing < <(missing_of ${optional[@]+"${optional[@]}"})
if ((${#missing[@]})); then
  apt_install "${missing[@]}" || echo "warning: could not install ${missing[*]}; the tests that need them will say so" >&2
fi

build_dir="${TABULON_BUILD_DIR:-build}"
cmake -S . -B "$build_dir" ${TABULON_CMAKE_ARGS:-}
cmake --build "$build_dir" -j"$(nproc)"
