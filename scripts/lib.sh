# SPDX-FileCopyrightText: 2026 tarsel_probe developers
# SPDX-License-Identifier: Apache-2.0
# Shared by the set-up scripts: sourced, not run.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)

# Lets apt install the libraries of these Debian architectures beside the machine's own.
enable_architectures() {
  for arch in "$@"; do
    [ "$arch" = "$(dpkg --print-architecture)" ] && continue
    dpkg --print-foreign-architectures | grep -qx "$arch" || "${as_root[@]}" dpkg --add-architecture "$arch"
  done
}

# Installs whichever of the named Debian packages (NAME or NAME:ARCH) are missing; as root or
# through sudo.
ensure_packages() {
  local missing=()
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "installing: ${missing[*]}" >&2
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q </dev/null >&2
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null >&2
}

build_packages=(g++ gcc libgcc-12-dev cmake make libmimalloc-dev libgtest-dev)

# What a cross build for each architecture needs beside build_packages: Debian's cross
# compiler, and the target's libraries from the multiarch packages. An arm64 build runs its
# tests under qemu-user; valgrind needs the C library's symbols to run i386 binaries.
cross_packages_arm64=(g++-aarch64-linux-gnu qemu-user libmimalloc-dev:arm64 libgtest-dev:arm64 libstdc++6:arm64)
cross_packages_i386=(g++-i686-linux-gnu libmimalloc-dev:i386 libgtest-dev:i386 libstdc++6:i386 libc6-dbg:i386)
# toolchain_file ARCH: the CMake toolchain file for Debian's cross compiler to ARCH.
toolchain_file() {
  case "$1" in
    arm64) echo "$repo/cmake/toolchains/aarch64-linux-gnu.cmake" ;;
    i386) echo "$repo/cmake/toolchains/i686-linux-gnu.cmake" ;;
    *) echo "no cross toolchain for $1" >&2; return 1 ;;
  esac
}

# configure_and_build DIR [cmake options...]
configure_and_build() {
  local dir=$1
  shift
  cmake -S "$repo" -B "$dir" "$@" >&2
  cmake --build "$dir" -j "$jobs" >&2
}
