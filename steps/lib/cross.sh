# SPDX-FileCopyrightText: 2026 tarsel_probe developers
# SPDX-License-Identifier: Apache-2.0
# What building for an architecture of cmake/architectures.tsv needs: sourced through
# steps/lib/common.sh, over the table's reader.
source "$repo/readers/architectures.sh"

# multiarch_libraries ARCH: the target's libraries a cross build takes from multiarch packages.
multiarch_libraries() { printf '%s\n' "libmimalloc-dev:$1" "libgtest-dev:$1" "libstdc++6:$1"; }

# uses_sysroot ARCH: whether ARCH's libraries come unpacked into a sysroot (steps/make/sysroot)
# rather than installed by multiarch. Decided from what apt would do, not from what happens to
# be installed: multiarch wants one C library version for every architecture, and apt moves
# them all to their common candidate, so the candidates must agree; and apt's simulation of
# the libraries must then succeed beside what is installed. Libraries already installed need
# no simulation, which takes apt many seconds with every architecture's lists.
uses_sysroot() {
  local arch=$1 native libraries candidates
  native=$(dpkg --print-architecture)
  [ "$arch" != "$native" ] || return 1
  # One question to apt for both: each rebuilds its cache where it keeps none.
  mapfile -t candidates < <(apt_policy "libc6:$native" "libc6:$arch" | sed -n 's/^ *Candidate: //p')
  [ "${#candidates[@]}" -eq 2 ] && [ "${candidates[0]}" = "${candidates[1]}" ] || return 0
  mapfile -t libraries < <(multiarch_libraries "$arch")
  is_installed "${libraries[@]}" && return 1
  ! apt_simulate "${libraries[@]}" >/dev/null 2>&1
}

# mirror_serves ARCH: whether the machine's Debian mirror hands out ARCH's C library at apt's
# candidate version. A partial mirror may list an architecture's packages in its index and hold
# none of their files (one here serves Debian 13's glibc for neither ppc64el nor s390x): apt
# would then fail every install of that architecture half-way. The file is fetched once and kept.
mirror_serves() {
  local arch=$1 dir version
  version=$(candidate "libc6:$arch")
  [ -n "$version" ] && [ "$version" != "(none)" ] || return 1
  dir="$(cache_dir)/served/$(machine_suite)"
  [ -f "$dir/libc6_${version//:/%3a}_$arch.deb" ] && return 0
  fetch_into "$dir" apt_cached apt-get download -q "libc6:$arch=$version" </dev/null >/dev/null 2>&1
}

# cross_packages ARCH: what a cross build for ARCH needs beside build_packages: Debian's cross
# compiler; the emulator, unless the machine runs ARCH natively; the target's libraries from the
# multiarch packages, unless they come from a sysroot; and for a native one, the C library's
# symbols for valgrind.
cross_packages() {
  local arch=$1
  echo "g++-$(architecture_field "$arch" gnu)"
  if emulated "$arch"; then echo qemu-user; else echo "libc6-dbg:$arch"; fi
  uses_sysroot "$arch" || multiarch_libraries "$arch"
}
