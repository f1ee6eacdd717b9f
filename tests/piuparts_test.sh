#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 tarsel_probe developers
# SPDX-License-Identifier: Apache-2.0
# Installs the build's Debian package into a fresh minimal chroot of this Debian release with
# piuparts, which resolves its Depends from the archive, then removes and purges it and reports
# anything left behind or broken. The chroot comes from the mirror the machine's apt already
# uses; its base tarball is kept between runs outside the checkout.
# Usage: piuparts_test.sh BUILD_DIR|DEB VERSION DEB_ARCH   (a build folder's cpack package, or
#        a package built elsewhere: the source package's)
set -euo pipefail
build=$1 version=$2 arch=$3
skip() { echo "skipped: $*"; exit 77; }
. "$(dirname "$0")/support/place.sh"
require_place mounts "piuparts' chroot"
require_place chroot "piuparts' chroot"
command -v piuparts >/dev/null || skip "piuparts is not installed (scripts/test installs it)"

. "$(dirname "$0")/../steps/lib/apt.sh"
. /etc/os-release
release=${VERSION_CODENAME:?no VERSION_CODENAME in /etc/os-release}
# The repository apt takes this release's own packages from, as apt itself reads its sources.
mirror=$(sources_lines "$release" | awk -v r="$release" '$3 == r { print $2; exit }')
[ -n "$mirror" ] || skip "apt's sources have no main component of $release"
piuparts_apt=()
# The chroot's apt reads the repositories as this machine's does.
[ -z "$(validity_settings)" ] || piuparts_apt+=(--no-check-valid-until)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
if [ -f "$build" ]; then
  deb=$build
else
  cpack --config "$build/CPackConfig.cmake" -B "$scratch/pkg" >/dev/null 2>&1
  deb="$scratch/pkg/$("$(dirname "$0")/../readers/handed" "$build" deb)"
  [ -f "$deb" ] || { echo "FAIL: cpack made no $(basename "$deb")" >&2; exit 1; }
fi

. "$(dirname "$0")/../steps/lib/cache.sh"
base="$(cache_dir)/piuparts/$release-$arch.tgz"

# piuparts_run OPTION...: piuparts on the package, its log in the scratch folder.
piuparts_run() {
  piuparts -d "$release" -m "$mirror main" "${piuparts_apt[@]}" "$@" \
    --tmpdir "$scratch" "$deb" >"$scratch/piuparts.log" 2>&1
}
# new_base FILE: the first run saves the chroot it made, a week-old base made afresh so that the
# chroot follows the archive; later runs, and a run that waited for another's, start from it.
new_base() { piuparts_run -s "$1" && touch "$scratch/made"; }

start=$SECONDS
if ! kept_file "$base" 7 new_base || { [ ! -e "$scratch/made" ] && ! piuparts_run -b "$base"; }; then
  tail -n 60 "$scratch/piuparts.log" >&2
  echo "FAIL: piuparts on $(basename "$deb")" >&2
  exit 1
fi
verdict=$(grep -o 'PASS: .*' "$scratch/piuparts.log" | tail -n 1)
echo "piuparts: $(basename "$deb") in a fresh $release chroot: $verdict ($((SECONDS - start)) s)"
