# SPDX-FileCopyrightText: 2026 tarsel_probe developers
# SPDX-License-Identifier: Apache-2.0
# Sourced by every command and step: the strict mode, the checkout, the helpers of apt, of the
# architectures and of this place, and the build helpers below. Nothing here calls a command.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
steps="$repo/steps"
jobs=$(nproc 2>/dev/null || echo 2)

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)

source "$steps/lib/cache.sh"
source "$steps/lib/apt.sh"
source "$steps/lib/cross.sh"
source "$steps/lib/place-allows.sh"

# handed BUILD_DIR NAME: a fact the build handed over to the release (readers/handed).
handed() { "$repo/readers/handed" "$@"; }

# release_files COMMAND ARGS...: the names packaging/release-files.tsv gives a release's files
# (readers/release_files.py).
release_files() { python3 -B "$repo/readers/release_files.py" "$@"; }

# runtime_packages: the packages whose libraries the .deb's binary needs at run time.
runtime_packages() { grep -v '^#' "$repo/packaging/deb/runtime-packages"; }

# tree_differs DIR: what makes the work tree of the checkout DIR other than its HEAD, which the
# source tarball is, in one line; nothing where the tree is HEAD's. git diff alone misses a file
# marked assume-unchanged or skip-worktree and edited, and an untracked file among the sources
# (a header the build would include); files .gitignore names are the build's own.
tree_differs() {
  local flagged untracked
  flagged=$(git -C "$1" ls-files -v | awk '/^([a-z]|S) / { print substr($0, 3) }' | paste -sd' ')
  if [ -n "$flagged" ]; then
    echo "the checkout marks files assume-unchanged or skip-worktree, which git diff does not look at: $flagged (git update-index --no-assume-unchanged --no-skip-worktree them)"
  elif ! git -C "$1" diff --quiet HEAD --; then
    echo "the checkout has uncommitted changes"
  elif untracked=$(git -C "$1" ls-files --others --exclude-standard | paste -sd' ') && [ -n "$untracked" ]; then
    echo "the checkout has untracked files, which the build could take in: $untracked"
  fi
}

# clone_commit DIR COMMIT: a clone of the checkout in DIR at COMMIT, sharing no files with it.
clone_commit() {
  git clone -q --no-hardlinks "$repo" "$1"
  git -C "$1" checkout -q --detach "$2"
}

# release_unfinished STATUS DIST: for a release's EXIT trap. Where STATUS is not 0, DIST loses its
# build record, SBOM and SHA256SUMS, which only a finished release has: what is left cannot be
# taken for a good release.
release_unfinished() {
  [ "$1" -ne 0 ] || return 0
  local sums
  rm -f "$2"/*.build-record "$2"/*.cdx.json
  # Every checksum file of the list, whatever its version.
  while IFS=$'\t' read -r sums _; do
    # shellcheck disable=SC2086
    rm -f "$2"/$sums
  done < <(python3 -B "$repo/readers/release_files.py" checksums '*')
  echo "release: failed; $2 keeps no build record, SBOM or checksum file" >&2
}

# release_ended STATUS STAGE DIST: for a release's EXIT trap, where the folder STAGE becomes DIST in
# one rename once the release is finished. Where STAGE is still there, the release failed or was
# stopped: it becomes DIST without what only a finished release has (release_unfinished).
release_ended() {
  [ -d "$2" ] || return 0
  mv "$2" "$3"
  release_unfinished "$(($1 == 0 ? 1 : $1))" "$3"
}

# descendants PID: every process PID started, and every one those started, deepest first.
descendants() {
  local child
  for child in $(pgrep -P "$1" || true); do
    descendants "$child"
    echo "$child"
  done
}

# stop_on_signals: SIGINT, SIGTERM and SIGHUP end this script with the status a shell shows for
# them, so that its EXIT trap sees a failure (bash would give that trap status 0), and first stop
# every process it started, which must not go on working without it.
stop_on_signals() {
  local signal
  for signal in INT:130 TERM:143 HUP:129; do
    # shellcheck disable=SC2064
    trap "trap - ${signal%:*}; stop_descendants; exit ${signal#*:}" "${signal%:*}"
  done
}
# own_environment SCRIPT ARGS...: SCRIPT ARGS... again, at once, in the release's own
# environment, where this process does not run in it yet. Of the caller's variables only those
# the release reads (TARSEL_*, SOURCE_DATE_EPOCH for a given tarball, the home, a proxy and the
# certificates it is trusted by, git's and npm's settings files) and those its record says of
# the machine (LC_ALL, LANG, TZ, with the umask) go on; PATH is the system's. Compilers, flags,
# CMake's, dpkg's and gzip's settings, git's variables: none reaches a build. Those of them that
# were set are named once.
own_environment() {
  [ "${TARSEL_RELEASE_ENVIRONMENT:-}" != "$$" ] || return 0
  local kept ignored entry name
  kept=("TARSEL_RELEASE_ENVIRONMENT=$$" PATH=/usr/sbin:/usr/bin:/sbin:/bin) ignored=()
  while IFS= read -r -d '' entry; do
    name=${entry%%=*}
    case $name in
      TARSEL_RELEASE_ENVIRONMENT | PATH | PWD | OLDPWD | SHLVL | _) ;;
      HOME | USER | LOGNAME | TERM | TMPDIR | LC_ALL | LANG | TZ | SOURCE_DATE_EPOCH | XDG_RUNTIME_DIR | XDG_CACHE_HOME | \
        http_proxy | https_proxy | no_proxy | HTTP_PROXY | HTTPS_PROXY | NO_PROXY | SSL_CERT_FILE | SSL_CERT_DIR | \
        NODE_EXTRA_CA_CERTS | GIT_SSL_CAINFO | GIT_CONFIG_GLOBAL | NPM_CONFIG_USERCONFIG | TARSEL_*)
        kept+=("$entry") ;;
      *FLAGS | CC | CXX | CPP | LD | AR | AS | NM | RANLIB | STRIP | OBJCOPY | CMAKE_* | CTEST_* | DEB_* | DPKG_* | GCC_* | \
        COMPILER_PATH | LIBRARY_PATH | CPATH | C_INCLUDE_PATH | CPLUS_INCLUDE_PATH | LD_* | PKG_CONFIG* | GZIP | XZ_* | \
        ZSTD_* | QEMU_* | PYTHON* | NODE_* | npm_config_* | NPM_CONFIG_* | GIT_* | GNUPG* | SOURCE_* | CCACHE_* | MAKE*)
        ignored+=("$name") ;;
    esac
  done < <(env -0)
  [ ${#ignored[@]} -eq 0 ] ||
    echo "release: the release sets its own environment, without these of the caller's: ${ignored[*]}" >&2
  # SIGINT and SIGTERM at their defaults, for the script's traps to take: a shell ignores SIGINT in
  # what it starts with & (and no trap can take a signal ignored on entry). SIGHUP stays as it
  # came, which nohup ignores on purpose.
  exec env --default-signal=INT,TERM -i "${kept[@]}" bash "$@"
}

# in_front COMMAND...: COMMAND, waited for as a foreground command is, but so that a signal's
# trap runs at once (bash runs none while a foreground command runs, and only this process may
# be sent the signal): the trap stops COMMAND with the rest.
in_front() {
  "$@" &
  wait "$!"
}
stop_descendants() {
  local pids
  mapfile -t pids < <(descendants $$)
  [ ${#pids[@]} -eq 0 ] || kill -TERM "${pids[@]}" 2>/dev/null || true
}

# mixed_file_times DIR: a clone's files given times around its commit's, as a tree edited and
# committed in place has them: some long before it, some after it. A release packs neither.
mixed_file_times() {
  touch -c -d @86400 "$1/README.md" "$1/LICENSE" "$1/CMakeLists.txt"
  touch -c -d "@$(($(git -C "$1" log -1 --format=%ct) + 86400))" "$1/CHANGELOG.md" "$1/src/probe.cpp"
}

# release_version DIST: the version of the release in DIST, as its build record's name says.
release_version() {
  local record
  record=$(cd "$1" && echo tarsel_probe-*.build-record)
  record=${record#tarsel_probe-}
  echo "${record%.build-record}"
}

# older_version VERSION: a version that sorts just before VERSION (0.1.0 gives 0.0.9999), for the
# checks that upgrade from an older release.
older_version() {
  awk -F. '{ if ($3 > 0) print $1 "." $2 "." $3 - 1; else if ($2 > 0) print $1 "." $2 - 1 ".9999"; else print $1 - 1 ".9999.9999" }' <<<"$1"
}

# dpkg-dev: the build asks dpkg-architecture for the Debian architecture it targets. g++ brings
# the suite's GCC with its libgcc-N-dev (libstdc++-N-dev depends on it), whose folder holds
# libbacktrace.
build_packages=(g++ gcc cmake make dpkg-dev libmimalloc-dev libgtest-dev)
# clang_runtime_package: the sanitizers' and libFuzzer's runtime of the suite's clang
# (libclang-rt-14-dev on Debian 12, libclang-rt-19-dev on 13), which clang only recommends: its
# major version from the installed clang, else from apt's candidate (1:14.0-55.7~deb12u1 is 14).
clang_runtime_package() {
  local major
  if command -v clang >/dev/null; then
    major=$(clang -dumpversion | cut -d. -f1)
  else
    major=$(candidate clang | sed -n 's/^[0-9]*://; s/[.~+-].*//; /^[0-9][0-9]*$/p')
  fi
  [ -n "$major" ] || { echo "apt knows no clang here: run apt-get update first" >&2; return 1; }
  echo "libclang-rt-$major-dev"
}
# What making the release needs beside build_packages and each architecture's cross_packages.
release_packages=(git lintian python3 strace rpm rpmlint gpg gpg-agent createrepo-c)
# node_packages: node and npm (the SBOM's validator, the npm check), unless the machine has its own.
node_packages() { command -v npm >/dev/null && command -v node >/dev/null || printf '%s\n' nodejs npm; }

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

# prepare_architecture [--release] ARCH DIR: readies the build folder DIR for ARCH and its
# static binary (the sysroot where multiarch cannot install ARCH's libraries, the static
# build's C library and mimalloc source), and sets architecture_options to the cmake options
# of its configure: for a cross build, the toolchain file and the architecture; and mimalloc
# linked into the program, as the release's .deb has it. --release
# leaves out of a sysroot what only the tests need.
prepare_architecture() {
  local release=()
  [ "$1" != --release ] || { release=(--release); shift; }
  local arch=$1 dir=$2
  architecture_options=()
  if [ "$arch" != "$(dpkg --print-architecture)" ]; then
    if uses_sysroot "$arch"; then bash "$steps/make/sysroot" "${release[@]}" "$arch" "$dir/sysroot" >&2; fi
    architecture_options=(--toolchain "$repo/cmake/cross.cmake" "-DTARSEL_ARCH=$arch")
  fi
  bash "$steps/make/static-libraries" "$arch" "$dir/static-libraries" >&2
  architecture_options+=(-DTARSEL_MIMALLOC_LINKED_IN=ON)
}

# side_by_side AT_ONCE LOGS FUNCTION ITEM...: FUNCTION ITEM for every item, AT_ONCE at a time,
# each one's output into LOGS/ITEM.log; then every log on standard error in the items' order,
# and for each item that failed the end of its log again. Fails, naming those, if any failed.
side_by_side() {
  local at_once=$1 logs=$2 function=$3 item failed=()
  shift 3
  mkdir -p "$logs"
  for item in "$@"; do
    while [ "$(jobs -rp | wc -l)" -ge "$at_once" ]; do wait -n || true; done
    { status=0; "$function" "$item" >"$logs/$item.log" 2>&1 || status=$?; echo "$status" >"$logs/$item.status"; } &
  done
  wait
  for item in "$@"; do
    cat "$logs/$item.log" >&2
    [ "$(cat "$logs/$item.status")" = 0 ] || failed+=("$item")
  done
  [ ${#failed[@]} -gt 0 ] || return 0
  for item in "${failed[@]}"; do
    echo "the end of $item's output:" >&2
    tail -n 20 "$logs/$item.log" >&2
  done
  echo "failed: ${failed[*]}" >&2
  return 1
}

# build_architecture ARCH DIR [cmake options...]: ARCH's build folder DIR, readied, configured
# and built.
build_architecture() {
  local arch=$1 dir=$2
  shift 2
  prepare_architecture "$arch" "$dir"
  configure_and_build "$dir" "${architecture_options[@]}" "$@"
}
