#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 tarsel_probe developers
# SPDX-License-Identifier: Apache-2.0
# The static binary in a root that holds no C library at all: only busybox-static (its sh and its
# which), the binary, fake runtimes and /dev/null. Its report there is the dynamic binary's on
# this machine for the same fakes, found at the same paths. Then the same root without
# /dev/null: the error line, exit 1, and no command run. Needs chroot and mknod.
# Usage: static_chroot_test.sh STATIC_BINARY DYNAMIC_BINARY BUSYBOX
set -euo pipefail
static=$1 dynamic=$2 busybox=${3:-}
fail() { echo "FAIL: $*" >&2; exit 1; }
. "$(dirname "$0")/support/place.sh"
require_place chroot "the bare root"
chroot=$(command -v chroot)
if [ ! -x "$busybox" ]; then
  echo "skipped: no busybox-static to make the root of (scripts/test unpacks Debian's into the build folder)"
  exit 77
fi
! readelf -lW "$busybox" | grep -q INTERP || fail "$busybox is no static busybox"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
# The fakes lie at the same path inside the root as outside, so both reports name the same paths.
fakes="$root/fakes"
mkdir -p "$root/bin" "$root/dev" "$root$fakes"
cp "$busybox" "$root/bin/busybox"
for applet in sh which; do ln -s busybox "$root/bin/$applet"; done
cp "$static" "$root/tarsel_probe"
fake() {
  printf '#!/bin/sh\necho "%s $*" >>%s/calls\n%s\n' "$1" "$fakes" "$2" >"$root$fakes/$1"
  chmod 755 "$root$fakes/$1"
}
fake moon 'echo "moon 0.1.0 (abc1234 2026-11-30)"'
fake node 'echo v20.11.0'
fake wasmtime 'echo "wasmtime 27.0.0 (8eefa2ba9 2024-11-20)"'
fake deno 'echo "deno 2.1.4 (stable, release, x86_64-unknown-linux-gnu)"; echo "v8 13.0.245.12-rusty"'
mknod -m 666 "$root/dev/null" c 1 3 2>"$root.err" || { echo "skipped: the bare root's /dev/null: $(cat "$root.err")"; rm -f "$root.err"; exit 77; }

# On the host, the same fakes at the same path: a link from that path into the root's folder.
mkdir -p "$(dirname "$fakes")"
[ -e "$fakes" ] || ln -s "$root$fakes" "$fakes"
trap 'rm -f "$fakes"; rm -rf "$root"' EXIT
expected=$(env -i PATH="$fakes:/usr/bin:/bin" "$dynamic") || fail "the dynamic binary failed on this machine"

status=0
got=$(env -i PATH="$fakes:/bin" "$chroot" "$root" /tarsel_probe 2>"$root.err") || status=$?
[ "$status" -eq 0 ] || fail "exit $status in the bare root: $(cat "$root.err")"
[ "$got" = "$expected" ] || fail "the report in the bare root differs:
$(diff <(echo "$expected") <(echo "$got"))"
grep -q '\[X\] node (v20.11.0)' <<<"$got" || fail "the fakes were not found: $got"

rm "$root/dev/null" "$root$fakes/calls"
status=0
got=$(env -i PATH="$fakes:/bin" "$chroot" "$root" /tarsel_probe 2>"$root.err") || status=$?
[ "$status" -eq 1 ] || fail "exit $status without /dev/null"
[ -z "$got" ] || fail "a report without /dev/null: $got"
[ "$(cat "$root.err")" = "tarsel_probe: cannot run commands: /dev/null: No such file or directory" ] ||
  fail "without /dev/null, standard error: $(cat "$root.err")"
[ ! -e "$root$fakes/calls" ] || fail "commands ran without /dev/null: $(cat "$root$fakes/calls")"
rm -f "$root.err"
echo "static binary in a root without a C library: the host's report; without /dev/null: the error line"
