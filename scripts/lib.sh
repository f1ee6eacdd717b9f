# SPDX-FileCopyrightText: 2026 tarsel_probe developers
# SPDX-License-Identifier: Apache-2.0
# Shared by the set-up scripts: sourced, not run.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)

# learn_place: TARSEL_CHROOT and TARSEL_MOUNTS, each "yes" or "no: REASON" (scripts/place),
# tried once and exported, so that the tests take the same answers.
learn_place() {
  TARSEL_CHROOT=$(bash "$repo/scripts/place" chroot)
  TARSEL_MOUNTS=$(bash "$repo/scripts/place" mounts)
  export TARSEL_CHROOT TARSEL_MOUNTS
}

# why_no_roots: nothing where a fresh root can be made and entered here (mounts and chroot,
# scripts/place), else why not, on one line.
why_no_roots() {
  local mounts chroot
  mounts=$(bash "$repo/scripts/place" mounts) chroot=$(bash "$repo/scripts/place" chroot)
  { [ "$mounts" = yes ] || echo "mounts: ${mounts#no: }"; [ "$chroot" = yes ] || echo "chroot: ${chroot#no: }"; } | paste -sd';' | sed 's/;/; /g'
}

# require_roots SCRIPT: ends SCRIPT, saying why, where no fresh root can be made and entered.
require_roots() {
  local no_roots
  no_roots=$(why_no_roots)
  [ -z "$no_roots" ] || { echo "$1 makes and enters a root, which this place does not allow: $no_roots" >&2; exit 1; }
}

# The capabilities a container's root has by default: no sys_admin, so no mounts.
container_capabilities=-all,+chown,+dac_override,+fowner,+fsetid,+kill,+setgid,+setuid,+setpcap,+setfcap,+net_bind_service,+net_raw,+sys_chroot,+mknod,+audit_write

# Lets apt install the libraries of these Debian architectures beside the machine's own.
enable_architectures() {
  for arch in "$@"; do
    [ "$arch" = "$(dpkg --print-architecture)" ] && continue
    dpkg --print-foreign-architectures | grep -qx "$arch" || "${as_root[@]}" dpkg --add-architecture "$arch"
  done
}

# Installs whichever of the named Debian packages (NAME or NAME:ARCH) are missing; as root or
# through sudo. apt first simulates the whole list, so that a list it cannot install fails here,
# with apt's reasons, before anything on the machine has changed.
ensure_packages() {
  local missing=()
  for pkg in "$@"; do
    is_installed "$pkg" || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "installing: ${missing[*]}" >&2
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q </dev/null >&2
  local simulation
  if ! simulation=$(apt_simulate "${missing[@]}" 2>&1); then
    echo "$simulation" >&2
    echo "apt cannot install these packages together; nothing was installed: ${missing[*]}" >&2
    exit 1
  fi
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null >&2
}

# is_installed PACKAGE...: whether dpkg has every one of them installed.
is_installed() {
  local pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || return 1
  done
}

# apt_simulate PACKAGE...: what apt would do to install the packages, changing nothing; fails
# where apt could not install them.
apt_simulate() {
  env DEBIAN_FRONTEND=noninteractive apt-get install -s -q --no-install-recommends "$@" </dev/null
}

# dpkg-dev: the build asks dpkg-architecture for the Debian architecture it targets.
build_packages=(g++ gcc libgcc-12-dev cmake make dpkg-dev libmimalloc-dev libgtest-dev)

# The Debian architectures built besides the machine's own, each with Debian's cross compiler
# and a toolchain file named after its GNU triple in cmake/toolchains/.
cross_archs=(arm64 i386 armhf ppc64el s390x)

# gnu_type ARCH: the GNU triple of a Debian architecture, from dpkg's own table.
gnu_type() { dpkg-architecture -a "$1" -qDEB_HOST_GNU_TYPE 2>/dev/null; }

# toolchain_file ARCH: the CMake toolchain file for Debian's cross compiler to ARCH.
toolchain_file() {
  local file
  file="$repo/cmake/toolchains/$(gnu_type "$1").cmake"
  [ -f "$file" ] || { echo "no cross toolchain for $1 (no $file)" >&2; return 1; }
  echo "$file"
}

# emulated ARCH: whether the build's binaries run under qemu-user rather than natively.
emulated() { grep -q '^set(TARSEL_QEMU qemu' "$(toolchain_file "$1")"; }

# candidate PACKAGE: the version apt would install, "(none)" or nothing when it knows none.
candidate() { apt_policy "$1" | sed -n 's/^ *Candidate: //p'; }

# apt_policy PACKAGE...: apt-cache policy in the C locale: its labels are translated otherwise,
# and under another language no "Candidate:" would be found.
apt_policy() { LC_ALL=C apt-cache policy "$@" 2>/dev/null; }

# multiarch_libraries ARCH: the target's libraries a cross build takes from multiarch packages.
multiarch_libraries() { printf '%s\n' "libmimalloc-dev:$1" "libgtest-dev:$1" "libstdc++6:$1"; }

# uses_sysroot ARCH: whether ARCH's libraries come unpacked into a sysroot (scripts/sysroot)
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

# sources_lines RELEASE: the Debian repositories of RELEASE that apt reads, one "deb URI SUITE
# main" line each: the release itself, then its updates and security suites.
sources_lines() {
  apt-get indextargets --format '$(REPO_URI) $(CODENAME) $(COMPONENT) $(ORIGIN)' 'Identifier: Packages' |
    awk -v r="$1" '$3 == "main" && $4 == "Debian" && ($2 == r || index($2, r "-") == 1) { print "deb " $1 " " $2 " main" }' |
    sort -u | sort -s -k3,3
}

# cache_dir: where downloads are kept between runs, the machine's for root, the user's otherwise.
cache_dir() {
  if [ "$(id -u)" -eq 0 ]; then echo /var/cache/tarsel_probe; else echo "${XDG_CACHE_HOME:-$HOME/.cache}/tarsel_probe"; fi
}

# unpack_package NAME[:ARCH] DIR [VERSION]: that version of the Debian package (apt's candidate
# by default) unpacked into DIR, not installed; its .deb kept in the cache for the next run.
unpack_package() {
  local name=$1 dir=$2 version=${3:-} debs arch='*'
  debs="$(cache_dir)/debs"
  [ -n "$version" ] || version=$(candidate "$name")
  [ -n "$version" ] && [ "$version" != "(none)" ] || { echo "apt knows no package $name" >&2; return 1; }
  [[ "$name" != *:* ]] || arch=${name#*:}
  # apt-get download writes an epoch's colon as %3a, hence the * before the version.
  local pattern="$debs/${name%%:*}_*${version#*:}_$arch.deb"
  mkdir -p "$debs"
  if ! compgen -G "$pattern" >/dev/null; then
    (cd "$debs" && apt-get download -q "$name=$version" </dev/null >&2)
  fi
  rm -rf "$dir"
  dpkg-deb -x "$(compgen -G "$pattern" | head -n 1)" "$dir"
}

# pinned_version PINS NAME: the version a list of "NAME=VERSION ..." gives NAME, or nothing.
pinned_version() {
  local pin
  for pin in $1; do
    [ "${pin%%=*}" != "$2" ] || { echo "${pin#*=}"; return; }
  done
}

# static_name BUILD_DIR KEY: the name the build's static-names gives its static release file
# KEY (tarball, the top folder's and the tarball's name without .tar.gz; rpm).
# Fails, saying so, for a folder without a static build.
static_name() {
  [ -f "$1/static-names" ] || { echo "$1 has no static build (its configure found no static libraries: scripts/static-libraries ARCH $1/static-libraries, then configure again)" >&2; return 1; }
  sed -n "s/^$2=//p" "$1/static-names"
}

# clone_commit DIR COMMIT: a clone of the checkout in DIR at COMMIT, sharing no files with it.
clone_commit() {
  git clone -q --no-hardlinks "$repo" "$1"
  git -C "$1" checkout -q --detach "$2"
}

# Makes apt know the packages of ARCH..., enabling the architectures and reading their lists.
prepare_architectures() {
  enable_architectures "$@"
  for arch in "$@"; do
    if [ -z "$(candidate "libc6:$arch" | sed '/(none)/d')" ]; then
      "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q </dev/null >&2
      return
    fi
  done
}

# cross_packages ARCH: what a cross build for ARCH needs beside build_packages: Debian's cross
# compiler; the emulator, unless the machine runs ARCH natively; the target's libraries from the
# multiarch packages, unless they come from a sysroot; and for a native one, the C library's
# symbols for valgrind.
cross_packages() {
  local arch=$1
  echo "g++-$(gnu_type "$arch")"
  if emulated "$arch"; then echo qemu-user; else echo "libc6-dbg:$arch"; fi
  uses_sysroot "$arch" || multiarch_libraries "$arch"
}

# prepare_cross_build [--release] ARCH DIR: puts a sysroot into the build folder DIR where ARCH
# needs one; for a release build, without what only the tests need.
prepare_cross_build() {
  local release=()
  [ "$1" != --release ] || { release=(--release); shift; }
  if uses_sysroot "$1"; then bash "$repo/scripts/sysroot" "${release[@]}" "$1" "$2/sysroot"; fi
}

# configure_and_build DIR [cmake options...]
# A build folder copied or moved from another checkout is started afresh: its cache names the
# other source folder, which CMake refuses.
configure_and_build() {
  local dir=$1
  shift
  if [ -f "$dir/CMakeCache.txt" ] &&
    [ "$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$dir/CMakeCache.txt")" != "$(cd "$repo" && pwd -P)" ]; then
    echo "$dir was made from another source folder: configuring it afresh" >&2
    rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
  fi
  cmake -S "$repo" -B "$dir" "$@" >&2
  cmake --build "$dir" -j "$jobs" >&2
}
