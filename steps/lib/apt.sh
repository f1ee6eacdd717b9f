# SPDX-FileCopyrightText: 2026 tarsel_probe developers
# SPDX-License-Identifier: Apache-2.0
# apt and dpkg, read in the C locale where their text is parsed: sourced through
# steps/lib/common.sh (which sets as_root), or alone by a test.

# apt_cached apt-get|apt-cache ARG...: the apt command, keeping its package cache in ours where
# the machine keeps none (as container images set apt up): apt would otherwise build it afresh
# from every architecture's lists for each command, seconds a time. apt checks the kept cache
# against the lists and dpkg's status, and builds it again when either changed.
apt_cached() {
  local machine= kept=
  eval "$(apt-config shell machine Dir::Cache::pkgcache/f)"
  if [ -z "$machine" ] && declare -F cache_dir >/dev/null && mkdir -p "$(cache_dir)/apt" 2>/dev/null; then
    kept=$(cache_dir)/apt/pkgcache.bin
  fi
  "$1" ${kept:+-o "Dir::Cache::pkgcache=$kept"} "${@:2}"
}

# What apt-get install is given: where another apt or dpkg run (a machine's own updates, another
# job, a release holding dpkg's locks) has the lock, apt waits for it up to ten minutes, saying
# so ("Waiting for cache lock"), rather than failing at once.
apt_waits=(-o DPkg::Lock::Timeout=600)

# apt_update: apt-get update, as root or through sudo. apt waits for dpkg's lock, not for the
# lists' one: where another apt run holds that, it is tried again every 5 seconds for up to ten
# minutes, saying so once.
apt_update() {
  local waited=0 said
  until said=$("${as_root[@]}" env LC_ALL=C DEBIAN_FRONTEND=noninteractive apt-get "${apt_waits[@]}" update -q </dev/null 2>&1); do
    if ! grep -q 'Could not get lock' <<<"$said" || [ "$waited" -ge 600 ]; then
      echo "$said" >&2
      return 1
    fi
    [ "$waited" -gt 0 ] || echo "apt-get update: waiting for the lock another apt run holds" >&2
    sleep 5
    waited=$((waited + 5))
  done
  echo "$said" >&2
}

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
# Under a command that installs everything in one apt run before its builds start (TARSEL_LISTED
# holds that run's list), a package outside the list is an error, installed or not: installed
# later, it would change dpkg's state under a build that records it.
ensure_packages() {
  local missing=() pkg
  for pkg in "$@"; do
    if [ -n "${TARSEL_LISTED:-}" ] && [[ " $TARSEL_LISTED " != *" $pkg "* ]]; then
      echo "$pkg is asked for after the one apt run, which did not list it: add it to that run's list" >&2
      exit 1
    fi
    is_installed "$pkg" || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ -n "${TARSEL_NO_INSTALLS:-}" ]; then
    echo "not installed: ${missing[*]}, which nothing may install here ($TARSEL_NO_INSTALLS): install it first" >&2
    exit 1
  fi
  echo "installing: ${missing[*]}" >&2
  apt_update
  local simulation
  if ! simulation=$(apt_simulate "${missing[@]}" 2>&1); then
    echo "$simulation" >&2
    echo "apt cannot install these packages together; nothing was installed: ${missing[*]}" >&2
    exit 1
  fi
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "${apt_waits[@]}" install -y -q --no-install-recommends "${missing[@]}" </dev/null >&2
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
  DEBIAN_FRONTEND=noninteractive apt_cached apt-get install -s -q --no-install-recommends "$@" </dev/null
}

# unavailable_versions NAME=VERSION...: those of the pinned versions this machine's apt sources do
# not hold, one a line, as apt's simulation names them; nothing when it knows them all.
unavailable_versions() {
  { LC_ALL=C apt_simulate "$@" 2>&1 || true; } | sed -n "s/^E: Version '\(.*\)' for '\(.*\)' was not found\$/\2=\1/p"
}

# snapshot_sources EPOCH CODENAME: the sources lines of Debian's snapshot archive as it was at
# EPOCH, for CODENAME and its updates and security suites; SNAPSHOT stands for its address.
snapshot_sources() {
  local at
  at=$(date -u -d "@$1" +%Y%m%dT%H%M%SZ)
  printf 'deb [check-valid-until=no] SNAPSHOT/archive/debian/%s %s main\n' "$at" "$2" "$at" "$2-updates"
  printf 'deb [check-valid-until=no] SNAPSHOT/archive/debian-security/%s %s-security main\n' "$at" "$2"
}

# suite_has PACKAGE: whether the machine's repositories hold PACKAGE (Debian 13 has no yash).
suite_has() { [ -n "$(candidate "$1" | sed '/(none)/d')" ]; }

# candidate PACKAGE: the version apt would install, "(none)" or nothing when it knows none.
candidate() { apt_policy "$1" | sed -n 's/^ *Candidate: //p'; }

# apt_policy PACKAGE...: apt-cache policy in the C locale: its labels are translated otherwise,
# and under another language no "Candidate:" would be found.
apt_policy() { LC_ALL=C apt_cached apt-cache policy "$@" 2>/dev/null; }

# Makes apt know the packages of ARCH..., enabling the architectures and reading their lists.
prepare_architectures() {
  local arch from
  for arch in "$@"; do
    from=$(architecture_field "$arch" libraries) || exit 1
    [ "$from" = debian ] ||
      { echo "cmake/architectures.tsv: $arch's libraries come from $from, and the steps fetch them only from debian (the release machine's own archive)" >&2; exit 1; }
  done
  enable_architectures "$@"
  for arch in "$@"; do
    if [ -z "$(candidate "libc6:$arch" | sed '/(none)/d')" ]; then
      apt_update
      return
    fi
  done
}

# machine_suite: the suite this machine takes Debian from: its VERSION_CODENAME, but sid for
# unstable, whose os-release names the release to come ("forky/sid").
machine_suite() {
  (
    . /etc/os-release
    case "${PRETTY_NAME:-}" in
      */sid) echo sid ;;
      *) echo "${VERSION_CODENAME:?no VERSION_CODENAME in /etc/os-release}" ;;
    esac
  )
}

# sources_lines RELEASE: the Debian repositories of RELEASE that apt reads, one "deb URI SUITE
# main" line each: the release itself, then its updates and security suites.
sources_lines() {
  apt_cached apt-get indextargets --format '$(REPO_URI) $(CODENAME) $(COMPONENT) $(ORIGIN)' 'Identifier: Packages' |
    awk -v r="$1" '$3 == "main" && $4 == "Debian" && ($2 == r || index($2, r "-") == 1) { print "deb " $1 " " $2 " main" }' |
    sort -u | sort -s -k3,3
}

# validity_settings: the lines of apt configuration another apt (a scratch one, a root's, a
# chroot's) needs to read this machine's repositories: a snapshot mirror's lists carry dates
# that would otherwise have expired.
validity_settings() {
  local check_valid
  eval "$(apt-config shell check_valid Acquire::Check-Valid-Until)"
  [ "${check_valid:-true}" != false ] || echo 'Acquire::Check-Valid-Until "false";'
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
    fetch_into "$debs" apt_cached apt-get download -q "$name=$version" </dev/null >&2
  fi
  rm -rf "$dir"
  mkdir -p "$dir"
  dpkg-deb -x "$(compgen -G "$pattern" | head -n 1)" "$dir"
}

# pinned_version PINS NAME: the version a list of "NAME=VERSION ..." gives NAME, or nothing.
pinned_version() {
  local pin
  for pin in $1; do
    [ "${pin%%=*}" != "$2" ] || { echo "${pin#*=}"; return; }
  done
}

# dpkg_state: every package dpkg knows, with its version and state, one a line: the same text
# before and after a build says that nothing was installed, removed or upgraded meanwhile.
dpkg_state() { dpkg-query -W -f='${Package}:${Architecture} ${Version} ${Status}\n' | LC_ALL=C sort; }
