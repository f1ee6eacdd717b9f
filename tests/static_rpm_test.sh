#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 tarsel_probe developers
# SPDX-License-Identifier: Apache-2.0
# The static build's .rpm, as rpm itself installs it: into a scratch rpm database and root,
# rpm -V finds every file as packaged, the installed binary gives the build's report, and
# rpm -e takes away everything it put there. It requires /bin/sh and nothing else, which no
# package in the scratch database provides: the install is told so (--nodeps). rpm --root
# chroots, so this runs only where chroot works.
# Usage: static_rpm_test.sh BUILD_DIR STATIC_BINARY [EMULATOR...]
set -euo pipefail
build=$1 binary=$2
shift 2
emulator=("$@")
fail() { echo "FAIL: $*" >&2; exit 1; }
. "$(dirname "$0")/support/place.sh"
require_place chroot "rpm --root"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

handed() { "$(dirname "$0")/../readers/handed" "$@"; }
SOURCE_DATE_EPOCH=0 cpack --config "$(handed "$build" static-cpack)" -B "$scratch/pkg" >/dev/null 2>&1
rpm_file="$scratch/pkg/$(handed "$build" static-rpm)"
[ -f "$rpm_file" ] || fail "no $(basename "$rpm_file"); cpack made: $(ls "$scratch/pkg")"
requires=$(rpm -qp --requires "$rpm_file" | grep -v '^rpmlib(' || true)
[ "$requires" = "/bin/sh" ] || fail "requires more than /bin/sh: $requires"

root="$scratch/root"
mkdir -p "$root"
# rpm in the scratch root, with its database where rpm-based systems keep it, and without
# Debian's notice that packages of its own are better installed by dpkg.
in_root() {
  rpm --root "$root" --dbpath /var/lib/rpm "$@" 2>&1 | { grep -v -e 'should not be used directly' -e 'assuming you know what' || true; }
}
in_root --initdb
# Installed for an architecture this machine's rpm may not call its own.
in_root -i --nodeps --ignorearch "$rpm_file"
verify=$(in_root -V --nodeps tarsel-probe) || fail "rpm -V: $verify"
[ -z "$verify" ] || fail "rpm -V: $verify"
installed="$root/usr/bin/tarsel_probe"
cmp -s "$installed" "$build/static-release/tarsel_probe" || fail "the installed binary is not the build's"
fakes="$scratch/fakes"
mkdir -p "$fakes"
printf '#!/bin/sh\necho v20.11.0\n' >"$fakes/node"
chmod 755 "$fakes/node"
expected=$(env -i PATH="$fakes:/usr/bin:/bin" "${emulator[@]}" "$binary")
got=$(env -i PATH="$fakes:/usr/bin:/bin" "${emulator[@]}" "$installed") || fail "the installed binary failed"
[ "$got" = "$expected" ] || fail "the installed binary's report differs: $(diff <(echo "$expected") <(echo "$got"))"
grep -q 'node (v20.11.0)' <<<"$got" || fail "no report: $got"
for doc in usr/share/licenses/tarsel-probe/copyright usr/share/licenses/tarsel-probe/glibc.copyright \
  usr/share/licenses/tarsel-probe/mimalloc.copyright usr/share/man/man1/tarsel_probe.1.gz; do
  [ -f "$root/$doc" ] || fail "no /$doc"
done

in_root -e tarsel-probe
[ -z "$(in_root -qa)" ] || fail "rpm -e left a package installed: $(in_root -qa)"
left=$(cd "$root" && find . -mindepth 1 ! -type d ! -path './var/lib/rpm/*')
[ -z "$left" ] || fail "rpm -e left files behind: $left"
for dir in usr/share/doc/tarsel-probe usr/share/licenses/tarsel-probe; do
  [ ! -e "$root/$dir" ] || fail "rpm -e left /$dir behind"
done
echo "static .rpm: installed, verified, run and removed"
